// The file-area file in a sysop's real setting: a cron job beside a manual
// run, a kill in the middle, a pipe into head, the target named as stdout or
// as a FIFO. Every area lands exactly once, only whole blocks do, and every
// block a mark told of is in the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "e2e.h"

namespace {

using Clock = std::chrono::steady_clock;

struct StopCase {
  const char* name;
  int sig;
  int status;  // what the caller sees
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

const StopCase kStops[] = {
    {"KeyboardBreak", SIGINT, 255},
    {"Terminate", SIGTERM, 128 + SIGTERM},
    {"HangUp", SIGHUP, 128 + SIGHUP},
};

class Stop : public testing::TestWithParam<StopCase> {};

// A request to stop in the middle of a run: only whole blocks are in the file,
// every one a mark told of among them, and the run ends as that request says.
// The list is a FIFO that holds the run waiting for more until the request;
// under wine FIFOs do not block like that, so the Windows build gets a regular
// list long enough to be still at work when the request comes.
TEST_P(Stop, MidConversionKeepsEveryReportedBlock) {
  const StopCase& c = GetParam();
  const bool fifo = !TestingWindowsBuild();
  if (!fifo && c.sig != SIGINT) {
    GTEST_SKIP() << "wine ends at a Unix signal other than SIGINT without "
                    "telling the program";
  }
  signal(SIGPIPE, SIG_IGN);
  // More marks than the console holds before it writes them out.
  const int kAreas = fifo ? 70000 : 400000;
  std::string source = Areas(kAreas);
  Reference ref = Convert(source, "; kept\r\n", "-T");
  ScratchDir dir;
  WriteBytes(dir / "tgt", "; kept\r\n");
  std::unique_ptr<HeldList> list;
  if (fifo) {
    list = std::make_unique<HeldList>(dir / "src", source);
  } else {
    WriteBytes(dir / "src", source);
  }
  ScratchDir capture;
  pid_t pid =
      Start(dir.path(), {"src", "tgt", "-T"}, RunOptions(), capture.path());
  ASSERT_TRUE(WaitForBytes(capture / "stdout", std::string(kTitle).size()));
  kill(pid, c.sig);
  RunResult r = Wait(pid, capture.path());
  list.reset();
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, "");
  int marks = Marks(r.out, '\xB1');
  EXPECT_GT(marks, 0) << "the request came before any mark";
  int whole = WholeBlocks(ReadBytes(dir / "tgt").value_or(""), ref);
  EXPECT_NE(whole, -1) << "the file does not end on a whole block";
  EXPECT_GE(whole, marks);
  if (fifo) {
    EXPECT_LT(whole, kAreas) << "the run was not held";
  }
}

// A request that comes while a batch of blocks is being written waits for the
// batch: the target is a FIFO that nobody reads until the run is blocked in
// its write, with the pipe full. Unheld, the request would leave part of a
// block in the pipe.
TEST_P(Stop, DuringAWriteLetsTheBatchEnd) {
  const StopCase& c = GetParam();
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "wine's FIFOs do not hold a writer";
  }
  ScratchDir dir;
  WriteBytes(dir / "src", Areas(3000));
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0666), 0);
  // Opened before the run, and made much smaller than a batch of blocks, so
  // the run's first write surely blocks in the middle.
  const size_t kPipe = 4096;
  int fd = open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fcntl(fd, F_SETPIPE_SZ, static_cast<int>(kPipe)),
            static_cast<int>(kPipe));
  ASSERT_EQ(fcntl(fd, F_SETFL, 0), 0);
  ScratchDir capture;
  pid_t pid =
      Start(dir.path(), {"src", "pipe", "-T"}, RunOptions(), capture.path());
  auto deadline = Clock::now() + std::chrono::seconds(60);
  for (int queued = 0;
       queued < static_cast<int>(kPipe) && Clock::now() < deadline;) {
    ASSERT_EQ(ioctl(fd, FIONREAD, &queued), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(pid, c.sig);
  std::string piped;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
    piped.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  RunResult r = Wait(pid, capture.path());
  EXPECT_EQ(r.status, c.status);
  const std::string end = BlockEnd("-T");
  ASSERT_GT(piped.size(), kPipe);
  EXPECT_EQ(piped.compare(piped.size() - end.size(), end.size(), end), 0)
      << "the pipe got part of a block";
}

INSTANTIATE_TEST_SUITE_P(Requests, Stop, testing::ValuesIn(kStops), RowName());

// `ovx2bbs ... | head -c 10`: the pipe closes under the run, which fails as
// any refused console write does.
TEST(ClosedPipe, OnStdoutFailsAndKeepsWholeBlocks) {
  std::string source = Areas(140000);
  Reference ref = Convert(source, "", "-M");
  ScratchDir dir;
  WriteBytes(dir / "src", source);
  ASSERT_EQ(mkfifo((dir / "out").c_str(), 0666), 0);
  RunOptions options;
  options.stdout_path = dir / "out";
  ScratchDir capture;
  pid_t pid = Start(dir.path(), {"src", "tgt", "-M"}, options, capture.path());
  int fd = open((dir / "out").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  char head[10];
  size_t got = 0;
  while (got < sizeof head) {
    ssize_t n = read(fd, head + got, sizeof head - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  RunResult r = Wait(pid, capture.path());
  EXPECT_EQ(std::string(head, got), std::string(kTitle).substr(0, 10));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ovx2bbs: cannot write console: standard output: " +
                       Reason(Why::kBrokenPipe) + "\n");
  int whole = WholeBlocks(ReadBytes(dir / "tgt").value_or(""), ref);
  EXPECT_GE(whole, 1) << "the file does not end on a whole block";
}

// On a terminal each mark shows as soon as its area is in the file, not at the
// end of the list: a sysop watching a slow list sees it move. (The list's first
// bytes tell its charset: code page 866, as no UTF-8 text begins with 0xAF.)
TEST(Terminal, MarkShownBeforeTheListEnds) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "wine's FIFOs do not hold a writer";
  }
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "src").c_str(), 0666), 0);
  int master = -1;
  int slave = -1;
  struct termios raw;
  cfmakeraw(&raw);
  ASSERT_EQ(openpty(&master, &slave, nullptr, &raw, nullptr), 0);
  RunOptions options;
  options.stdout_path = ttyname(slave);
  ScratchDir capture;
  pid_t pid = Start(dir.path(), {"src", "tgt", "-T"}, options, capture.path());
  close(slave);
  int list = open((dir / "src").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(list, 0);
  // The first area is whole once the next one begins.
  const std::string first =
      "; \xAF\xE0\xAE\r\nAREA a c:\\a\\\r\nAREA b c:\\b\\\r\n";
  ASSERT_EQ(write(list, first.data(), first.size()),
            static_cast<ssize_t>(first.size()));
  std::string shown;
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (shown.size() <= std::string(kTitle).size() &&
         Clock::now() < deadline) {
    struct pollfd ready = {master, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buf[256];
    ssize_t got = read(master, buf, sizeof buf);
    if (got <= 0) break;
    shown.append(buf, static_cast<size_t>(got));
  }
  close(list);
  EXPECT_GT(shown.size(), std::string(kTitle).size())
      << "no mark while the list was still open: " << Visible(shown);
  RunResult r = Wait(pid, capture.path());
  close(master);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir / "tgt"),
            Tornado("A", "C:\\A\\") + Tornado("B", "C:\\B\\"));
}

