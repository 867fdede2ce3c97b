// The name set on its own: growth and chunk ends must lose no name, and no two
// names may pass for one.
#include "targets/names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Enough names to grow the table many times and to fill more than one chunk
// of hashes, so that a name kept near a chunk's end, or moved by a growth, is
// still found, and still knows whether this run added it.
TEST(NameSet, NamesSurviveGrowthAndChunks) {
  NameSet names;
  const int kNames = 70000;
  auto name = [](int i) {
    std::string s = std::to_string(i);
    return i % 3 == 0 ? s + std::string(255 - s.size(), 'x') : "Files " + s;
  };
  for (int i = 0; i < kNames; ++i) {
    ASSERT_EQ(AddName(names, name(i), i % 7 == 0), NameWas::kNew) << i;
    // Added again, a name keeps what it was.
    if (i % 5 == 0) {
      ASSERT_EQ(AddName(names, name(i), i % 7 != 0),
                i % 7 == 0 ? NameWas::kOurs : NameWas::kHeld);
    }
  }
  for (int i = 0; i < kNames; ++i) {
    ASSERT_EQ(AddName(names, name(i)),
              i % 7 == 0 ? NameWas::kOurs : NameWas::kHeld)
        << i;
  }
  EXPECT_EQ(names.names, static_cast<size_t>(kNames));
  for (const char* other : {"Files", "Files 1 ", "files 1"}) {
    EXPECT_EQ(AddName(names, other), NameWas::kNew) << other;
  }
}

// Names that differ in a single byte anywhere, or only in length, are
// different names: the hash takes every byte and the length.
TEST(NameSet, OneByteMakesAnotherName) {
  NameSet names;
  std::vector<std::string> added;
  for (size_t length = 0; length <= 40; ++length) {
    std::string base(length, 'n');
    added.push_back(base);
    for (size_t at = 0; at < length; ++at) {
      for (char other : {'\0', 'm', '\xFF'}) {
        std::string s = base;
        s[at] = other;
        added.push_back(s);
      }
    }
  }
  added.push_back(std::string(255, 'n'));
  for (const auto& s : added) {
    ASSERT_EQ(AddName(names, s), NameWas::kNew) << s.size();
  }
  EXPECT_EQ(names.names, added.size());
}

// The reference vectors of SipHash-2-4 with a 128-bit result: key 00..0f,
// messages 00 01 ... of length 0, 1, 2, 15 and 63.
TEST(NameSet, HashIsSipHash) {
  const size_t kLengths[] = {0, 1, 2, 15, 63};
  const unsigned char kExpected[][16] = {
      {0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6, 0x6d, 0xf6, 0x72, 0x14,
       0xc7, 0x55, 0x02, 0x93},
      {0xda, 0x87, 0xc1, 0xd8, 0x6b, 0x99, 0xaf, 0x44, 0x34, 0x76, 0x59, 0x11,
       0x9b, 0x22, 0xfc, 0x45},
      {0x81, 0x77, 0x22, 0x8d, 0xa4, 0xa4, 0x5d, 0xc7, 0xfc, 0xa3, 0x8b, 0xde,
       0xf6, 0x0a, 0xff, 0xe4},
      {0x54, 0x93, 0xe9, 0x99, 0x33, 0xb0, 0xa8, 0x11, 0x7e, 0x08, 0xec, 0x0f,
       0x97, 0xcf, 0xc3, 0xd9},
      {0x51, 0x50, 0xd1, 0x77, 0x2f, 0x50, 0x83, 0x4a, 0x50, 0x3e, 0x06, 0x9a,
       0x97, 0x3f, 0xbd, 0x7c},
  };
  for (size_t v = 0; v < 5; ++v) {
    const unsigned char* expected = kExpected[v];
    std::string message;
    for (size_t i = 0; i < kLengths[v]; ++i) message += static_cast<char>(i);
    // Bytes beyond the message must not count.
    std::string beyond = message + std::string(8, '\xFF');
    NameHash h = SipHash128(std::string_view(beyond.data(), message.size()),
                            0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull);
    uint64_t low = 0;
    uint64_t high = 0;
    for (int i = 7; i >= 0; --i) {
      low = low << 8 | expected[i];
      high = high << 8 | expected[8 + i];
    }
    EXPECT_EQ(h.low, low) << message.size();
    EXPECT_EQ(h.high, high) << message.size();
  }
}

// The same reference vectors for the lengths whose last bytes are three to
// seven: each length of a partial last block, taken in its own way.
TEST(NameSet, HashIsSipHashForEachLastBlock) {
  const std::pair<size_t, std::string> kExpected[] = {
      {3, "9c70b60c5267a94e5f33b6b02985ed51"},
      {4, "f88164c12d9c8faf7d0f6e7c7bcd5579"},
      {5, "1368875980776f8854527a07690e9627"},
      {6, "14eeca338b208613485ea0308fd7a15e"},
      {7, "a1f1ebbed8dbc153c0b84aa61ff08239"},
      {8, "3b62a9ba6258f5610f83e264f31497b4"},
  };
  for (const auto& [length, expected] : kExpected) {
    std::string message;
    for (size_t i = 0; i < length; ++i) message += static_cast<char>(i);
    std::string beyond = message + std::string(8, '\xFF');
    NameHash h = SipHash128(std::string_view(beyond.data(), length),
                            0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull);
    std::string hex;
    for (uint64_t half : {h.low, h.high}) {
      for (int i = 0; i < 8; ++i) {
        hex += "0123456789abcdef"[half >> (8 * i + 4) & 0xF];
        hex += "0123456789abcdef"[half >> (8 * i) & 0xF];
      }
    }
    EXPECT_EQ(hex, expected) << length;
  }
}

TEST(NameSet, EmptyNameIsAName) {
  NameSet names;
  EXPECT_EQ(AddName(names, ""), NameWas::kNew);
  EXPECT_EQ(AddName(names, ""), NameWas::kHeld);
  EXPECT_EQ(AddName(names, " "), NameWas::kNew);
}

}  // namespace
