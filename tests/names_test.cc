#include "targets/names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Enough names to grow the table many times and to fill several chunks of
// bytes, so that a name stored near a chunk's end, or moved by a growth, is
// still found.
TEST(NameCounts, CountsSurviveGrowthAndChunks) {
  NameCounts counts;
  const int kNames = 12000;
  auto name = [](int i) {
    std::string s = std::to_string(i);
    return i % 3 == 0 ? s + std::string(255 - s.size(), 'x') : "Files " + s;
  };
  for (int i = 0; i < kNames; ++i) {
    AddName(counts, name(i));
    if (i % 5 == 0) AddName(counts, name(i));
  }
  for (int i = 0; i < kNames; ++i) {
    ASSERT_EQ(CountName(counts, name(i)), i % 5 == 0 ? 2 : 1) << i;
  }
  EXPECT_EQ(CountName(counts, "Files"), 0);
  EXPECT_EQ(CountName(counts, "Files 1 "), 0);
  EXPECT_EQ(CountName(counts, "files 1"), 0);
}

TEST(NameCounts, EmptyNameIsAName) {
  NameCounts counts;
  EXPECT_EQ(CountName(counts, ""), 0);
  AddName(counts, "");
  EXPECT_EQ(CountName(counts, ""), 1);
  EXPECT_EQ(CountName(counts, " "), 0);
}

}  // namespace
