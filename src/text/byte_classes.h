// What each byte is to a reader of the DOS text files, the areas list and
// the file-area files read as words: the one place the rule stands. Words are
// runs of bytes from 33 to 254 but the double quote and ";"; every other byte
// separates them, ";" opening a remark that runs to its line's end. The
// eight-bytes-at-a-time marks (byte_runs.h) are made from the same constants.
#ifndef OVX2BBS_TEXT_BYTE_CLASSES_H_
#define OVX2BBS_TEXT_BYTE_CLASSES_H_

#include <array>
#include <cstdint>

#include "text/text_format.h"

// The bytes that may stand in a word: kWordFirst to kWordLast, but these.
inline constexpr unsigned char kWordFirst = 33;
inline constexpr unsigned char kWordLast = 254;
inline constexpr unsigned char kRemarkOpener = ';';
inline constexpr unsigned char kQuote = '"';
inline constexpr unsigned char kNotWordBytes[] = {kQuote, kRemarkOpener};

// A byte's classes, as bits: each byte has exactly one of the first five.
enum ByteClass : uint8_t {
  kWordByte = 1,      // stands in a word
  kBlankByte = 2,     // only separates words: blanks, tabs, other controls
  kLineEndByte = 4,   // CR or LF
  kEndMarkByte = 8,   // 0x1A: the data ends
  kRemarkByte = 16,   // ";": a remark to the line's end
  kQuoteByte = 32,    // the double quote, a blank byte too
  kLineStopByte = 64  // where a pass to a line's end stops: a line end or 0x1A
};

constexpr std::array<uint8_t, 256> MakeByteClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    bool word = c >= kWordFirst && c <= kWordLast;
    for (unsigned char not_word : kNotWordBytes) word = word && c != not_word;
    uint8_t bits = word ? kWordByte : kBlankByte;
    if (c == kCr || c == kLf) bits = kLineEndByte | kLineStopByte;
    if (c == kEndOfFileMark) bits = kEndMarkByte | kLineStopByte;
    if (c == kRemarkOpener) bits = kRemarkByte;
    if (c == kQuote) bits = kBlankByte | kQuoteByte;
    classes[c] = bits;
  }
  return classes;
}

inline constexpr std::array<uint8_t, 256> kByteClasses = MakeByteClasses();

constexpr bool HasClass(unsigned char c, uint8_t classes) {
  return (kByteClasses[c] & classes) != 0;
}
constexpr bool IsWordByte(unsigned char c) { return HasClass(c, kWordByte); }
constexpr bool IsBlankByte(unsigned char c) { return HasClass(c, kBlankByte); }
constexpr bool IsLineStop(unsigned char c) {
  return HasClass(c, kLineStopByte);
}

#endif  // OVX2BBS_TEXT_BYTE_CLASSES_H_
