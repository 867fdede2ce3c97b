// Where a run of bytes of one kind ends, eight bytes at a time: each eight are
// taken as one 64-bit number, and plain arithmetic on it marks the bytes of a
// kind in all eight at once, with no branch for each byte. A word ends where
// its length says, and the processor cannot guess that; one branch for every
// eight bytes it guesses far more often than one for every byte.
#ifndef OVX2BBS_TEXT_BYTE_RUNS_H_
#define OVX2BBS_TEXT_BYTE_RUNS_H_

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/byte_classes.h"

inline constexpr uint64_t kEightOnes = 0x0101010101010101u;
inline constexpr uint64_t kEightLow7 = 0x7F7F7F7F7F7F7F7Fu;
inline constexpr uint64_t kEightHighs = 0x8080808080808080u;

// The eight bytes from p, the first in the lowest byte of the number.
inline uint64_t LoadEight(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) {
    uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped = swapped << 8 | (w >> (8 * i) & 0xFF);
    w = swapped;
  }
  return w;
}

// The top bit of each byte set where the byte is at least n (1 to 128), the
// others clear. The sums of seven bits never carry into the next byte.
inline uint64_t MarkAtLeast(uint64_t w, unsigned n) {
  return (((w & kEightLow7) + (128 - n) * kEightOnes) | w) & kEightHighs;
}

// The top bit of each byte set where the byte is c.
inline uint64_t MarkEqual(uint64_t w, unsigned char c) {
  uint64_t x = w ^ (c * kEightOnes);
  return ~(((x & kEightLow7) + kEightLow7) | x) & kEightHighs;
}

// Where in the eight bytes the first marked one stands (mask not 0).
inline int FirstMarked(uint64_t mask) { return std::countr_zero(mask) / 8; }

// Marks the bytes of a word, by the rule of byte_classes.h.
inline uint64_t MarkWordBytes(uint64_t w) {
  uint64_t marks = MarkAtLeast(w, kWordFirst);
  for (unsigned c = kWordLast + 1u; c < 256; ++c) marks &= ~MarkEqual(w, c);
  for (unsigned char c : kNotWordBytes) marks &= ~MarkEqual(w, c);
  return marks;
}

// Marks the bytes that end a word: all others.
inline uint64_t MarkWordEnds(uint64_t w) {
  return ~MarkWordBytes(w) & kEightHighs;
}

// Marks the bytes that end a line or the data: CR, LF and 0x1A.
inline uint64_t MarkLineStops(uint64_t w) {
  return MarkEqual(w, kCr) | MarkEqual(w, kLf) | MarkEqual(w, kEndOfFileMark);
}

// Marks the bytes that a run of blank bytes ends at: all others.
inline uint64_t MarkSeparatorEnds(uint64_t w) {
  return MarkWordBytes(w) | MarkEqual(w, kRemarkOpener) | MarkLineStops(w);
}

// The first byte from p on, below end, that marks(its eight bytes) marks, or
// end; plain(byte) tells the same of one byte, for the last few bytes.
template <typename Marks, typename Plain>
const unsigned char* FindMarked(const unsigned char* p,
                                const unsigned char* end, Marks marks,
                                Plain plain) {
  for (; end - p >= 8; p += 8) {
    uint64_t mask = marks(LoadEight(p));
    if (mask != 0) return p + FirstMarked(mask);
  }
  while (p < end && !plain(*p)) ++p;
  return p;
}

// True when the bytes, which begin and end with a word's, are words with a
// single blank between each two: a name as names are written. blank: the
// byte before them, when they go on a run already looked at, was a blank.
inline bool OneBlankApart(const unsigned char* p, const unsigned char* end,
                          bool blank = false) {
  // The byte before these eight was a blank.
  uint64_t blank_before = blank ? kEightHighs >> 56 : 0;
  for (; end - p >= 8; p += 8) {
    uint64_t w = LoadEight(p);
    uint64_t blanks = MarkEqual(w, ' ');
    if ((MarkWordEnds(w) & ~blanks) != 0) return false;
    if ((blanks & (blanks << 8 | blank_before)) != 0) return false;
    blank_before = blanks >> 56;
  }
  blank = blank_before != 0;
  for (; p < end; ++p) {
    bool is_blank = *p == ' ';
    if (!is_blank && !IsWordByte(*p)) return false;
    if (is_blank && blank) return false;
    blank = is_blank;
  }
  return true;
}

#endif  // OVX2BBS_TEXT_BYTE_RUNS_H_