// Converts a list fed through a FIFO a piece at a time, with a pause after
// each, into a new Tornado file; what the file then holds.
std::string ConvertPieces(const std::vector<std::string>& pieces) {
  ScratchDir dir;
  EXPECT_EQ(mkfifo((dir / "src").c_str(), 0666), 0);
  ScratchDir capture;
  pid_t pid =
      Start(dir.path(), {"src", "tgt", "-T"}, RunOptions(), capture.path());
  int list = open((dir / "src").c_str(), O_WRONLY | O_CLOEXEC);
  EXPECT_GE(list, 0);
  for (const std::string& piece : pieces) {
    EXPECT_EQ(write(list, piece.data(), piece.size()),
              static_cast<ssize_t>(piece.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  close(list);
  RunResult r = Wait(pid, capture.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return ReadBytes(dir / "tgt").value_or("");
}

// The charset is told by the list's whole first window, however a pipe hands
// it over: a UTF-8 list whose first piece is ASCII only is still UTF-8, and its
// tag folds as UTF-8 ("рыба" to "РЫБА").
TEST(PipedList, CharsetToldByTheWholeFirstWindow) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "wine's FIFOs do not hold a writer";
  }
  EXPECT_EQ(
      Visible(ConvertPieces({"; pieces\r\nAREA ",
                             "\xD1\x80\xD1\x8B\xD0\xB1\xD0\xB0 c:\\f\\\r\n"})),
      Visible(Tornado("\xD0\xA0\xD0\xAB\xD0\x91\xD0\x90", "C:\\F\\")));
}

// A no-break space separates words however a pipe hands its two bytes over:
// its first byte at the end of what one read got, or all that a read got.
TEST(PipedList, NoBreakSpaceSplitAcrossReads) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "wine's FIFOs do not hold a writer";
  }
  const std::vector<std::string> splits[] = {
      {"\xEF\xBB\xBF"
       "AREA n c:\\n\\ DESC Foo\xC2",
       "\xA0"
       "Bar\r\n"},
      {"\xEF\xBB\xBF"
       "AREA n c:\\n\\ DESC Foo",
       "\xC2",
       "\xA0"
       "Bar\r\n"},
  };
  for (const std::vector<std::string>& pieces : splits) {
    SCOPED_TRACE(pieces.size());
    EXPECT_EQ(Visible(ConvertPieces(pieces)),
              Visible(Tornado("Foo Bar", "C:\\N\\")));
  }
}

