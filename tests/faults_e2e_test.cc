// Faults made real on the built program: a full disk, a refusing stdout, a
// keyboard break, missing rights and odd names. Whatever happens, the user's
// files keep every byte they had, appended blocks are whole, and a failure is
// told once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "e2e.h"

namespace {

struct DiskCase {
  const char* name;
  const char* sw;
  std::string prefix;  // what the target holds before
  double blocks;       // where the disk fills up, in blocks after the prefix
  // The undo record, which holds a line for each block of the first batch,
  // fills up the disk first: nothing is cut or appended then.
  bool record_fails = false;
};

void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

// Remarks enough for the undo record of the first batch to fit in the disk
// that the first block fills up.
const std::string kLongPrefix = Lines({std::string(64, ';')}, "\r\n") +
                                std::string(32 * 1024 - 66, ';') + "\r\n";

const DiskCase kDiskCases[] = {
    {"TornadoInUndoRecord", "-T", "", 0.5, true},
    // Room for the failure line, which the limit holds to as well.
    {"MaximusInUndoRecord", "-M", std::string(100, ';') + "\r\n; kept\r\n\x1A",
     0.5, true},
    {"TornadoInFirstBlock", "-T", kLongPrefix, 0.5},
    {"MaximusInFirstBlock", "-M", kLongPrefix, 0.5},
    {"TornadoAfterManyBatches", "-T", "; kept\r\n", 1500.3},
    {"MaximusAfterManyBatches", "-M", "; kept\r\n", 2100.7},
    {"TornadoRightAtABlockEnd", "-T", "", 700},
    // The library's section goes with the first area, never alone (remarks
    // before them, as the undo record, a line for each of the first batch's
    // many short blocks, is bigger than they are).
    {"SynchronetInFirstBlock", "-S", kLongPrefix + kLongPrefix, 0.5},
    {"SynchronetAfterManyBatches", "-S", "; kept\r\n", 1800.4},
    // The mark is cut before the first block; when that block fails, the mark
    // and what followed it are put back.
    {"MaximusAfterEndOfFileMark", "-M", kLongPrefix + "; kept\r\n\x1A", 0.5},
    {"TornadoTailAfterEndOfFileMark", "-T",
     kLongPrefix + std::string(4056 - 2, ';') + "\r\n\x1A" +
         std::string(39, 't'),
     0.5},
};

class FullDisk : public testing::TestWithParam<DiskCase> {};

TEST_P(FullDisk, KeepsOnlyWholeBlocks) {
  const DiskCase& c = GetParam();
  std::string source = Areas(3000);
  Reference ref = Convert(source, c.prefix, c.sw);
  int whole = static_cast<int>(c.blocks);
  // Blocks differ in length, so the limit is placed inside or at the end of
  // block `whole + 1` by the reference's own ends.
  size_t begin = ref.ends[whole];
  size_t end = ref.ends[whole + 1];
  long limit = static_cast<long>(begin + (c.blocks - whole) * (end - begin));
  ScratchDir dir;
  WriteBytes(dir / "src", source);
  if (!c.prefix.empty()) WriteBytes(dir / "tgt", c.prefix);
  RunOptions options;
  options.file_size_limit = limit;
  RunResult r = RunProgram(dir.path(), {"src", "tgt", c.sw}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            (c.record_fails ? "ovx2bbs: cannot make the undo record of "
                              "target file: tgt.ovx2bbs-undo: "
                            : "ovx2bbs: cannot write target file: tgt: ") +
                Reason(Why::kTooLarge) + "\n");
  EXPECT_FALSE(ReadBytes(dir / "tgt.ovx2bbs-undo.tmp"));
  std::string target = ReadBytes(dir / "tgt").value_or("");
  if (whole == 0) {
    // Nothing reached the file: it is byte for byte as it was.
    EXPECT_EQ(Visible(target), Visible(c.prefix));
  } else {
    EXPECT_EQ(WholeBlocks(target, ref), whole) << target.size() << " bytes";
  }
  EXPECT_FALSE(ReadBytes(dir / "tgt.ovx2bbs-undo")) << "the undo record stayed";
  // The marks of the blocks that landed, and nothing after the failure.
  EXPECT_EQ(Visible(r.out), Visible(kTitle + std::string(whole, '\xB1')));
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDisk, testing::ValuesIn(kDiskCases),
                         RowName());

// A failure is no end of the list: a run stopped by a full disk tells that,
// and nothing of where its list would end (a list without LINKS lines ends
// each area at the next AREA, which a failed read would make look missing).
TEST(FullDisk, NoWarningAfterTheFailure) {
  std::string source;
  for (int i = 0; i < 3000; ++i) {
    std::string n = std::to_string(i);
    source +=
        "AREA tag" + n + " c:\\files\\" + n + "\\\r\nDESC Files " + n + "\r\n";
  }
  for (const char* sw : {"-T", "-M"}) {
    SCOPED_TRACE(sw);
    ScratchDir dir;
    WriteBytes(dir / "src", source);
    RunOptions options;
    options.file_size_limit = 100 * 1024;
    RunResult r = RunProgram(dir.path(), {"src", "tgt", sw}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ovx2bbs: cannot write target file: tgt: " +
                         Reason(Why::kTooLarge) + "\n");
  }
}

// stdout refusing every write: the run is told as failed, and the target holds
// whole blocks. With more marks than the console holds, the failure comes in
// the middle.
TEST(RefusingStdout, FailsAndKeepsWholeBlocks) {
  for (int areas : {10, 70000}) {
    SCOPED_TRACE(areas);
    std::string source = Areas(areas);
    Reference ref = Convert(source, "", "-M");
    ScratchDir dir;
    WriteBytes(dir / "src", source);
    RunOptions options;
    options.stdout_path = "/dev/full";
    RunResult r = RunProgram(dir.path(), {"src", "tgt", "-M"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ovx2bbs: cannot write console: standard output: " +
                         Reason(Why::kNoSpace) + "\n");
    int whole = WholeBlocks(ReadBytes(dir / "tgt").value_or(""), ref);
    EXPECT_GE(whole, areas == 10 ? 10 : 1);
    if (areas > 10) {
      EXPECT_LT(whole, areas);
    }
  }
}

// Started without stdout or stderr, the run must not let the target take
// their place: the console text or the warnings would land in it. A stderr that
// refuses the failure line still ends the run.
TEST(StandardHandles, ClosedOrFullTakeNoFile) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "wine opens standard handles of its own";
  }
  const std::string list = "AREA a c:\\a\\\r\nAREA b p\r\n";
  const std::string blocks = Tornado("A", "C:\\A\\") + Tornado("B", "P");
  const std::string warning = NotDirectory(2, "p", "B");
  struct {
    const char* name;
    bool stdout_closed;
    bool stderr_closed;
    const char* stderr_path;
    const char* source;
    int status;
    std::string out;
    std::string err;
    std::optional<std::string> target;
  } rows[] = {
      {"NoStdout", true, false, "", "src", 1, "",
       warning + "ovx2bbs: cannot write console: standard output: Bad file "
                 "descriptor\n",
       blocks},
      {"NoStderr", false, true, "", "src", 0, Console("++"), "", blocks},
      // The target is made before the list is found missing, as always.
      {"FullStderr", false, false, "/dev/full", "missing", 1, kTitle, "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // valgrind needs the standard handles for itself.
    if ((row.stdout_closed || row.stderr_closed) && HasRunner()) continue;
    ScratchDir dir;
    WriteBytes(dir / "src", list);
    RunOptions options;
    options.stdout_closed = row.stdout_closed;
    options.stderr_closed = row.stderr_closed;
    options.stderr_path = row.stderr_path;
    options.time_limit_s = 10;
    RunResult r = RunProgram(dir.path(), {row.source, "tgt", "-T"}, options);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(Visible(r.out), Visible(row.out));
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(ReadBytes(dir / "tgt"), row.target);
  }
}

// Files the user may not read or write are left as they are. Root may read and
// write anything, so as root the program runs as nobody.
TEST(Rights, RefusedFilesAreLeftAlone) {
  if (!RightsCannotBeRefused().empty()) {
    GTEST_SKIP() << RightsCannotBeRefused();
  }
  const std::string kept = "[FileArea]\r\n\x1A";
  ScratchDir made;
  WriteBytes(made / "src", Areas(2));
  WriteBytes(made / "tgt", kept);
  ASSERT_EQ(RunProgram(made.path(), {"src", "tgt", "-T"}).status, 0);
  const std::string converted = ReadBytes(made / "tgt").value_or("");
  struct {
    const char* name;
    mode_t source_mode;
    mode_t target_mode;
    std::string target;
    int status;
    std::string out;
    std::string err;
  } rows[] = {
      // Refused at the first block, before anything is cut.
      {"ReadOnlyTarget", 0444, 0444, kept, 1, kTitle,
       "ovx2bbs: cannot write target file: tgt: Permission denied\n"},
      // Nothing to append: a file the user may only read is all it takes.
      {"ReadOnlyTargetHoldingEveryArea", 0444, 0444, converted, 0,
       Console(".."), ""},
      {"UnreadableSource", 0, 0666, kept, 1, kTitle,
       "ovx2bbs: cannot open source file: src: Permission denied\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    WriteBytes(dir / "src", Areas(2));
    WriteBytes(dir / "tgt", row.target);
    ASSERT_EQ(chmod((dir / "src").c_str(), row.source_mode), 0);
    ASSERT_EQ(chmod((dir / "tgt").c_str(), row.target_mode), 0);
    RunOptions options;
    options.as_nobody = geteuid() == 0;
    RunResult r = RunProgram(dir.path(), {"src", "tgt", "-T"}, options);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(Visible(r.out), Visible(row.out));
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(ReadBytes(dir / "tgt"), row.target);
  }
}

// The list would read the blocks appended to it as areas of its own.
TEST(OddNames, SourceAndTargetThatAreOneFile) {
  ScratchDir dir;
  const std::string list = "AREA a c:\\a\\ DESC Files\r\n";
  WriteBytes(dir / "areas.ini", list);
  ASSERT_EQ(link((dir / "areas.ini").c_str(), (dir / "linked.ini").c_str()), 0);
  for (const char* target : {"./areas.ini", "linked.ini"}) {
    SCOPED_TRACE(target);
    RunResult r = RunProgram(dir.path(), {"areas.ini", target, "-T"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kTitle);
    EXPECT_EQ(r.err,
              std::string("ovx2bbs: source and target are the same file: ") +
                  target + "\n");
    EXPECT_EQ(ReadBytes(dir / "areas.ini"), list);
  }
}

// Names that are not files to read or write: each run fails at once, after the
// title, with one line naming the file.
TEST(OddNames, NotFilesAreRefused) {
  struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } rows[] = {
      {"TargetThatIsADirectory",
       {"src", "areas", "-T"},
       "ovx2bbs: cannot open target file: areas: " + Reason(Why::kIsDirectory) +
           "\n"},
      // Windows refuses to open a directory as a file; POSIX opens it and
      // refuses the read. The target is made before the list is opened.
      {"SourceThatIsADirectory",
       {"areas", "tgt", "-M"},
       std::string(TestingWindowsBuild() ? "ovx2bbs: cannot open"
                                         : "ovx2bbs: cannot read") +
           " source file: areas: " + Reason(Why::kIsDirectory) + "\n"},
      // A template fails as any file does, before anything is touched.
      {"TemplateThatIsADirectory",
       {"--template", "areas", "src", "tgt", "-T"},
       std::string(TestingWindowsBuild() ? "ovx2bbs: cannot open"
                                         : "ovx2bbs: cannot read") +
           " template: areas: " + Reason(Why::kIsDirectory) + "\n"},
      {"DeviceThatRefusesWrites",
       {"src", "/dev/full", "-M"},
       "ovx2bbs: cannot write target file: /dev/full: " +
           Reason(Why::kNoSpace) + "\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    WriteBytes(dir / "src", "AREA a c:\\p\\\r\n");
    ASSERT_EQ(mkdir((dir / "areas").c_str(), 0755), 0);
    RunResult r = RunProgram(dir.path(), row.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kTitle);
    EXPECT_EQ(r.err, row.err);
    if (row.args[1] == "tgt") {
      EXPECT_EQ(ReadBytes(dir / "tgt"), "");
    }
    if (row.args[0] == "--template") {
      EXPECT_EQ(ReadBytes(dir / "tgt"), std::nullopt);
    }
  }
}

// A pipe as the target is written to and never read back (it may never end),
// but the blocks of this run count: numbers go on, and a name twice in the
// list is added once.
TEST(OddNames, TargetThatIsAPipe) {
  ScratchDir dir;
  WriteBytes(dir / "src", "AREA a p\r\nAREA a p\r\nAREA b q\r\n");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0666), 0);
  // Held open here, so that the run finds a reader and what it puts into the
  // pipe can be read afterwards.
  int fd = open((dir / "pipe").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  RunResult r = RunProgram(dir.path(), {"src", "pipe", "-M"});
  char buf[4096];
  ssize_t got = read(fd, buf, sizeof buf);
  close(fd);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Visible(r.out), Visible(Console("+.+")));
  std::string piped(buf, got > 0 ? static_cast<size_t>(got) : 0);
  EXPECT_EQ(Visible(piped), Visible(Maximus(1, "A", "P", NewFileEol()) +
                                    Maximus(2, "B", "Q", NewFileEol())));
}

// Names are used whole, whatever bytes they hold; a missing one is named whole
// too, its bytes of no UTF-8 character escaped where no locale names a
// charset, and as they are under a locale of code page 866.
TEST(OddNames, NamesAreUsedWhole) {
  ScratchDir dir;
  std::string deep;
  for (char c : {'a', 'b', 'c'}) {
    deep += std::string(100, c) + "/";
    ASSERT_EQ(mkdir((dir / deep).c_str(), 0755), 0);
  }
  const std::string names[] = {"my areas.ini", "-T", "--",
                               "\xE0\xE3\xE1 \xFF.ctl", deep + "filearea.ctl"};
  for (const std::string& name : names) {
    SCOPED_TRACE(Visible(name));
    // wine turns the bytes of a Unix command line into Windows text by the Unix
    // locale, so bytes that are not text there do not arrive as they were.
    if (TestingWindowsBuild() && name[0] == '\xE0') continue;
    WriteBytes(dir / "src", "AREA a p\r\n");
    RunResult r = RunProgram(dir.path(), {"src", name, "-T"});
    EXPECT_EQ(r.status, 0) << r.err;
    auto target = ReadBytes(dir / name);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->substr(0, 12), "[FileArea]\r\n");
    const std::string shown =
        name[0] == '\xE0' ? "\\340\\343\\341 \\377.ctl" : name;
    RunResult missing = RunProgram(dir.path(), {name + ".none", "t2", "-T"});
    EXPECT_EQ(missing.err, "ovx2bbs: cannot open source file: " + shown +
                               ".none: " + Reason(Why::kNoSuchFile) + "\n");
    // Under a locale that names code page 866 the name goes out as given. The
    // Windows build goes by its console instead; wine would only word its
    // reason in Russian.
    if (TestingWindowsBuild()) continue;
    RunOptions cp866;
    cp866.env = {"LC_ALL=ru_RU.CP866"};
    missing = RunProgram(dir.path(), {name + ".none", "t2", "-T"}, cp866);
    EXPECT_EQ(missing.err, "ovx2bbs: cannot open source file: " + name +
                               ".none: " + Reason(Why::kNoSuchFile) + "\n");
  }
}

// Windows gives its own reasons in its own language, which its ANSI code page
// writes (1251 for Russian) otherwise than its console shows them (866): a
// Russian Windows's reason is in the console's code page, the OEM one where
// there is none. wine takes Windows' language and code pages from the Unix
// locale.
TEST(WindowsReasons, InTheConsolesCodePage) {
  if (!TestingWindowsBuild()) {
    GTEST_SKIP() << "the system's reasons in its language are Windows'";
  }
  ScratchDir dir;
  RunOptions russian;
  russian.env = {"LC_ALL=ru_RU.CP866"};
  RunResult r = RunProgram(dir.path(), {"none", "tgt", "-T"}, russian);
  const std::string line = "ovx2bbs: cannot open source file: none: ";
  if (r.err == line + Reason(Why::kNoSuchFile) + "\n") {
    GTEST_SKIP() << "this wine has no Russian texts of its own";
  }
  // "Файл не найден" in code page 866.
  EXPECT_EQ(
      Visible(r.err),
      Visible(line + "\x94\xA0\xA9\xAB \xAD\xA5 \xAD\xA0\xA9\xA4\xA5\xAD\n"));
  EXPECT_EQ(r.status, 1);
}

}  // namespace
