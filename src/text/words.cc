#include "text/words.h"

namespace {

constexpr std::array<bool, 256> MakeWordChars() {
  std::array<bool, 256> set{};
  for (int c = 33; c <= 254; ++c) set[c] = c != '"' && c != ';';
  return set;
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

// A separator the word reader passes over: it keeps the line tracking up to
// date.
inline void PassSeparator(TextFile& f, int c) {
  if (c == kCr || c == kLf) {
    f.line_fresh = true;
    if (f.first_line_end == LineEnd::kUnknown) {
      f.first_line_end = c == kLf ? LineEnd::kLf : LineEnd::kCrLf;
    }
  }
}

}  // namespace

const std::array<bool, 256> WordChars = MakeWordChars();
const std::array<unsigned char, 256> UpperTable = MakeUpperTable();

void AppendShort(ShortString& to, std::string_view s) {
  if (to.size() >= kShortMax) return;
  to.append(s.substr(0, kShortMax - to.size()));
}

ShortString ReadWord(TextFile& f) {
  ShortString word;
  bool begun = false;
  while (!AtEnd(f)) {
    int c = ReadChar(f);
    // The ";" then ends a word like any other separator.
    if (c == ';') SkipLine(f);
    if (WordChars[c]) {
      if (!begun) {
        begun = true;
        f.word_began_line = f.line_fresh;
        f.line_fresh = false;
      }
      if (word.size() < kShortMax) word.push_back(static_cast<char>(c));
    } else {
      PassSeparator(f, c);
      if (begun) return word;
    }
  }
  return word;
}

ShortString ReadRestOfLine(TextFile& f, ShortString& next) {
  ShortString joined;
  bool first = true;
  for (next = ReadWord(f); !next.empty() && !WordBeganLine(f);
       next = ReadWord(f)) {
    if (!first) AppendShort(joined, " ");
    AppendShort(joined, next);
    first = false;
  }
  return joined;
}

ShortString UpperCase(std::string_view s) {
  ShortString folded(s);
  for (char& c : folded)
    c = static_cast<char>(UpperTable[static_cast<unsigned char>(c)]);
  return folded;
}