// The console and the blocks would be written into one file at two offsets,
// and the warnings would land between the blocks: refused before anything is
// written to either (">>" keeps what the file held). A failure line that must
// not go into the file goes to the other standard handle.
TEST(TargetIsStdout, RefusedUntouched) {
  // Under wine the standard handles do not tell which file they are.
  if (TestingWindowsBuild())
    GTEST_SKIP() << "wine's standard handles do not tell their file";
  const std::string kept = Tornado("Kept", "C:\\K\\");
  struct {
    const char* name;
    std::string target;
    bool stdout_there, stderr_there;
    std::string out, err;
  } rows[] = {
      {"SameName", "t.bbs", true, false, "",
       "ovx2bbs: target file is the standard output: t.bbs\n"},
      {"DevStdout", "/dev/stdout", true, false, "",
       "ovx2bbs: target file is the standard output: /dev/stdout\n"},
      {"Stderr", "t.bbs", false, true,
       kTitle +
           std::string("ovx2bbs: target file is the standard error: t.bbs\n"),
       ""},
      {"DevStderr", "/dev/stderr", false, true,
       kTitle +
           std::string(
               "ovx2bbs: target file is the standard error: /dev/stderr\n"),
       ""},
      {"Both", "t.bbs", true, true, "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    WriteBytes(dir / "src", Areas(3));
    WriteBytes(dir / "t.bbs", kept);
    RunOptions options;
    options.outputs_append = true;
    if (row.stdout_there) options.stdout_path = dir / "t.bbs";
    if (row.stderr_there) options.stderr_path = dir / "t.bbs";
    RunResult r = RunProgram(dir.path(), {"src", row.target, "-T"}, options);
    EXPECT_EQ(r.status, 1);
    if (!row.stdout_there) {
      EXPECT_EQ(Visible(r.out), Visible(row.out));
    }
    if (!row.stderr_there) {
      EXPECT_EQ(r.err, row.err);
    }
    EXPECT_EQ(Visible(ReadBytes(dir / "t.bbs").value_or("")), Visible(kept));
  }
}

// On a file system without locks nothing keeps a second run out: the run says
// so once, and goes on.
TEST(Lock, NoLocksAreTold) {
  if (TestingWindowsBuild() || HasRunner()) {
    GTEST_SKIP() << "the file system without locks is a library loaded before "
                    "the C library, which only a Linux program run directly "
                    "takes";
  }
#ifdef OVX2BBS_SANITIZED
  GTEST_SKIP() << "AddressSanitizer's runtime must be the first library loaded";
#endif
  ScratchDir dir;
  WriteBytes(dir / "src", Areas(2));
  RunOptions options;
  options.env = {std::string("LD_PRELOAD=") + OVX2BBS_NOLOCK_SHIM};
  RunResult r = RunProgram(dir.path(), {"src", "tgt", "-T"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "ovx2bbs: warning: tgt: this file system cannot lock it; a second "
            "run at the same time could mix its blocks with this one's\n");
  EXPECT_EQ(Visible(r.out), Visible(Console("++")));
}

// A FIFO is written to, never read: the run waits for its reader, and every
// block gets through, well beyond what a pipe holds at once.
TEST(FifoTarget, EveryBlockReachesTheReader) {
  const int kAreas = 3000;
  std::string source = Areas(kAreas) + Areas(1);  // the first area again
  std::string expected;
  for (int i = 0; i < kAreas; ++i) {
    std::string n = std::to_string(i);
    expected += Maximus(i + 1, "Files number " + n, "C:\\FILES\\" + n + "\\",
                        NewFileEol());
  }
  ScratchDir dir;
  WriteBytes(dir / "src", source);
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0666), 0);
  std::string piped;
  std::thread reader([&] {
    int fd = open((dir / "pipe").c_str(), O_RDONLY | O_CLOEXEC);
    char buf[65536];
    for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;) {
      piped.append(buf, static_cast<size_t>(n));
    }
    if (fd >= 0) close(fd);
  });
  RunResult r = RunProgram(dir.path(), {"src", "pipe", "-M"});
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Visible(r.out), Visible(Console(std::string(kAreas, '+') + ".")));
  EXPECT_EQ(piped.size(), expected.size());
  EXPECT_TRUE(piped == expected) << "the blocks differ";
}

