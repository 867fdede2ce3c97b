// The run's frame, end to end on the built program: command line, target
// preparation, failures and their report, the keyboard break.
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "e2e.h"

namespace {

const std::string kUsage = UsageText();
const std::string kInvalid = std::string(kTitle) + "Invalid switch!\r\n";
const std::string kNone = std::string(kTitle) + "\r\nTotal 0 new area(s)\r\n";
const std::optional<std::string> kAbsent = std::nullopt;

// 200 bytes of text with a 0x1A at the given offset.
std::string MarkAt(size_t at) {
  std::string s = ";" + std::string(199, 'x');  // a remark
  s[at] = '\x1A';
  return s;
}

const E2eCase kFrameCases[] = {
    {"NoArguments", {}, {{"tgt", kAbsent}}, kUsage, "", 2, {}},
    {"TwoArguments",
     {"src", "tgt"},
     {{"src", ""}},
     kUsage,
     "ovx2bbs: 3 arguments needed (areas list, file-area file, switch), not "
     "2\n",
     2,
     {{"tgt", kAbsent}}},
    {"FourArguments",
     {"src", "tgt", "-T", "x"},
     {{"src", ""}, {"tgt", "kept"}},
     kUsage,
     "ovx2bbs: too many arguments: x\n",
     2,
     {}},
    {"UnknownLetter",
     {"src", "tgt", "-X"},
     {{"src", ""}},
     kInvalid,
     "ovx2bbs: invalid switch: -X\n",
     2,
     {{"tgt", kAbsent}}},
    {"SwitchWithMoreLetters",
     {"src", "tgt", "-Tx"},
     {{"src", ""}},
     kInvalid,
     "ovx2bbs: invalid switch: -Tx\n",
     2,
     {{"tgt", kAbsent}}},
    // A DOS switch, as "/?" asks for help; "/" and one letter only.
    {"SlashSwitch",
     {"src", "tgt", "/T"},
     {{"src", ""}},
     kNone,
     "",
     0,
     {{"tgt", ""}}},
    {"SlashSwitchWithMoreLetters",
     {"src", "tgt", "/Mx"},
     {{"src", ""}},
     kInvalid,
     "ovx2bbs: invalid switch: /Mx\n",
     2,
     {{"tgt", kAbsent}}},
    {"SwitchWithoutMinus",
     {"src", "tgt", "T"},
     {{"src", ""}},
     kInvalid,
     "ovx2bbs: invalid switch: T\n",
     2,
     {{"tgt", kAbsent}}},
    {"EmptySwitch",
     {"src", "tgt", ""},
     {{"src", ""}},
     kInvalid,
     "ovx2bbs: invalid switch: \n",
     2,
     {{"tgt", kAbsent}}},
    {"TornadoCreatesTarget",
     {"src", "tgt", "-T"},
     {{"src", ""}},
     kNone,
     "",
     0,
     {{"tgt", ""}}},
    {"LowerTornadoCreatesTarget",
     {"src", "tgt", "-t"},
     {{"src", ""}},
     kNone,
     "",
     0,
     {{"tgt", ""}}},
    {"MaximusCreatesTarget",
     {"src", "tgt", "-M"},
     {{"src", ""}},
     kNone,
     "",
     0,
     {{"tgt", ""}}},
    {"LowerMaximusCreatesTarget",
     {"src", "tgt", "-m"},
     {{"src", ""}},
     kNone,
     "",
     0,
     {{"tgt", ""}}},
    {"ExistingTargetKept",
     {"src", "tgt", "-M"},
     {{"src", "; no areas here\r\n"},
      {"tgt", "FileArea 1\r\nEnd FileArea\r\n"}},
     kNone,
     "",
     0,
     {}},
    // Only the first block appended cuts the file at a mark in its tail: a run
    // that appends nothing, or fails before it would, leaves it as it was.
    {"NothingAppendedKeepsMarkAndTail",
     {"src", "tgt", "-T"},
     {{"src", ""}, {"tgt", "[FileArea]\r\n\x1A\x1A trailing junk"}},
     kNone,
     "",
     0,
     {}},
    {"MissingSourceKeepsMarkAndTail",
     {"missing.ini", "tgt", "-T"},
     {{"tgt", MarkAt(72)}},
     kTitle,
     "ovx2bbs: cannot open source file: missing.ini: " +
         Reason(Why::kNoSuchFile) + "\n",
     1,
     {}},
    {"MarkBeforeTailRefused",
     {"src", "tgt", "-T"},
     {{"src", ""}, {"tgt", MarkAt(71)}},
     kTitle,
     "ovx2bbs: target file has an end-of-file mark before its end: tgt: the "
     "0x1A at offset 71 hides the 128 bytes after it (remove that byte with "
     "an editor, or cut the file there if they are not wanted)\n",
     1,
     {}},
    {"MissingSourceLeavesNewTarget",
     {"missing.ini", "tgt", "-T"},
     {},
     kTitle,
     "ovx2bbs: cannot open source file: missing.ini: " +
         Reason(Why::kNoSuchFile) + "\n",
     1,
     {{"tgt", ""}}},
    {"MissingDirectoryInTargetName",
     {"src", "no/such/tgt", "-M"},
     {{"src", ""}},
     kTitle,
     "ovx2bbs: cannot open target file: no/such/tgt: " +
         Reason(Why::kNoSuchPath) + "\n",
     1,
     {}},
};

class Frame : public testing::TestWithParam<E2eCase> {};

TEST_P(Frame, RunsAsExpected) { CheckCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, Frame, testing::ValuesIn(kFrameCases),
                         RowName());

// A failed write to stdout must not pass for a successful run.
TEST(FrameFailures, FullStdoutIsReported) {
  ScratchDir dir;
  WriteBytes(dir / "src", "");
  RunOptions options;
  options.stdout_path = "/dev/full";
  RunResult r = RunProgram(dir.path(), {"src", "tgt", "-T"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ovx2bbs: cannot write console: standard output: " +
                       Reason(Why::kNoSpace) + "\n");
  EXPECT_EQ(ReadBytes(dir / "tgt"), "");
}

// A source that never delivers keeps the run waiting; Ctrl-C must end it at
// once.
TEST(FrameFailures, KeyboardBreakEndsRunWith255) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "under wine a FIFO that no one writes to reads as ended at "
                    "once; KeyboardBreak.MidConversion covers this build";
  }
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "src").c_str(), 0666), 0);
  ScratchDir capture;
  pid_t pid =
      Start(dir.path(), {"src", "tgt", "-M"}, RunOptions(), capture.path());
  // The target is made before the source is opened, so it shows the run is
  // waiting.
  for (int i = 0; i < 500 && !ReadBytes(dir / "tgt"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(pid, SIGINT);
  RunResult r = Wait(pid, capture.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytes(dir / "tgt"), "");
}

// A run started with Ctrl-C ignored, as a shell starts a background job, keeps
// ignoring it.
TEST(FrameFailures, IgnoredKeyboardBreakStaysIgnored) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "under wine a FIFO that no one writes to reads as ended";
  }
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "src").c_str(), 0666), 0);
  ScratchDir capture;
  RunOptions options;
  options.break_ignored = true;
  pid_t pid = Start(dir.path(), {"src", "tgt", "-T"}, options, capture.path());
  for (int i = 0; i < 500 && !ReadBytes(dir / "tgt"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Never waiting on the open: a run that ended leaves no reader, and the
  // open keeps failing.
  int list = -1;
  for (int i = 0; i < 2000 && list < 0; ++i) {
    list = open((dir / "src").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (list < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(list, 0) << "the run did not wait for its list";
  const std::string area = "AREA a c:\\a\\\r\n";
  ASSERT_EQ(write(list, area.data(), area.size()),
            static_cast<ssize_t>(area.size()));
  close(list);
  RunResult r = Wait(pid, capture.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir / "tgt"), Tornado("A", "C:\\A\\"));
}

// The same waiting run left alone: the harness must end it at its time limit
// and fail the test, naming the run, rather than wait for CTest's.
TEST(FrameFailures, HangingRunIsKilledAtItsTimeLimit) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "under wine a FIFO that no one writes to reads as ended";
  }
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "src").c_str(), 0666), 0);
  RunOptions options;
  options.time_limit_s = 1;
  RunResult r;
  EXPECT_NONFATAL_FAILURE(
      r = RunProgram(dir.path(), {"src", "tgt", "-M"}, options),
      "ovx2bbs src tgt -M");
  EXPECT_EQ(r.status, 128 + SIGKILL);
}

}  // namespace
