#include "text/words.h"

#include <algorithm>
#include <cstring>

#include "text/byte_runs.h"

namespace {

constexpr std::array<bool, 256> MakeWordChars() {
  std::array<bool, 256> set{};
  for (int c = 0; c < 256; ++c)
    set[c] = IsWordByte(static_cast<unsigned char>(c));
  return set;
}

// The first CR, LF or 0x1A from p on, or end.
const unsigned char* FindLineStop(const unsigned char* p,
                                  const unsigned char* end) {
  return FindMarked(p, end, MarkLineStops, IsLineStop);
}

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

void DropPartialChar(std::string& s) { s.resize(WholeCharsLength(s)); }

}  // namespace

void AppendCapped(std::string& to, std::string_view s, Charset charset) {
  if (to.size() + s.size() <= kShortMax) {
    to.append(s.data(), s.size());
    return;
  }
  size_t room = to.size() >= kShortMax ? 0 : kShortMax - to.size();
  to.append(s.substr(0, room));
  if (s.size() > room && charset == Charset::kUtf8) DropPartialChar(to);
}

std::string_view CutWord(std::string_view word, Charset charset) {
  if (word.size() < kShortMax) return word;
  word = word.substr(0, kShortMax);
  if (charset == Charset::kUtf8) word = word.substr(0, WholeCharsLength(word));
  return word;
}

void CutName(std::string& name, size_t max, Charset charset) {
  if (name.size() <= max) return;
  name.resize(max);
  if (charset == Charset::kUtf8) DropPartialChar(name);
  if (!name.empty() && name.back() == ' ') name.pop_back();
}

// CR LF, a lone CR and a lone LF each end one line.
void WordReader::PassLineEnd(unsigned char c) {
  bool lf_after_cr = c == kLf && after_cr_;
  after_cr_ = c == kCr;
  if (!lf_after_cr) ++line_;
  line_fresh_ = true;
  if (first_line_end_ == LineEnd::kUnknown) {
    first_line_end_ = c == kLf ? LineEnd::kLf : LineEnd::kCrLf;
  }
}

// Passes over the separators and line ends from p on, keeping the line
// tracking up to date; where the next word, ";" or 0x1A begins, or end.
const unsigned char* WordReader::PassSeparators(const unsigned char* p,
                                                const unsigned char* end) {
  for (;;) {
    if (p < end && IsBlankByte(*p)) {
      after_cr_ = false;
      // Most often one blank between words: the run is looked at as a whole
      // only when it is longer.
      if (++p < end && IsBlankByte(*p)) {
        p = FindMarked(p + 1, end, MarkSeparatorEnds,
                       [](unsigned char c) { return !IsBlankByte(c); });
      }
    }
    if (p == end || (*p != kCr && *p != kLf)) return p;
    PassLineEnd(*p);
    ++p;
  }
}

void WordReader::SkipLine() {
  while (file_.Fill()) {
    const unsigned char* base = file_.window();
    const unsigned char* end = base + file_.len();
    const unsigned char* p = FindLineStop(base + file_.pos(), end);
    file_.set_pos(static_cast<size_t>(p - base));
    if (p == end) continue;
    unsigned char c = *p;
    if (c == kEndOfFileMark) return;
    file_.set_pos(file_.pos() + 1);
    if (c == kLf || c == kCr) {
      after_cr_ = false;
      PassLineEnd(c);
      after_cr_ = false;
      if (c == kCr && file_.Fill() && file_.window()[file_.pos()] == kLf) {
        file_.set_pos(file_.pos() + 1);
      }
      return;
    }
  }
}

bool WordReader::AtEnd() {
  return !file_.Fill() || file_.window()[file_.pos()] == kEndOfFileMark;
}

// Passes over separators, line ends and remarks, keeping the line tracking up
// to date, to the next word's first byte: false at the end of the data.
bool WordReader::PassToWord() {
  while (PassBlanks()) {
    const unsigned char c = file_.window()[file_.pos()];
    if (c == kEndOfFileMark) return false;
    if (c != kRemarkOpener) return true;
    file_.set_pos(file_.pos() + 1);
    SkipLine();
  }
  return false;
}

// Passes over separators and line ends across windows: false when no byte
// is left.
bool WordReader::PassBlanks() {
  while (file_.Fill()) {
    const unsigned char* base = file_.window();
    const unsigned char* end = base + file_.len();
    const unsigned char* p = PassSeparators(base + file_.pos(), end);
    file_.set_pos(static_cast<size_t>(p - base));
    if (p < end) return true;
  }
  return false;
}

// The separator that ends a word is consumed, but for the end-of-file mark.
void WordReader::PassWordEnd(unsigned char c) {
  if (c == kEndOfFileMark) return;
  file_.set_pos(file_.pos() + 1);
  if (c == kRemarkOpener) {
    SkipLine();
  } else if (c == kCr || c == kLf) {
    PassLineEnd(c);
  } else {
    after_cr_ = false;
  }
}

