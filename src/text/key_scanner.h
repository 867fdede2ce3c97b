// The file-area files read as lines of words (Tornado's, Maximus's), scanned
// as their index reads them: a line is looked at only when its first word may
// be a key, and then only as far as the key's reader asks (the next word, or
// the rest of the line); every other line is passed over with one look for its
// end. Words, remarks and line ends are those of the word reader (words.h),
// and lines are counted as it counts them: CR LF, a lone CR and a lone LF each
// end one.
#ifndef OVX2BBS_TEXT_KEY_SCANNER_H_
#define OVX2BBS_TEXT_KEY_SCANNER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "text/input_file.h"
#include "text/status.h"
#include "text/words.h"

class KeyScanner {
 public:
  explicit KeyScanner(InputFile& file);
  KeyScanner(const KeyScanner&) = delete;
  KeyScanner& operator=(const KeyScanner&) = delete;

  // Passes over the rest of the line it stands in, and over every later line
  // whose first word does not begin with one of starts; the first word of the
  // next line that does, as WordReader::Next hands it out (valid until the
  // next read). Empty at the end of the data and after a failure: status()
  // tells them apart.
  std::string_view NextLine(const LineStarts& starts);
  // The next word of the line the last word stands on; empty when the line
  // ends first (its line end, a remark, the end of the data).
  std::string_view NextOnLine();
  // The words after the last one read, up to the end of its line, joined by
  // single blanks (at most 255 bytes) into *joined, as WordReader::RestOfLine
  // joins them.
  void RestOfLine(std::string* joined);

  // The line the last line's first word stands on, counted from 1.
  int64_t Line() const { return word_line_; }
  // The first line end of the data, as far as the windows scanned show it.
  LineEnd FirstLineEnd() const { return first_line_end_; }
  const Status& status() const { return file_.status(); }

 private:
  bool Refill();
  void TakeWindow();
  const unsigned char* LineStop(const unsigned char* p) const;
  bool PassBlanks();
  bool PassLine();
  void PassLineEnd();
  bool PassLinesInWindow(const LineStarts& starts);
  std::string_view ReadWord();
  std::string_view ReadWordOnward(const unsigned char* start);
  bool JoinInWindow(std::string* joined);

  InputFile& file_;
  Charset charset_;
  // The window's bytes not yet scanned: [at_, end_). end_ is the window's
  // end, or the 0x1A that ends the data (marked_).
  const unsigned char* at_ = nullptr;
  const unsigned char* end_ = nullptr;
  bool marked_ = false;
  // at_ stands inside a line, past the start of its first word.
  bool in_line_ = false;
  // The last window ended with a CR: an LF that opens the next one ends no
  // other line.
  bool cr_ended_window_ = false;
  int64_t line_ = 1;
  int64_t word_line_ = 0;
  LineEnd first_line_end_ = LineEnd::kUnknown;
  std::string scratch_;  // a word that runs over the window's end
};

#endif  // OVX2BBS_TEXT_KEY_SCANNER_H_