// Each area of both lists in the file exactly once, in whole blocks.
void ExpectEachAreaOnce(const std::string& target, int areas, const char* sw) {
  std::string key = sw[1] == 'T' ? "Name           \"Files number "
                                 : "   Desc         Files number ";
  std::multiset<std::string> names;
  for (size_t at = target.find(key); at != std::string::npos;
       at = target.find(key, at + 1)) {
    size_t end = target.find_first_of("\"\r\n", at + key.size());
    names.insert(target.substr(at + key.size(), end - at - key.size()));
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(areas));
  for (int i = 0; i < areas; ++i) {
    EXPECT_EQ(names.count(std::to_string(i)), 1u) << "area " << i;
  }
  std::string end = BlockEnd(sw);
  EXPECT_EQ(target.compare(target.size() - end.size(), end.size(), end), 0);
  // And no Maximus number twice.
  std::set<std::string> numbers;
  const std::string opens = "FileArea ";
  for (size_t at = target.find(opens); at != std::string::npos;
       at = target.find(opens, at + 1)) {
    size_t digits = at + opens.size();
    std::string number =
        target.substr(digits, target.find_first_of("\r\n", digits) - digits);
    EXPECT_TRUE(numbers.insert(number).second) << "number " << number;
  }
}

struct TwoRunsCase {
  const char* name;
  const char* sw;
  int first_from, second_from;  // where each list's areas start
};

void PrintTo(const TwoRunsCase& c, std::ostream* os) { *os << c.name; }

const TwoRunsCase kTwoRuns[] = {
    {"TornadoDistinct", "-T", 0, 20000},
    {"TornadoOverlapping", "-T", 0, 10000},
    {"MaximusDistinct", "-M", 0, 20000},
    {"MaximusOverlapping", "-M", 0, 10000},
};

class TwoRuns : public testing::TestWithParam<TwoRunsCase> {};

