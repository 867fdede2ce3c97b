// The sixteen-bytes-at-a-time searches must find what the eight-bytes-at-a-time
// ones and a plain look byte by byte find: the first of the bytes asked for
// (or the first that ends a word, or begins one), wherever it stands in a run
// of sixteen or eight, in runs of every length from every start, or the end
// when none is there; and tell a name written one blank apart as they do.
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

// Words of single blanks between, spelled out byte by byte.
bool PlainOneBlankApart(const unsigned char* p, const unsigned char* end) {
  for (const unsigned char* q = p; q < end; ++q) {
    if (*q != ' ' && !IsWordByte(*q)) return false;
    if (*q == ' ' && q > p && q[-1] == ' ') return false;
  }
  return true;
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
        // Among word bytes, and among blanks.
        const long word_end = IsWordByte(target) ? size : at;
        EXPECT_EQ(FindWordEnd(p, end) - p, word_end);
        EXPECT_EQ(FindWordEndEight(p, end) - p, word_end);
        std::fill(bytes.begin(), bytes.end(), ' ');
        if (at < size) bytes[at] = target;
        const long word_byte = IsWordByte(target) ? at : size;
        EXPECT_EQ(FindWordByte(p, end) - p, word_byte);
        EXPECT_EQ(FindWordByteEight(p, end) - p, word_byte);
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
    const size_t kinds = 2 + rng() % (std::size(kBytes) - 1);
    for (unsigned char& b : bytes) b = kBytes[rng() % kinds];
    const unsigned char* const begin = bytes.data();
    const unsigned char* const end = begin + bytes.size();
    for (const unsigned char* p = begin; p <= end; ++p) {
      const unsigned char* plain = PlainFind(p, end, kCr, kLf, ';');
      ASSERT_EQ(FindFirstOf(p, end, kCr, kLf, ';'), plain);
      ASSERT_EQ(FindFirstOfEight(p, end, kCr, kLf, ';'), plain);
      ASSERT_EQ(FindFirstOf(p, end, kCr, kLf, kLf),
                PlainFind(p, end, kCr, kLf, kLf));
      const unsigned char* word_end =
          std::find_if(p, end, [](unsigned char c) { return !IsWordByte(c); });
      ASSERT_EQ(FindWordEnd(p, end), word_end);
      ASSERT_EQ(FindWordEndEight(p, end), word_end);
      const unsigned char* word_byte = std::find_if(p, end, IsWordByte);
      ASSERT_EQ(FindWordByte(p, end), word_byte);
      ASSERT_EQ(FindWordByteEight(p, end), word_byte);
    }
  }
}

// Names of short and long words, now and then two blanks or another
// separator between them, the fault anywhere in a run of sixteen or eight.
TEST(ByteSearchTest, BothTellNamesOneBlankApartAlike) {
  const unsigned char kBytes[] = {'a', 'b', 0xFF, 0x80, '\t', '"', ';', 0};
  std::mt19937 rng(11);
  for (int round = 0; round < 20000; ++round) {
    std::vector<unsigned char> bytes;
    const size_t size = rng() % 60;
    while (bytes.size() < size) {
      bytes.push_back(rng() % 5 == 0 ? ' ' : 'w');
      if (rng() % 40 == 0) bytes.back() = kBytes[rng() % std::size(kBytes)];
    }
    const unsigned char* p = bytes.data();
    const unsigned char* end = p + bytes.size();
    const bool plain = PlainOneBlankApart(p, end);
    ASSERT_EQ(WordsOneBlankApart(p, end), plain)
        << std::string(bytes.begin(), bytes.end());
    ASSERT_EQ(OneBlankApart(p, end), plain);
  }
}

}  // namespace
