// The name set on its own: growth and chunk ends must lose no name.
#include "targets/names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Enough names to grow the table many times and to fill several chunks of
// bytes, so that a name stored near a chunk's end, or moved by a growth, is
// still found, and still knows whether this run added it.
TEST(NameSet, NamesSurviveGrowthAndChunks) {
  NameSet names;
  const int kNames = 12000;
  auto name = [](int i) {
    std::string s = std::to_string(i);
    return i % 3 == 0 ? s + std::string(255 - s.size(), 'x') : "Files " + s;
  };
  for (int i = 0; i < kNames; ++i) {
    AddName(names, name(i), i % 7 == 0);
    if (i % 5 == 0) AddName(names, name(i));
  }
  for (int i = 0; i < kNames; ++i) {
    ASSERT_TRUE(HasName(names, name(i))) << i;
    ASSERT_EQ(AddedHere(names, name(i)), i % 7 == 0) << i;
  }
  EXPECT_EQ(names.names, static_cast<size_t>(kNames));
  EXPECT_FALSE(HasName(names, "Files"));
  EXPECT_FALSE(HasName(names, "Files 1 "));
  EXPECT_FALSE(HasName(names, "files 1"));
}

TEST(NameSet, EmptyNameIsAName) {
  NameSet names;
  EXPECT_FALSE(HasName(names, ""));
  AddName(names, "");
  EXPECT_TRUE(HasName(names, ""));
  EXPECT_FALSE(HasName(names, " "));
}

}  // namespace
