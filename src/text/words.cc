#include "text/words.h"

#include <algorithm>

#include "text/file_state.h"

namespace {

constexpr std::array<bool, 256> MakeWordChars() {
  std::array<bool, 256> set{};
  for (int c = 33; c <= 254; ++c) set[c] = c != '"' && c != ';';
  return set;
}

// The bytes a skip to the end of a line stops at.
constexpr std::array<bool, 256> MakeLineStops() {
  std::array<bool, 256> stops{};
  stops[kCr] = stops[kLf] = stops[kEndMark] = true;
  return stops;
}

constexpr std::array<bool, 256> kLineStops = MakeLineStops();

constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c)
    table[c] = static_cast<unsigned char>(c - 0x20);
  // Code page 866 keeps its lower-case Cyrillic in two runs of sixteen.
  for (int c = 0xA0; c <= 0xAF; ++c)
    table[c] = static_cast<unsigned char>(c - 0x20);
  for (int c = 0xE0; c <= 0xEF; ++c)
    table[c] = static_cast<unsigned char>(c - 0x50);
  return table;
}

// A separator the word reader passes over: it keeps the line tracking up to
// date.
inline void PassSeparator(TextFile* f, int c) {
  // CR LF, a lone CR and a lone LF each end one line.
  bool lf_after_cr = c == kLf && f->after_cr;
  f->after_cr = c == kCr;
  if (c == kCr || c == kLf) {
    if (!lf_after_cr) ++f->line;
    f->line_fresh = true;
    if (f->first_line_end == LineEnd::kUnknown) {
      f->first_line_end = c == kLf ? LineEnd::kLf : LineEnd::kCrLf;
    }
  }
}

}  // namespace

const std::array<bool, 256> WordChars = MakeWordChars();
const std::array<unsigned char, 256> UpperTable = MakeUpperTable();

namespace {

// The length of s without a UTF-8 character that a cut left without its last
// bytes.
size_t WholeCharsLength(std::string_view s) {
  size_t lead = s.size();
  while (lead > 0 && s.size() - lead < 4 &&
         (static_cast<unsigned char>(s[lead - 1]) & 0xC0) == 0x80) {
    --lead;
  }
  if (lead == 0) return s.size();
  unsigned char c = static_cast<unsigned char>(s[lead - 1]);
  size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  return s.size() - (lead - 1) < len ? lead - 1 : s.size();
}

void DropPartialChar(ShortString& s) { s.resize(WholeCharsLength(s)); }

}  // namespace

void AppendShortCut(ShortString& to, std::string_view s, Charset charset) {
  size_t room = to.size() >= kShortMax ? 0 : kShortMax - to.size();
  to.append(s.substr(0, room));
  if (s.size() > room && charset == Charset::kUtf8) DropPartialChar(to);
}

void CutName(ShortString& name, size_t max, Charset charset) {
  if (name.size() <= max) return;
  name.resize(max);
  if (charset == Charset::kUtf8) DropPartialChar(name);
  if (!name.empty() && name.back() == ' ') name.pop_back();
}

ShortString ReadWord(TextFile* f) {
  ShortString word;
  ReadWordInto(f, word);
  return word;
}

namespace {

// Separators that are not line ends, 0x1A or ";": passed over with nothing
// to note but that the byte before a line end was not a CR.
constexpr std::array<bool, 256> MakePlainSeparators() {
  std::array<bool, 256> set{};
  for (int c = 0; c < 256; ++c) {
    bool word = c >= 33 && c <= 254 && c != '"' && c != ';';
    set[c] = !word && c != kCr && c != kLf && c != kEndMark && c != ';';
  }
  return set;
}

constexpr std::array<bool, 256> kPlainSeparators = MakePlainSeparators();

// Passes over the separators and line ends from p on, keeping the line
// tracking up to date; where the next word, ";" or 0x1A begins, or end.
inline const unsigned char* PassSeparators(TextFile* f, const unsigned char* p,
                                           const unsigned char* end) {
  for (; p < end; ++p) {
    if (kPlainSeparators[*p]) {
      f->after_cr = false;
    } else if (*p == kCr || *p == kLf) {
      PassSeparator(f, *p);
    } else {
      break;
    }
  }
  return p;
}

// Works on the read window directly, a run of bytes at a time; the rules are
// those of reading byte by byte with AtEnd and ReadChar. A word that lies in
// one window is handed out where it stands; one that runs over the window's
// end, or whose ";" makes the window move on, is copied into scratch.
std::string_view ReadBytesOfWord(TextFile* f, ShortString& scratch) {
  scratch.clear();
  bool begun = false;
  bool copied = false;
  while (FillWindow(f)) {
    const unsigned char* base = f->in.data();
    const unsigned char* p = base + f->in_pos;
    const unsigned char* end = base + f->in_len;
    if (!begun) {
      p = PassSeparators(f, p, end);
      f->in_pos = static_cast<size_t>(p - base);
      if (p == end) continue;
      if (*p == kEndMark) return {};
      if (*p == ';') {
        f->in_pos++;
        SkipLine(f);
        continue;
      }
      begun = true;
      f->word_began_line = f->line_fresh;
      f->word_line = f->line;
      f->after_cr = false;
      f->line_fresh = false;
    }
    const unsigned char* start = p;
    while (p < end && WordChars[*p]) ++p;
    size_t run = static_cast<size_t>(p - start);
    f->in_pos = static_cast<size_t>(p - base);
    const char* bytes = reinterpret_cast<const char*>(start);
    unsigned char c = p < end ? *p : 0;
    if (p == end || copied || c == ';') {
      scratch.append(bytes, std::min(run, kShortMax - scratch.size()));
      copied = true;
      if (p == end) continue;
    }
    std::string_view word =
        copied ? std::string_view(scratch)
               : std::string_view(bytes, std::min(run, kShortMax));
    // The separator that ends the word is consumed, but for the end-of-file
    // mark.
    if (c == kEndMark) return word;
    f->in_pos++;
    if (c == ';') {
      SkipLine(f);
    } else {
      PassSeparator(f, c);
    }
    return word;
  }
  return scratch;
}

}  // namespace

