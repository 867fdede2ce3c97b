// The areas list as its reader needs it: its words (runs of word bytes, as
// byte_classes.h tells them), which of them are its keywords, the line each
// stands on and whether it began it, and a description's words joined. One
// pass over the list's window, with the little state a window's end can cut
// through: in a remark, after a CR, at a line's start. The one place the
// list's lines are counted: CR LF, a lone CR and a lone LF each end one.
#ifndef OVX2BBS_DRIVER_LIST_SCANNER_H_
#define OVX2BBS_DRIVER_LIST_SCANNER_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/input_file.h"
#include "text/status.h"
#include "text/words.h"

// The keywords of the list, in any letter case, as bits of a set.
enum ListKeyword : unsigned {
  kNoKeyword = 0,
  kAreaKeyword = 1,
  kDescKeyword = 2,
  kLinksKeyword = 4,
};

// Four bytes of a word as one number, for tests of the keywords' letters.
inline uint32_t LoadFour(const char* p) {
  uint32_t four;
  std::memcpy(&four, p, sizeof four);
  return four;
}

// Which keyword a word is, kNoKeyword for any other word. Setting a byte's
// 0x20 bit makes it a lower-case letter only from that letter in either
// case: each keyword's letters are told in both at once, as UpperTable
// folds them (no byte above 0x7F folds to an ASCII letter).
inline ListKeyword KeywordOf(std::string_view word) {
  constexpr uint32_t kLower = 0x20202020u;
  if (word.size() == 4) {
    const uint32_t four = LoadFour(word.data()) | kLower;
    if (four == LoadFour("area")) return kAreaKeyword;
    if (four == LoadFour("desc")) return kDescKeyword;
  } else if (word.size() == 5 &&
             (LoadFour(word.data()) | kLower) == LoadFour("link") &&
             (word[4] | 0x20) == 's') {
    return kLinksKeyword;
  }
  return kNoKeyword;
}

class ListScanner {
 public:
  // A UTF-8 no-break space separates words, as byte 0xFF does in code page
  // 866: the list's window shows it as blanks.
  explicit ListScanner(InputFile& file) : file_(file) {
    file_.SeparateNoBreakSpaces();
  }
  ListScanner(const ListScanner&) = delete;
  ListScanner& operator=(const ListScanner&) = delete;

  // Reads the next word into the hand. False, the hand empty, at the end of
  // the data (the file's end or a 0x1A) and after a failure: status() tells
  // them apart. A word that a failure cuts short is no word.
  bool Next();
  // Reads words up to the next that is one of keywords (a set of
  // ListKeyword), left in the hand: false at the end, as Next.
  bool PassTo(unsigned keywords);
  // The words after the one in hand up to the next that is one of keywords
  // (left in the hand) or the end, joined by single blanks into *joined: at
  // most 255 bytes, in UTF-8 whole characters (AppendCapped). A blank the
  // cut leaves at the end stays: the name is cut again in its file's charset.
  void Join(unsigned keywords, Charset charset, std::string* joined);

  // The word in hand, as written: its first 255 bytes, in UTF-8 whole
  // characters (CutWord), the rest of a longer word passed over. Valid
  // until the next read.
  std::string_view word() const { return word_; }
  ListKeyword keyword() const { return KeywordOf(word_); }
  // The line the word in hand stands on, counted from 1.
  int64_t line() const { return word_line_; }
  // The word in hand is the first of its line: only separators stand
  // between it and the start of the data or the last line end.
  bool began_line() const { return word_began_line_; }
  Charset charset() { return file_.charset(); }
  const Status& status() const { return file_.status(); }

 private:
  // Where the scan stands in the lines.
  struct LineState {
    int64_t line = 1;
    bool after_cr = false;  // the last byte passed over was a CR
    bool fresh = true;      // only separators since the last line end
  };
  static const unsigned char* PassGap(const unsigned char* p,
                                      const unsigned char* end, LineState& at);
  template <typename Take>
  bool TakeInWindow(Take take);
  bool ReadOn();
  void BeginWord();
  bool Hand(std::string_view word);
  bool CopyWord();
  bool End();

  InputFile& file_;
  std::string_view word_;
  std::string copied_;  // a word that runs over the window's end
  LineState line_state_;
  int64_t word_line_ = 0;
  bool word_began_line_ = false;
  bool in_remark_ = false;  // a ";" opened a remark the window's end cut
};

#endif  // OVX2BBS_DRIVER_LIST_SCANNER_H_
