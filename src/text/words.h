// Words: runs of bytes from 33 to 254 but the double-quote character and ";".
// Every other byte separates words, and ";" also starts a comment that runs to
// the end of its line. Keywords are found by folding a word with UpperCase,
// which knows the Latin letters and the Cyrillic letters of DOS code page 866.
#ifndef OVX2BBS_TEXT_WORDS_H_
#define OVX2BBS_TEXT_WORDS_H_

#include <array>
#include <string>
#include <string_view>

#include "text/textfile.h"

// Every text value of the program is a short string: at most this many bytes,
// anything appended beyond them dropped.
constexpr size_t kShortMax = 255;
using ShortString = std::string;

// Appends what fits of s to a short string, in UTF-8 only whole characters.
void AppendShortCut(ShortString& to, std::string_view s, Charset charset);
inline void AppendShort(ShortString& to, std::string_view s,
                        Charset charset = Charset::kCp866) {
  if (to.size() + s.size() > kShortMax) return AppendShortCut(to, s, charset);
  to.append(s.data(), s.size());
}

// Cuts a name to at most max bytes, in UTF-8 on a character boundary, and
// drops a blank left at the cut: read back, the name would lack it and never
// match.
void CutName(ShortString& name, size_t max, Charset charset);

extern const std::array<bool, 256> WordChars;
extern const std::array<unsigned char, 256> UpperTable;

// The next word of f, as written (fold it with UpperCase for keyword tests):
// its first 255 bytes, the rest of a longer word consumed and dropped. Empty at
// the end of the data and from the first failure on.
ShortString ReadWord(TextFile* f);
// The same into a word the caller keeps, so that a loop over a large file does
// not allocate a string for every word.
void ReadWordInto(TextFile* f, ShortString& word);
// The same without a copy where the word lies in the read window: valid until
// the next read of f. scratch holds the word when it had to be copied.
std::string_view ReadWordView(TextFile* f, ShortString& scratch);

// True when the word ReadWord returned last was the first of its line: nothing
// but separators between it and the start of the data or the last line end (CR,
// LF or CR LF).
bool WordBeganLine(const TextFile* f);

// The line the word ReadWord returned last stands on, counted from 1; CR LF,
// a lone CR and a lone LF each end a line.
int64_t WordLine(const TextFile* f);

// The bytes a line's first word may begin with for the line to be read: the
// given ASCII letters in either case, and other bytes as given.
using LineStarts = std::array<bool, 256>;
constexpr LineStarts MakeLineStarts(std::string_view bytes) {
  LineStarts starts{};
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    starts[b] = true;
    if (b >= 'A' && b <= 'Z') starts[b + ('a' - 'A')] = true;
  }
  return starts;
}

// Passes over the rest of the line the last word read stands on, and over
// every later line whose first word does not begin with one of starts, without
// splitting them into words; then reads on as ReadWordView does. So a reader
// that looks only at some keys opening their lines sees only lines that may
// hold one.
std::string_view ReadLineStartingWith(TextFile* f, ShortString& scratch,
                                      const LineStarts& starts);

// The words after the last one read, up to the end of its line, joined by
// single blanks (at most 255 bytes). The first word of the next line, or the
// empty word at the end of the data, is left in next (as ReadWordView leaves
// it, with scratch).
ShortString ReadRestOfLine(TextFile* f, std::string_view& next,
                           ShortString& scratch);

// In code page 866 the Latin and Cyrillic letters are folded; in UTF-8 the
// Latin letters and the Cyrillic а..я and ё, and nothing else.
ShortString UpperCase(std::string_view s, Charset charset = Charset::kCp866);
// UpperCase into a string the caller keeps.
void FoldInto(ShortString& to, std::string_view s, Charset charset);
// True when UpperCase(word) == keyword, for an upper-case keyword, without
// making the folded copy.
bool FoldsTo(std::string_view word, std::string_view keyword);

#endif  // OVX2BBS_TEXT_WORDS_H_
