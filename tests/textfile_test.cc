// Text files on real files in a scratch directory.
#include "text/textfile.h"

#include <gtest/gtest.h>

#include "e2e.h"

namespace {

class TextFileTest : public testing::Test {
 protected:
  void SetUp() override { ResetIoError(); }
  void TearDown() override { ResetIoError(); }

  TextFile File(const std::string& name) {
    TextFile f;
    f.name = dir_ / name;
    f.role = "target file";
    return f;
  }

  ScratchDir dir_;
};

// Appending cuts only at a mark among the last 128 bytes, the first of them.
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
    TextFile f = File("append");
    WriteBytes(f.name, r.before);
    OpenAppend(f);
    WriteText(f, "NEW");
    CloseFile(f);
    EXPECT_FALSE(IoFailed());
    EXPECT_EQ(Visible(*ReadBytes(f.name)), Visible(r.after));
  }
}

// The byte the new text follows, as the targets need it to start a block on a
// new line.
TEST_F(TextFileTest, AppendKnowsTheLastByte) {
  struct {
    std::string before;
    int last;
  } rows[] = {{"", -1},
              {"ab", 'b'},
              {"ab\r\n\x1A", '\n'},
              {"\x1A", -1},
              {std::string(300, 'q') + "\x1A", 'q'}};
  for (const auto& r : rows) {
    TextFile f = File("last");
    WriteBytes(f.name, r.before);
    OpenAppend(f);
    EXPECT_EQ(f.last_byte, r.last) << Visible(r.before);
    CloseFile(f);
  }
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
    TextFile f = File("scan");
    WriteBytes(f.name, r.bytes);
    OpenRead(f);
    EXPECT_EQ(BytesAfterData(f), r.after) << r.bytes.size();
    CloseFile(f);
  }
  TextFile device = File("device");
  device.name = "/dev/null";
  OpenRead(device);
  EXPECT_EQ(BytesAfterData(device), -1);
  CloseFile(device);
  EXPECT_FALSE(IoFailed());
}

TEST_F(TextFileTest, SkipLine) {
  struct {
    const char* name;
    std::string bytes;
    int next;  // the byte read after one skip
  } rows[] = {
      {"CrLf", "abc\r\nd", 'd'},  {"LoneCrKeepsNextByte", "abc\rd", 'd'},
      {"CrCr", "abc\r\rd", '\r'}, {"LoneLf", "abc\nd", 'd'},
      {"LfCr", "abc\n\rd", '\r'}, {"StopsBeforeMark", "abc\x1A\r\nd", 0x1A},
      {"EndOfData", "abc", 0x1A},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TextFile f = File("skip");
    WriteBytes(f.name, r.bytes);
    OpenRead(f);
    SkipLine(f);
    EXPECT_EQ(ReadChar(f), r.next);
    CloseFile(f);
  }
}

TEST_F(TextFileTest, MarkEndsDataForAtEnd) {
  TextFile f = File("mark");
  WriteBytes(f.name,
             "a\x1A"
             "b");
  OpenRead(f);
  EXPECT_FALSE(AtEnd(f));
  EXPECT_EQ(ReadChar(f), 'a');
  EXPECT_TRUE(AtEnd(f));
  CloseFile(f);
  EXPECT_FALSE(IoFailed());
}

// The first failure stays for the whole run: a later good open reads as empty,
// writes are dropped, and the first reason is the one kept.
TEST_F(TextFileTest, FailedStateIsSticky) {
  TextFile missing = File("missing");
  missing.role = "source file";
  OpenRead(missing);
  ASSERT_TRUE(IoFailed());
  TextFile good = File("good");
  WriteBytes(good.name, "data");
  OpenRead(good);
  EXPECT_TRUE(AtEnd(good));
  EXPECT_EQ(ReadChar(good), 0x1A);
  CloseFile(good);
  TextFile out = File("out");
  OpenCreate(out);
  WriteText(out, "dropped");
  EndLine(out);
  CloseFile(out);
  EXPECT_EQ(ReadBytes(out.name), "");
  CloseFile(
      out);  // closing twice fails too, but the first failure is the one kept
  EXPECT_EQ(IoError().what, "cannot open source file");
  EXPECT_EQ(IoError().file, missing.name);
  EXPECT_EQ(IoError().reason, "No such file or directory");
}

TEST_F(TextFileTest, MisuseSetsFailedState) {
  TextFile f = File("closed");
  WriteChar(f, 'x');
  EXPECT_EQ(IoError().what, "cannot write target file");
  EXPECT_EQ(IoError().reason, "file is not open");
  ResetIoError();
  CloseFile(f);
  EXPECT_EQ(IoError().what, "cannot close target file");
}

TEST_F(TextFileTest, WriteNumberAndEndLine) {
  TextFile f = File("numbers");
  OpenCreate(f);
  for (int64_t n : {int64_t{0}, int64_t{7}, int64_t{-1}, int64_t{32767},
                    int64_t{32768}, int64_t{-32769}, INT64_MIN}) {
    WriteNumber(f, n);
    WriteChar(f, ' ');
  }
  EndLine(f);
  CloseFile(f);
  EXPECT_EQ(ReadBytes(f.name),
            "0 7 -1 32767 32768 -32769 -9223372036854775808 \r\n");
}

TEST_F(TextFileTest, FileExists) {
  WriteBytes(dir_ / "plain", "");
  EXPECT_TRUE(FileExists(dir_ / "plain"));
  EXPECT_FALSE(FileExists(dir_.path()));
  EXPECT_FALSE(FileExists(dir_ / "none"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(FileExists("/dev/null"));
}

}  // namespace
