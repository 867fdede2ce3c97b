// Text files on real files in a scratch directory.
#include "text/textfile.h"

#include <gtest/gtest.h>

#include "e2e.h"
#include "text/words.h"

namespace {

class TextFileTest : public testing::Test {
 protected:
  void SetUp() override { ResetIoError(); }
  void TearDown() override { ResetIoError(); }

  // Writes the bytes to a file of the scratch directory and opens it for
  // reading.
  TextFile* Read(const std::string& bytes) {
    WriteBytes(dir_ / "read", bytes);
    return OpenRead(dir_ / "read", "source file");
  }

  ScratchDir dir_;
};

// The first append cuts only at a mark among the last 128 bytes, the first of
// them; a file that gets nothing appended keeps its mark and all after it.
TEST_F(TextFileTest, AppendCutsAtFirstMarkInTail) {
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
    TextFile* untouched = OpenTarget(name, "target file", false);
    CloseFile(untouched);
    EXPECT_EQ(Visible(*ReadBytes(name)), Visible(r.before));
    TextFile* f = OpenTarget(name, "target file", false);
    WriteText(f, "NEW");
    EndBlock(f);
    EXPECT_EQ(FlushBlocks(f), 1u);
    CloseFile(f);
    EXPECT_FALSE(IoFailed()) << IoError().what << ": " << IoError().reason;
    EXPECT_EQ(Visible(*ReadBytes(name)), Visible(r.after));
  }
}

// The byte the new text follows, as the targets need it to start a block on a
// new line.
TEST_F(TextFileTest, LastByteIsTheOneTheAppendFollows) {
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
    TextFile* f = OpenTarget(name, "target file", false);
    EXPECT_EQ(LastByte(f), r.last) << Visible(r.before);
    WriteText(f, "x;");
    EXPECT_EQ(LastByte(f), ';');
    EndBlock(f);
    FlushBlocks(f);
    EXPECT_EQ(LastByte(f), ';');
    CloseFile(f);
  }
  TextFile* device = OpenTarget("/dev/null", "target file", false);
  EXPECT_EQ(LastByte(device), -1);
  CloseFile(device);
  EXPECT_FALSE(IoFailed());
}

TEST_F(TextFileTest, BytesAfterData) {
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
    TextFile* f = Read(r.bytes);
    EXPECT_EQ(BytesAfterData(f), r.after) << r.bytes.size();
    CloseFile(f);
  }
  TextFile* device = OpenRead("/dev/null", "source file");
  EXPECT_EQ(BytesAfterData(device), -1);
  CloseFile(device);
  EXPECT_FALSE(IoFailed());
}

TEST_F(TextFileTest, SkipLine) {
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
    TextFile* f = Read(r.bytes);
    SkipLine(f);
    ShortString word = ReadWord(f);
    EXPECT_EQ((WordBeganLine(f) && !word.empty() ? "^" : "") + word, r.next);
    CloseFile(f);
  }
}

TEST_F(TextFileTest, MarkEndsDataForAtEnd) {
  TextFile* f = Read(
      "a\x1A"
      "b");
  EXPECT_FALSE(AtEnd(f));
  EXPECT_EQ(ReadWord(f), "a");
  EXPECT_TRUE(AtEnd(f));
  CloseFile(f);
  EXPECT_FALSE(IoFailed());
}

// The first failure stays for the whole run: a later good open reads as empty,
// writes are dropped, and the first reason is the one kept.
TEST_F(TextFileTest, FailedStateIsSticky) {
  EXPECT_EQ(OpenRead(dir_ / "missing", "source file"), nullptr);
  ASSERT_TRUE(IoFailed());
  TextFile* good = Read("data");
  EXPECT_TRUE(AtEnd(good));
  EXPECT_EQ(ReadWord(good), "");
  CloseFile(good);
  TextFile* out = OpenTarget(dir_ / "out", "target file", false);
  WriteText(out, "dropped");
  EndLine(out);
  EndBlock(out);
  EXPECT_EQ(FlushBlocks(out), 0u);
  CloseFile(out);
  EXPECT_EQ(ReadBytes(dir_ / "out"), "");
  EXPECT_EQ(IoError().what, "cannot open source file");
  EXPECT_EQ(IoError().file, dir_ / "missing");
  EXPECT_EQ(IoError().reason, "No such file or directory");
}

// The console is written, never read; a FIFO target is not read either.
TEST_F(TextFileTest, ReadingWhatIsNotReadSetsFailedState) {
  TextFile* console = OpenConsole();
  EXPECT_TRUE(AtEnd(console));
  EXPECT_EQ(IoError().what, "cannot read console");
  EXPECT_EQ(IoError().file, "standard output");
  EXPECT_EQ(IoError().reason, "file is not open");
  CloseFile(console);
}

TEST_F(TextFileTest, WriteNumberAndEndLine) {
  TextFile* f = OpenTarget(dir_ / "numbers", "target file", false);
  for (int64_t n : {int64_t{0}, int64_t{7}, int64_t{-1}, int64_t{32767},
                    int64_t{32768}, int64_t{-32769}, INT64_MIN}) {
    WriteNumber(f, n);
    WriteText(f, " ");
  }
  EndLine(f);
  EndBlock(f);
  CloseFile(f);
  EXPECT_EQ(ReadBytes(dir_ / "numbers"),
            "0 7 -1 32767 32768 -32769 -9223372036854775808 \r\n");
}

}  // namespace
