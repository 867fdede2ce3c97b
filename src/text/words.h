// Words, as byte_classes.h tells their bytes; a no-break space in UTF-8 text
// separates them too, as its byte 0xFF does in code page 866. Keywords are
// found by folding a word with UpperCase, which knows the Latin letters and the
// Cyrillic letters of DOS code page 866 (and of UTF-8, for a list in UTF-8).
#ifndef OVX2BBS_TEXT_WORDS_H_
#define OVX2BBS_TEXT_WORDS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/input_file.h"
#include "text/status.h"

// Every text value of the program (word, name, path) is at most this many
// bytes; what goes beyond is dropped.
constexpr size_t kShortMax = 255;

// Appends what fits within kShortMax bytes of s to a text value, in UTF-8
// only whole characters.
void AppendCapped(std::string& to, std::string_view s, Charset charset);

// Cuts a name to at most max bytes, in UTF-8 on a character boundary, and
// drops a blank left at the cut: read back, the name would lack it and never
// match.
void CutName(std::string& name, size_t max, Charset charset);

// A word's first 255 bytes, in UTF-8 only whole characters: as much of a word
// as the readers hand out.
std::string_view CutWord(std::string_view word, Charset charset);

extern const std::array<bool, 256> WordChars;
extern const std::array<unsigned char, 256> UpperTable;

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

// Reads a file word by word, keeping the line each word stands on: CR LF, a
// lone CR and a lone LF each end one.
class WordReader {
 public:
  explicit WordReader(InputFile& file) : file_(file) {
    file_.SeparateNoBreakSpaces();
  }
  WordReader(const WordReader&) = delete;
  WordReader& operator=(const WordReader&) = delete;

  // The next word, as written (fold it with UpperCase for keyword tests): its
  // first 255 bytes (in UTF-8 whole characters), the rest of a longer word
  // consumed and dropped. Valid until the next read. Empty at the end of the
  // data and after a failure: status() tells them apart.
  std::string_view Next();
  // The same into a string the caller keeps.
  void NextInto(std::string& word);
  // Passes over the rest of the line the last word stands on, and over every
  // later line whose first word does not begin with one of starts, without
  // splitting them into words; then reads on as Next does. So a reader that
  // looks only at some keys opening their lines sees only lines that may hold
  // one.
  std::string_view NextOpeningLine(const LineStarts& starts);
  // The words after the last one read, up to the end of its line, joined by
  // single blanks (at most 255 bytes) into *joined. The first word of the next
  // line, or the empty word at the end, is left in *next (as Next leaves it).
  void RestOfLine(std::string* joined, std::string_view* next);
  // Consumes the rest of the line and its line end; stops before a 0x1A.
  void SkipLine();
  // No more data: the end of the file, a 0x1A, or a failure.
  bool AtEnd();

  // The last word read was the first of its line: only separators between it
  // and the start of the data or the last line end.
  bool BeganLine() const { return word_began_line_; }
  // The line the last word read stands on, counted from 1.
  int64_t Line() const { return word_line_; }
  // The first line end of the data read so far.
  LineEnd FirstLineEnd() const { return first_line_end_; }
  Charset charset() { return file_.charset(); }
  const Status& status() const { return file_.status(); }

 private:
  std::string_view ReadBytesOfWord();
  bool PassToWord();
  bool PassBlanks();
  const unsigned char* PassSeparators(const unsigned char* p,
                                      const unsigned char* end);
  void PassLineEnd(unsigned char c);
  void PassWordEnd(unsigned char c);

  InputFile& file_;
  std::string scratch_;     // a word that had to be copied
  bool line_fresh_ = true;  // only separators since the last line end
  bool word_began_line_ = false;
  LineEnd first_line_end_ = LineEnd::kUnknown;
  int64_t line_ = 1;       // the line the reader stands on
  bool after_cr_ = false;  // the last byte passed over was a CR
  int64_t word_line_ = 0;
};

// In code page 866 the Latin and Cyrillic letters are folded; in UTF-8 the
// Latin letters and the Cyrillic а..я and ё, and nothing else.
std::string UpperCase(std::string_view s, Charset charset = Charset::kCp866);
// UpperCase into a string the caller keeps.
void FoldInto(std::string& to, std::string_view s, Charset charset);
// True when UpperCase(word) == keyword, for an upper-case keyword, without
// making the folded copy. Inline: most words are told apart by their length
// alone.
inline bool FoldsTo(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (UpperTable[static_cast<unsigned char>(word[i])] !=
        static_cast<unsigned char>(keyword[i])) {
      return false;
    }
  }
  return true;
}

#endif  // OVX2BBS_TEXT_WORDS_H_