// Works on the read window directly, a run of bytes at a time. A word that
// lies in one window is handed out where it stands; one that runs over the
// window's end, or whose ";" makes the window move on, is copied into
// scratch, its first 255 bytes.
std::string_view WordReader::ReadBytesOfWord() {
  // The separator after the last word went with it: most often the next one
  // begins right here.
  const bool at_word =
      file_.pos() < file_.len() && IsWordByte(file_.window()[file_.pos()]);
  if (!at_word && !PassToWord()) return {};
  word_began_line_ = line_fresh_;
  word_line_ = line_;
  line_fresh_ = false;
  after_cr_ = false;
  scratch_.clear();
  bool copied = false;
  while (file_.Fill()) {
    const unsigned char* base = file_.window();
    const unsigned char* start = base + file_.pos();
    const unsigned char* end = base + file_.len();
    const unsigned char* p =
        FindMarked(start, end, MarkWordEnds,
                   [](unsigned char c) { return !IsWordByte(c); });
    file_.set_pos(static_cast<size_t>(p - base));
    std::string_view run(reinterpret_cast<const char*>(start),
                         static_cast<size_t>(p - start));
    if (p < end && !copied && *p != kRemarkOpener) {
      PassWordEnd(*p);
      return run.substr(0, kShortMax);
    }
    scratch_.append(run.substr(0, kShortMax - scratch_.size()));
    copied = true;
    if (p < end) {
      PassWordEnd(*p);
      return scratch_;
    }
  }
  // After a failure, nothing of a word cut short by it.
  if (!file_.status().ok()) scratch_.clear();
  return scratch_;
}

std::string_view WordReader::Next() {
  return CutWord(ReadBytesOfWord(), file_.charset());
}

void WordReader::NextInto(std::string& word) {
  std::string_view read = Next();
  word.assign(read.data(), read.size());
}

std::string_view WordReader::NextOpeningLine(const LineStarts& starts) {
  for (;;) {
    if (!line_fresh_) SkipLine();
    if (!PassBlanks()) return Next();
    const unsigned char c = file_.window()[file_.pos()];
    if (c == kEndOfFileMark || c == kRemarkOpener || starts[c]) return Next();
    // A word no key begins with opens this line: it goes with the rest.
    line_fresh_ = false;
    after_cr_ = false;
  }
}

void WordReader::RestOfLine(std::string* joined, std::string_view* next) {
  joined->clear();
  bool first = true;
  const Charset charset = file_.charset();
  for (*next = Next(); !next->empty() && !BeganLine(); *next = Next()) {
    if (!first) AppendCapped(*joined, " ", charset);
    AppendCapped(*joined, *next, charset);
    first = false;
  }
}

std::string UpperCase(std::string_view s, Charset charset) {
  std::string folded;
  FoldInto(folded, s, charset);
  return folded;
}

namespace {

// Folds a..z in the eight bytes at p, when all eight are ASCII: true then.
// Each byte is reckoned in its own eight bits: no sum or difference
// carries into the next, so the order of the bytes in the number is no
// matter.
bool FoldAsciiEight(char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if ((w & kEightHighs) != 0) return false;
  const uint64_t letters = MarkAtLeast(w, 'a') & ~MarkAtLeast(w, 'z' + 1);
  w -= letters >> 2;  // each mark is 0x80: 0x20 off its letter
  std::memcpy(p, &w, sizeof w);
  return true;
}

// Folds the bytes of folded: eight ASCII ones at once where they stand,
// else fold_at(i) folds the byte at i, and may fold the next with it.
template <typename FoldAt>
void FoldBytes(std::string& folded, FoldAt fold_at) {
  char* p = folded.data();
  const size_t n = folded.size();
  for (size_t i = 0; i < n;) {
    if (n - i >= 8 && FoldAsciiEight(p + i)) {
      i += 8;
    } else {
      fold_at(i++);
    }
  }
}

// In UTF-8 the Latin letters and the Cyrillic а..я and ё.
void FoldUtf8At(std::string& folded, size_t i) {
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

}  // namespace

void FoldInto(std::string& folded, std::string_view s, Charset charset) {
  folded.assign(s.data(), s.size());
  if (charset == Charset::kUtf8) {
    FoldBytes(folded, [&folded](size_t i) { FoldUtf8At(folded, i); });
    return;
  }
  // Code page 437's letters above 0x7F are not told apart by case where its
  // BBS compares names (stricmp): only the ASCII ones are folded.
  if (charset == Charset::kCp437) {
    FoldBytes(folded, [&folded](size_t i) {
      char& c = folded[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    });
    return;
  }
  FoldBytes(folded, [&folded](size_t i) {
    char& c = folded[i];
    c = static_cast<char>(UpperTable[static_cast<unsigned char>(c)]);
  });
}
