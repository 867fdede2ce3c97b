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

// Works on the read window directly, a run of bytes at a time; the rules are
// those of reading byte by byte. A word that lies in one window is handed out
// where it stands; one that runs over the window's end, or whose ";" makes
// the window move on, is copied into scratch.
std::string_view WordReader::ReadBytesOfWord() {
  // Most words lie in the window with the separators before them and the byte
  // that ends them, and no remark on the way: handed out at once.
  if (file_.pos() < file_.len()) {
    const unsigned char* base = file_.window();
    const unsigned char* end = base + file_.len();
    const unsigned char* p = base + file_.pos();
    // The blank after the last word went with it: often the next one begins
    // right here.
    if (!WordChars[*p]) {
      p = PassSeparators(p, end);
      file_.set_pos(static_cast<size_t>(p - base));
    }
    if (p < end && WordChars[*p]) {
      const unsigned char* stop =
          FindMarked(p + 1, end, MarkWordEnds,
                     [](unsigned char c) { return !WordChars[c]; });
      if (stop < end && *stop != ';') {
        word_began_line_ = line_fresh_;
        word_line_ = line_;
        line_fresh_ = false;
        after_cr_ = false;
        unsigned char c = *stop;
        size_t next = static_cast<size_t>(stop - base);
        // The separator that ends the word is consumed, but for the
        // end-of-file mark.
        if (c != kEndOfFileMark) {
          ++next;
          if (c == kCr || c == kLf) PassLineEnd(c);
        }
        file_.set_pos(next);
        return std::string_view(
            reinterpret_cast<const char*>(p),
            std::min(static_cast<size_t>(stop - p), kShortMax));
      }
    }
  }
  scratch_.clear();
  bool begun = false;
  bool copied = false;
  while (file_.Fill()) {
    const unsigned char* base = file_.window();
    const unsigned char* p = base + file_.pos();
    const unsigned char* end = base + file_.len();
    if (!begun) {
      p = PassSeparators(p, end);
      file_.set_pos(static_cast<size_t>(p - base));
      if (p == end) continue;
      if (*p == kEndOfFileMark) return {};
      if (*p == ';') {
        file_.set_pos(file_.pos() + 1);
        SkipLine();
        continue;
      }
      begun = true;
      word_began_line_ = line_fresh_;
      word_line_ = line_;
      after_cr_ = false;
      line_fresh_ = false;
    }
    const unsigned char* start = p;
    p = FindMarked(p, end, MarkWordEnds,
                   [](unsigned char c) { return !WordChars[c]; });
    size_t run = static_cast<size_t>(p - start);
    file_.set_pos(static_cast<size_t>(p - base));
    const char* bytes = reinterpret_cast<const char*>(start);
    unsigned char c = p < end ? *p : 0;
    if (p == end || copied || c == ';') {
      scratch_.append(bytes, std::min(run, kShortMax - scratch_.size()));
      copied = true;
      if (p == end) continue;
    }
    std::string_view word =
        copied ? std::string_view(scratch_)
               : std::string_view(bytes, std::min(run, kShortMax));
    // The separator that ends the word is consumed, but for the end-of-file
    // mark.
    if (c == kEndOfFileMark) return word;
    file_.set_pos(file_.pos() + 1);
    if (c == ';') {
      SkipLine();
    } else if (c == kCr || c == kLf) {
      PassLineEnd(c);
    } else {
      after_cr_ = false;
    }
    return word;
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

// The C library's memchr looks at many bytes at a time, faster than any
// loop over them here for a long line; a CR LF line needs two looks (one for
// each byte), a line of a file without CRs one.
const unsigned char* WordReader::FindLineStopAhead(const unsigned char* p,
                                                   const unsigned char* end) {
  const unsigned char* base = file_.window();
  const int64_t at = file_.window_offset() + (p - base);
  const int64_t window_end = file_.window_offset() + (end - base);
  int64_t stop = window_end;
  static constexpr unsigned char kStops[3] = {kCr, kLf, kEndOfFileMark};
  for (int i = 0; i < 3; ++i) {
    StopAhead& ahead = stops_ahead_[i];
    bool known = ahead.from <= at && ahead.at <= window_end &&
                 (ahead.found ? at <= ahead.at : at < ahead.at);
    if (!known) {
      const void* found =
          std::memchr(p, kStops[i], static_cast<size_t>(end - p));
      ahead.from = at;
      ahead.found = found != nullptr;
      ahead.at = found == nullptr
                     ? window_end
                     : at + (static_cast<const unsigned char*>(found) - p);
    }
    stop = std::min(stop, ahead.at);
  }
  return p + (stop - at);
}

// Passes over the rest of the line the last word read stands on, up to its
// line end (CR or LF) or a 0x1A, without splitting it into words: none of them
// opens a line. Nothing when that word ended its line. A ";" on the way would
// skip to the same line end, so it needs no care.
void WordReader::SkipRestOfLine() {
  if (line_fresh_) return;
  while (file_.Fill()) {
    const unsigned char* base = file_.window();
    const unsigned char* p = base + file_.pos();
    const unsigned char* end = base + file_.len();
    p = FindLineStopAhead(p, end);
    file_.set_pos(static_cast<size_t>(p - base));
    if (p < end) return;
  }
}

std::string_view WordReader::NextOpeningLine(const LineStarts& starts) {
  for (;;) {
    // Most lines end in the window with CR LF or LF, and the next opens with
    // a word: each is passed over with one look for its end. The rest (a lone
    // CR, a 0x1A, the window's end, a line opening otherwise) goes the way
    // below.
    if (!line_fresh_ && first_line_end_ != LineEnd::kUnknown) {
      const unsigned char* base = file_.window();
      const unsigned char* end = base + file_.len();
      const unsigned char* p = base + file_.pos();
      while (p < end) {
        const unsigned char* stop = FindLineStopAhead(p, end);
        const unsigned char* next = nullptr;
        if (stop < end && *stop == kLf) {
          next = stop + 1;
        } else if (end - stop >= 2 && stop[0] == kCr && stop[1] == kLf) {
          next = stop + 2;
        }
        if (next == nullptr || next == end) break;
        ++line_;
        p = next;
        if (!WordChars[*p] || starts[*p]) {
          line_fresh_ = true;
          after_cr_ = false;
          break;
        }
      }
      file_.set_pos(static_cast<size_t>(p - base));
    }
    SkipRestOfLine();
    // The line ends and separators before the next word, passed over as the
    // word reader passes them.
    while (file_.Fill()) {
      const unsigned char* base = file_.window();
      const unsigned char* end = base + file_.len();
      const unsigned char* p = PassSeparators(base + file_.pos(), end);
      file_.set_pos(static_cast<size_t>(p - base));
      if (p < end) break;
    }
    if (!file_.Fill()) return Next();
    unsigned char c = file_.window()[file_.pos()];
    if (c == kEndOfFileMark || c == ';' || starts[c]) return Next();
    // A word no key begins with opens this line: it goes with the rest.
    line_fresh_ = false;
    after_cr_ = false;
  }
}

void WordReader::RestOfLine(std::string* out, std::string_view* next) {
  std::string& joined = *out;
  joined.clear();
  bool first = true;
  Charset set = file_.charset();
  // Most often the rest of the line lies in the window and holds no remark:
  // its words are joined where they stand, the line's end then read as Next
  // reads it.
  if (!line_fresh_ && file_.pos() < file_.len()) {
    const unsigned char* base = file_.window();
    const unsigned char* p = base + file_.pos();
    const unsigned char* end = base + file_.len();
    const unsigned char* stop = FindLineStop(p, end);
    if (stop < end &&
        std::memchr(p, ';', static_cast<size_t>(stop - p)) == nullptr) {
      auto not_word = [](unsigned char c) { return !WordChars[c]; };
      auto word = [](unsigned char c) { return WordChars[c]; };
      // Joined, the words take no more bytes than the line: when that is
      // within the cap, nothing needs cutting.
      size_t bytes = static_cast<size_t>(stop - p);
      bool may_cut = bytes >= kShortMax;
      joined.reserve(std::min(bytes, kShortMax));
      // Words one blank apart, as names are written, are joined as they
      // stand.
      p = FindMarked(p, stop, MarkWordBytes, word);
      const unsigned char* last = stop;
      while (last > p && !WordChars[last[-1]]) --last;
      if (!may_cut && OneBlankApart(p, last)) {
        joined.assign(reinterpret_cast<const char*>(p),
                      static_cast<size_t>(last - p));
        p = stop;
      }
      while (p < stop) {
        if (!WordChars[*p] && ++p < stop && !WordChars[*p]) {
          p = FindMarked(p + 1, stop, MarkWordBytes, word);
        }
        if (p == stop) break;
        const unsigned char* word_end =
            FindMarked(p + 1, stop, MarkWordEnds, not_word);
        std::string_view w(reinterpret_cast<const char*>(p),
                           static_cast<size_t>(word_end - p));
        if (may_cut) {
          if (!first) AppendCapped(joined, " ", set);
          AppendCapped(joined, CutWord(w, set), set);
        } else {
          if (!first) joined.push_back(' ');
          joined.append(w);
        }
        first = false;
        p = word_end;
      }
      if (stop != base + file_.pos()) after_cr_ = false;
      file_.set_pos(static_cast<size_t>(stop - base));
      *next = Next();
      return;
    }
  }
  for (*next = Next(); !next->empty() && !BeganLine(); *next = Next()) {
    if (!first) AppendCapped(joined, " ", set);
    AppendCapped(joined, *next, set);
    first = false;
  }
}

std::string UpperCase(std::string_view s, Charset charset) {
  std::string folded;
  FoldInto(folded, s, charset);
  return folded;
}

void FoldInto(std::string& folded, std::string_view s, Charset charset) {
  folded.assign(s.data(), s.size());
  if (charset == Charset::kCp866) {
    for (char& c : folded)
      c = static_cast<char>(UpperTable[static_cast<unsigned char>(c)]);
    return;
  }
  // Code page 437's letters above 0x7F are not told apart by case where its
  // BBS compares names (stricmp): only the ASCII ones are folded.
  if (charset == Charset::kCp437) {
    for (char& c : folded) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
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