std::string_view ReadWordView(TextFile* f, ShortString& scratch) {
  std::string_view word = ReadBytesOfWord(f, scratch);
  // A word cut at 255 bytes keeps only whole characters.
  if (word.size() == kShortMax && f->charset == Charset::kUtf8) {
    word = word.substr(0, WholeCharsLength(word));
  }
  return word;
}

void ReadWordInto(TextFile* f, ShortString& word) {
  std::string_view read = ReadWordView(f, word);
  if (read.data() != word.data()) word.assign(read.data(), read.size());
  word.resize(read.size());
}

bool WordBeganLine(const TextFile* f) { return f->word_began_line; }

namespace {

// Passes over the rest of the line the last word read stands on, up to its
// line end (CR or LF) or a 0x1A, without splitting it into words: none of them
// opens a line. Nothing when that word ended its line. A ";" on the way would
// skip to the same line end, so it needs no care.
void SkipRestOfLine(TextFile* f) {
  if (f->line_fresh) return;
  while (FillWindow(f)) {
    const unsigned char* base = f->in.data();
    const unsigned char* p = base + f->in_pos;
    const unsigned char* end = base + f->in_len;
    while (p < end && !kLineStops[*p]) ++p;
    f->in_pos = static_cast<size_t>(p - base);
    if (p < end) return;
  }
}

}  // namespace

std::string_view ReadLineStartingWith(TextFile* f, ShortString& scratch,
                                      const LineStarts& starts) {
  for (;;) {
    SkipRestOfLine(f);
    // The line ends and separators before the next word, passed over as the
    // word reader passes them.
    while (FillWindow(f)) {
      const unsigned char* base = f->in.data();
      const unsigned char* end = base + f->in_len;
      const unsigned char* p = PassSeparators(f, base + f->in_pos, end);
      f->in_pos = static_cast<size_t>(p - base);
      if (p < end) break;
    }
    if (!FillWindow(f)) return ReadWordView(f, scratch);
    unsigned char c = f->in[f->in_pos];
    if (c == kEndMark || c == ';' || starts[c]) return ReadWordView(f, scratch);
    // A word no key begins with opens this line: it goes with the rest.
    f->line_fresh = false;
    f->after_cr = false;
  }
}

int64_t WordLine(const TextFile* f) { return f->word_line; }

ShortString ReadRestOfLine(TextFile* f, std::string_view& next,
                           ShortString& scratch) {
  ShortString joined;
  bool first = true;
  for (next = ReadWordView(f, scratch); !next.empty() && !WordBeganLine(f);
       next = ReadWordView(f, scratch)) {
    if (!first) AppendShort(joined, " ", f->charset);
    AppendShort(joined, next, f->charset);
    first = false;
  }
  return joined;
}

bool FoldsTo(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (UpperTable[static_cast<unsigned char>(word[i])] !=
        static_cast<unsigned char>(keyword[i])) {
      return false;
    }
  }
  return true;
}

ShortString UpperCase(std::string_view s, Charset charset) {
  ShortString folded;
  FoldInto(folded, s, charset);
  return folded;
}

void FoldInto(ShortString& folded, std::string_view s, Charset charset) {
  folded.assign(s.data(), s.size());
  if (charset == Charset::kCp866) {
    for (char& c : folded)
      c = static_cast<char>(UpperTable[static_cast<unsigned char>(c)]);
    return;
  }
  for (size_t i = 0; i < folded.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(folded[i]);
    unsigned char next =
        i + 1 < folded.size() ? static_cast<unsigned char>(folded[i + 1]) : 0;
    if (c >= 'a' && c <= 'z') {
      folded[i] = static_cast<char>(c - 0x20);
    } else if (c == 0xD0 && next >= 0xB0 && next <= 0xBF) {
      folded[i + 1] = static_cast<char>(next - 0x20);  // а..п to А..П
    } else if (c == 0xD1 && next >= 0x80 && next <= 0x8F) {
      folded[i] = static_cast<char>(0xD0);  // р..я to Р..Я
      folded[i + 1] = static_cast<char>(next + 0x20);
    } else if (c == 0xD1 && next == 0x91) {
      folded[i] = static_cast<char>(0xD0);  // ё to Ё
      folded[i + 1] = static_cast<char>(0x81);
    }
  }
}
