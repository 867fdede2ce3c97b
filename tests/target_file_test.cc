// The text layer's files on real files in a scratch directory: what the
// file-area file's first append cuts, the byte a block follows, and how far a
// file's data runs.
#include "text/target_file.h"

#include <gtest/gtest.h>

#include "e2e.h"
#include "text/input_file.h"
#include "text/words.h"

namespace {

class TargetFileTest : public testing::Test {
 protected:
  ScratchDir dir_;
};

// The first append cuts only at a mark among the last 128 bytes, the first of
// them; a file that gets nothing appended keeps its mark and all after it.
TEST_F(TargetFileTest, AppendCutsAtFirstMarkInTail) {
  std::string filler(200, 'x');
  struct {
    const char* name;
    std::string before, after;
  } rows[] = {
      {"NoMark", "abc", "abcNEW"},
      {"Empty", "", "NEW"},
      {"MarkAtEnd", "abc\x1A", "abcNEW"},
      {"FirstOfTwoMarks",
       "ab\x1A"
       "c\x1A",
       "abNEW"},
      {"MarkOnlyByte", "\x1A", "NEW"},
      {"MarkFirstOfTail", filler.substr(0, 72) + "\x1A" + filler.substr(0, 127),
       filler.substr(0, 72) + "NEW"},
      {"MarkBeforeTailKept",
       filler.substr(0, 71) + "\x1A" + filler.substr(0, 128),
       filler.substr(0, 71) + "\x1A" + filler.substr(0, 128) + "NEW"},
      {"EarlyMarkKeptLateMarkCut",
       "a\x1A" + filler.substr(0, 150) +
           "\x1A"
           "zz",
       "a\x1A" + filler.substr(0, 150) + "NEW"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::string name = dir_ / "append";
    WriteBytes(name, r.before);
    {
      TargetFile untouched;
      ASSERT_TRUE(untouched.Open(name, false).ok());
      EXPECT_TRUE(untouched.Close().ok());
    }
    EXPECT_EQ(Visible(*ReadBytes(name)), Visible(r.before));
    TargetFile f;
    ASSERT_TRUE(f.Open(name, false).ok());
    f.Append("NEW");
    f.EndBlock();
    size_t landed = 0;
    Status s = f.FlushBlocks(&landed);
    EXPECT_TRUE(s.ok()) << s.Line();
    EXPECT_EQ(landed, 1u);
    EXPECT_TRUE(f.Close().ok());
    EXPECT_EQ(Visible(*ReadBytes(name)), Visible(r.after));
    EXPECT_FALSE(ReadBytes(name + ".ovx2bbs-undo")) << "the record stayed";
  }
}

// A file that is not closed (a run that died) keeps its undo record, and the
// next one's repair takes back the blocks appended, whole, and nothing before
// them; closed, a file leaves no record.
TEST_F(TargetFileTest, NotClosedKeepsTheRecordForTheNextRun) {
  std::string name = dir_ / "undo";
  WriteBytes(name, "kept\r\n");
  {
    TargetFile died;
    ASSERT_TRUE(died.Open(name, false).ok());
    died.Append("block one\r\n");
    died.EndBlock();
    died.Append("block two\r\n");
    died.EndBlock();
    size_t landed = 0;
    ASSERT_TRUE(died.FlushBlocks(&landed).ok());
  }
  EXPECT_EQ(ReadBytes(name), "kept\r\nblock one\r\nblock two\r\n");
  ASSERT_TRUE(ReadBytes(name + ".ovx2bbs-undo"));
  TargetFile next;
  ASSERT_TRUE(next.Open(name, false).ok());
  TargetFile::Repaired repaired;
  Status s = next.Repair(&repaired);
  ASSERT_TRUE(s.ok()) << s.Line();
  EXPECT_EQ(repaired.cut_bytes, 22);
  EXPECT_EQ(repaired.whole_blocks, 2);
  EXPECT_FALSE(repaired.part_block);
  EXPECT_EQ(ReadBytes(name), "kept\r\n");
  EXPECT_FALSE(ReadBytes(name + ".ovx2bbs-undo"));
  EXPECT_TRUE(next.Close().ok());
}

// The byte the new text follows, as the targets need it to start a block on a
// new line.
TEST_F(TargetFileTest, LastByteIsTheOneTheAppendFollows) {
  struct {
    std::string before;
    int last;
  } rows[] = {{"", -1},
              {"ab", 'b'},
              {"ab\r\n\x1A", '\n'},
              {"\x1A", -1},
              // The cut falls on the first byte of the tail.
              {std::string(300, 'q') + "\x1A" + std::string(127, 'z'), 'q'},
              {std::string(300, 'q') + "\x1A", 'q'}};
  for (const auto& r : rows) {
    std::string name = dir_ / "last";
    WriteBytes(name, r.before);
    TargetFile f;
    ASSERT_TRUE(f.Open(name, false).ok());
    ASSERT_TRUE(f.ReadTail().ok());
    EXPECT_EQ(f.LastByte(), r.last) << Visible(r.before);
    f.Append("x;");
    EXPECT_EQ(f.LastByte(), ';');
    f.EndBlock();
    size_t landed = 0;
    EXPECT_TRUE(f.FlushBlocks(&landed).ok());
    EXPECT_EQ(f.LastByte(), ';');
  }
  TargetFile device;
  ASSERT_TRUE(device.Open("/dev/null", false).ok());
  EXPECT_EQ(device.LastByte(), -1);
}

TEST_F(TargetFileTest, BytesAfterData) {
  struct {
    std::string bytes;
    int64_t after;
  } rows[] = {
      {"", 0},
      {"abc", 0},
      {"abc\x1A", 1},
      {std::string(10, 'a') + "\x1A" + std::string(128, 'b'), 129},
      // Across read windows, with a second mark that must not count.
      {std::string(70000, 'a') + "\x1A" + std::string(70000, 'b') + "\x1A",
       70002},
  };
  for (const auto& r : rows) {
    WriteBytes(dir_ / "read", r.bytes);
    InputFile f;
    ASSERT_TRUE(f.Open(dir_ / "read", "source file").ok());
    int64_t after = -1;
    EXPECT_TRUE(f.BytesAfterData(&after).ok());
    EXPECT_EQ(after, r.after) << r.bytes.size();
  }
}

TEST_F(TargetFileTest, SkipLine) {
  struct {
    const char* name;
    std::string bytes;
    std::string next;  // the word read after one skip, "^" when it opens a line
  } rows[] = {
      {"CrLf", "abc\r\nd", "^d"},
      {"LoneCr", "abc\rd", "^d"},
      {"LoneLf", "abc\nd", "^d"},
      {"OnlyTheFirstLine", "abc\r\nd e\r\nf", "^d"},
      {"StopsBeforeMark", "abc\x1A\r\nd", ""},
      {"EndOfData", "abc", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    WriteBytes(dir_ / "read", r.bytes);
    InputFile f;
    ASSERT_TRUE(f.Open(dir_ / "read", "source file").ok());
    WordReader reader(f);
    reader.SkipLine();
    std::string word(reader.Next());
    EXPECT_EQ((reader.BeganLine() && !word.empty() ? "^" : "") + word, r.next);
  }
}

TEST_F(TargetFileTest, MarkEndsDataForAtEnd) {
  WriteBytes(dir_ / "read",
             "a\x1A"
             "b");
  InputFile f;
  ASSERT_TRUE(f.Open(dir_ / "read", "source file").ok());
  WordReader reader(f);
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.Next(), "a");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_TRUE(reader.status().ok());
}

// A write the host refuses is told, with the file's name and the host's
// reason, and nothing of the batch stays.
TEST_F(TargetFileTest, RefusedWriteIsTold) {
  TargetFile f;
  ASSERT_TRUE(f.Open("/dev/full", false).ok());
  f.Append("block");
  f.EndBlock();
  size_t landed = 7;
  Status s = f.FlushBlocks(&landed);
  EXPECT_EQ(landed, 0u);
  EXPECT_EQ(s.Line(),
            "cannot write target file: /dev/full: No space left on device");
}

}  // namespace
