#include "text/byte_classes.h"

#include <gtest/gtest.h>

#include "text/byte_runs.h"

namespace {

// Each byte in each of the eight places, among neighbours of every kind: the
// marks of eight bytes at a time say of it what the table says.
TEST(ByteClassesTest, MarksAgreeWithTheTableForEveryByte) {
  const unsigned char kNeighbours[] = {'a', ' ', kCr, ';', '"', 0xFF, 0x1A, 0};
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    for (unsigned char around : kNeighbours) {
      for (int at = 0; at < 8; ++at) {
        unsigned char bytes[8];
        for (unsigned char& x : bytes) x = around;
        bytes[at] = b;
        const uint64_t w = LoadEight(bytes);
        auto marked = [&](uint64_t mask) {
          return (mask >> (8 * at + 7) & 1) != 0;
        };
        SCOPED_TRACE(::testing::Message() << "byte " << c << " at " << at
                                          << " among " << int{around});
        EXPECT_EQ(marked(MarkWordBytes(w)), IsWordByte(b));
        EXPECT_EQ(marked(MarkWordEnds(w)), !IsWordByte(b));
        EXPECT_EQ(marked(MarkLineStops(w)), IsLineStop(b));
        EXPECT_EQ(marked(MarkSeparatorEnds(w)), !IsBlankByte(b));
      }
    }
  }
}

// The rule itself, spelled out byte by byte: each byte of exactly one kind.
TEST(ByteClassesTest, EveryByteHasOneKind) {
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    const bool word = c >= 33 && c <= 254 && c != '"' && c != ';';
    EXPECT_EQ(IsWordByte(b), word) << c;
    EXPECT_EQ(IsLineStop(b), c == 0x0D || c == 0x0A || c == 0x1A) << c;
    EXPECT_EQ(HasClass(b, kRemarkByte), c == ';') << c;
    EXPECT_EQ(HasClass(b, kQuoteByte), c == '"') << c;
    const int kinds = IsWordByte(b) + IsBlankByte(b) +
                      HasClass(b, kLineEndByte) + HasClass(b, kEndMarkByte) +
                      HasClass(b, kRemarkByte);
    EXPECT_EQ(kinds, 1) << c;
  }
}

}  // namespace