// Two runs at once on one file: the second waits for the first, says so, and
// then reads what the first left. The first run's list is held open, so the
// second surely comes while the first holds the file; wine's FIFOs do not
// hold a run, so there both start at once with regular lists.
TEST_P(TwoRuns, AddEachAreaOnce) {
  const TwoRunsCase& c = GetParam();
  const int kAreas = 20000;
  const bool fifo = !TestingWindowsBuild();
  ScratchDir dir;
  std::string first = Areas(kAreas, c.first_from);
  std::unique_ptr<HeldList> list;
  if (fifo) {
    // The second half comes only once the second run is waiting, so a second
    // run that did not wait would miss it and add those areas again.
    list = std::make_unique<HeldList>(
        dir / "a.ini", Areas(kAreas / 2, c.first_from),
        Areas(kAreas / 2, c.first_from + kAreas / 2));
  } else {
    WriteBytes(dir / "a.ini", first);
  }
  WriteBytes(dir / "b.ini", Areas(kAreas, c.second_from));
  ScratchDir capture_a, capture_b;
  pid_t a = Start(dir.path(), {"a.ini", "t.bbs", c.sw}, RunOptions(),
                  capture_a.path());
  // The first run holds the file once its first batch of blocks is in it.
  if (fifo) {
    ASSERT_TRUE(WaitForBytes(dir / "t.bbs", 0));
  }
  pid_t b = Start(dir.path(), {"b.ini", "t.bbs", c.sw}, RunOptions(),
                  capture_b.path());
  const std::string waiting =
      "ovx2bbs: waiting for another run to finish with t.bbs\n";
  if (fifo) {
    ASSERT_TRUE(WaitForBytes(capture_b / "stderr", 0));
    // Time for a second run that went on regardless to do its work.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    list->End();
  }
  RunResult ra = Wait(a, capture_a.path());
  RunResult rb = Wait(b, capture_b.path());
  list.reset();
  EXPECT_EQ(ra.status, 0) << ra.err;
  EXPECT_EQ(rb.status, 0) << rb.err;
  if (fifo) {
    EXPECT_EQ(ra.err, "");
    EXPECT_EQ(rb.err, waiting);
  } else {
    EXPECT_TRUE(ra.err + rb.err == "" || ra.err + rb.err == waiting)
        << ra.err << rb.err;
  }
  int all = std::max(c.first_from, c.second_from) + kAreas;
  ExpectEachAreaOnce(ReadBytes(dir / "t.bbs").value_or(""), all, c.sw);
  int added_a = Marks(ra.out, '\xB1');
  int added_b = Marks(rb.out, '\xB1');
  EXPECT_EQ(added_a + added_b, all);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoRuns, testing::ValuesIn(kTwoRuns),
                         RowName());

// Whoever holds the file's lock, the run waits for it, and a break still ends
// a waiting run.
TEST(Lock, WaitingRunEndsOnBreak) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "the test holds the lock with flock, which wine's file "
                    "locks do not see";
  }
  ScratchDir dir;
  WriteBytes(dir / "src", Areas(2));
  WriteBytes(dir / "t.bbs", "; kept\r\n");
  int fd = open((dir / "t.bbs").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  ScratchDir capture;
  pid_t pid =
      Start(dir.path(), {"src", "t.bbs", "-T"}, RunOptions(), capture.path());
  ASSERT_TRUE(WaitForBytes(capture / "stderr", 0));
  kill(pid, SIGINT);
  RunResult r = Wait(pid, capture.path());
  close(fd);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "ovx2bbs: waiting for another run to finish with t.bbs\n");
  EXPECT_EQ(ReadBytes(dir / "t.bbs"), "; kept\r\n");
}

// A device is not locked: a run into /dev/null never waits for whoever holds
// a lock on it.
TEST(Lock, DeviceIsNotLocked) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "the test holds the lock with flock, which wine's file "
                    "locks do not see";
  }
  ScratchDir dir;
  WriteBytes(dir / "src", Areas(2));
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  RunOptions options;
  options.time_limit_s = 10;
  RunResult r = RunProgram(dir.path(), {"src", "/dev/null", "-T"}, options);
  close(fd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Visible(r.out), Visible(Console("++")));
}

}  // namespace
