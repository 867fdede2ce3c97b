// The sixteen-bytes-at-a-time search must find what the eight-bytes-at-a-time
// one and a plain look byte by byte find: the first of the bytes asked for,
// wherever it stands in a run of sixteen or eight, in runs of every length
// from every start, or the end when none is there.
#include "text/byte_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

const unsigned char* PlainFind(const unsigned char* p, const unsigned char* end,
                               unsigned char a, unsigned char b,
                               unsigned char c) {
  return std::find_if(
      p, end, [&](unsigned char x) { return x == a || x == b || x == c; });
}

TEST(ByteSearchTest, FindsEachByteInEveryPlace) {
  for (int c = 0; c < 256; ++c) {
    const auto target = static_cast<unsigned char>(c);
    const unsigned char filler = target == 'x' ? 'y' : 'x';
    for (size_t size = 0; size <= 40; ++size) {
      for (size_t at = 0; at <= size; ++at) {
        std::vector<unsigned char> bytes(size + 1, filler);
        if (at < size) bytes[at] = target;
        const unsigned char* p = bytes.data();
        const unsigned char* end = p + size;
        SCOPED_TRACE(::testing::Message()
                     << "byte " << c << " at " << at << " of " << size);
        EXPECT_EQ(FindFirstOf(p, end, target, kCr, kLf) - p,
                  static_cast<long>(at));
        EXPECT_EQ(FindFirstOfEight(p, end, kLf, kCr, target) - p,
                  static_cast<long>(at));
      }
    }
  }
}

// Bytes of a file-area file's lines, among them the ones looked for, many
// times in one run and next to each other.
TEST(ByteSearchTest, BothSearchesAgreeOnRunsOfMixedBytes) {
  const unsigned char kBytes[] = {'a', ' ',  kCr, kLf,  ';',
                                  '"', 0x1A, 0,   0xFF, 0x80};
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    std::vector<unsigned char> bytes(rng() % 70);
    const size_t kinds = 2 + rng() % std::size(kBytes);
    for (unsigned char& b : bytes) b = kBytes[rng() % kinds];
    const unsigned char* const begin = bytes.data();
    const unsigned char* const end = begin + bytes.size();
    for (const unsigned char* p = begin; p <= end; ++p) {
      const unsigned char* plain = PlainFind(p, end, kCr, kLf, ';');
      ASSERT_EQ(FindFirstOf(p, end, kCr, kLf, ';'), plain);
      ASSERT_EQ(FindFirstOfEight(p, end, kCr, kLf, ';'), plain);
      ASSERT_EQ(FindFirstOf(p, end, kCr, kLf, kLf),
                PlainFind(p, end, kCr, kLf, kLf));
    }
  }
}

}  // namespace
