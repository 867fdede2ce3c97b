// The undo record on the built program: a run killed while it appends leaves
// one, and the next run takes back the bytes that run appended, and only
// those; whatever else stands in the file (a backup put back in place, blocks
// added by hand) stays, and the run says where. A crash while the record is
// made, a failed fsync and a name too long for the record's own stop nothing
// for good.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "e2e.h"

namespace {

// Why the shim's faults cannot be made here, or empty when they can.
std::string NoShim() {
  if (TestingWindowsBuild() || HasRunner()) {
    return "the faults come from a library loaded before the C library, which "
           "only a Linux program run directly takes";
  }
#if defined(OVX2BBS_SANITIZED) && !defined(OVX2BBS_SANITIZER_RUNTIME)
  return "AddressSanitizer's runtime must be the first library loaded, and "
         "this compiler's cannot be found";
#else
  return "";
#endif
}

RunOptions WithShim(const std::string& setting) {
  RunOptions options;
  std::string preload = OVX2BBS_FAULT_SHIM;
#ifdef OVX2BBS_SANITIZER_RUNTIME
  preload = std::string(OVX2BBS_SANITIZER_RUNTIME) + " " + preload;
#endif
  options.env = {"LD_PRELOAD=" + preload, setting};
  return options;
}

std::string RecordOf(const ScratchDir& dir) {
  return ReadBytes(dir / "tgt.ovx2bbs-undo").value_or("");
}

// The files in the folder, but the list.
std::vector<std::string> FilesIn(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename();
    if (name != "src") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Kills a run of a list of 3000 areas once it has put the first batch of its
// blocks in tgt, while it waits for the rest of its list; answers what tgt
// holds then.
std::string KillAfterFirstBatch(const ScratchDir& dir, const char* sw) {
  size_t before = ReadBytes(dir / "tgt").value_or("").size();
  HeldList list(dir / "held", Areas(2000), Areas(1000, 2000));
  ScratchDir capture;
  pid_t pid =
      Start(dir.path(), {"held", "tgt", sw}, RunOptions(), capture.path());
  EXPECT_TRUE(WaitForBytes(dir / "tgt", before + 100000));
  kill(pid, SIGKILL);
  EXPECT_EQ(Wait(pid, capture.path()).status, 128 + SIGKILL);
  unlink((dir / "held").c_str());
  EXPECT_FALSE(RecordOf(dir).empty()) << "no undo record";
  return ReadBytes(dir / "tgt").value_or("");
}

// Writes bytes over the file in place, as cp onto it does: the same inode.
void PutBackInPlace(const std::string& path, const std::string& bytes) {
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
  close(fd);
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
}

// The length of the record's first batch: the lengths of its blocks, each
// before a colon.
size_t FirstBatchBytes(const std::string& record) {
  size_t at = record.find("\nbatch ");
  size_t end = record.find('\n', at + 1);
  size_t bytes = 0;
  for (size_t field = record.find(' ', at + 7); field < end;
       field = record.find(' ', field + 1)) {
    bytes += std::strtoul(record.c_str() + field + 1, nullptr, 10);
  }
  return bytes;
}

// How many of the reference's blocks end within the bytes a run left.
int WholeBlocksLeft(const std::string& left, const Reference& ref) {
  int whole = 0;
  for (size_t i = 1; i < ref.ends.size() && ref.ends[i] <= left.size(); ++i) {
    ++whole;
  }
  return whole;
}

// What the repair says of the bytes a run left: how many whole blocks, and
// whether part of one more is among them.
std::string TookBack(const std::string& left, const Reference& ref) {
  const int whole = WholeBlocksLeft(left, ref);
  const size_t kept = ref.ends[0];
  const bool part = left.size() != (whole == 0 ? kept : ref.ends[whole]);
  const std::string blocks =
      whole == 0 ? "part of a block"
                 : "the " + std::to_string(whole) +
                       (whole == 1 ? " whole block" : " whole blocks") +
                       (part ? " and part of one more" : "");
  return blocks + ", " + std::to_string(left.size() - kept) + " bytes, it left";
}

// And what it says it appends again.
std::string AppendsAgain(const std::string& left, const Reference& ref) {
  return WholeBlocksLeft(left, ref) == 0
             ? "; this run appends that block again\n"
             : "; this run appends them again\n";
}

// Killed in the middle of a write, a run leaves part of a batch, even part of
// a block, where Linux stops such a write (at a multiple of 4096 of the file's
// length) or within the first bytes of a batch; the next run takes back
// exactly that, says how many whole blocks it took back, and appends them
// again.
TEST(UndoRecord, KilledInTheMiddleOfABatch) {
  if (!NoShim().empty()) GTEST_SKIP() << NoShim();
  struct {
    const char* name;
    const char* sw;
    std::string prefix;
    int write;         // the write to tgt that the kill comes in
    std::string keep;  // bytes of it that land (+n: on to a 4096 multiple)
  } rows[] = {
      {"FirstBatchOfANewFile", "-T", "", 1, "+300"},
      {"InTheFirstBlock", "-M", "", 1, "40"},
      {"SecondBatch", "-M", "; kept\r\n", 2, "+5000"},
      {"FirstBatchAfterAMark", "-T", "; kept\r\n\x1A trailer", 1, "+4096"},
      {"FirstBytesOfABatch", "-M", "; kept\r\n", 2, "100"},
  };
  const std::string source = Areas(3000);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Reference ref = Convert(source, row.prefix, row.sw);
    ScratchDir dir;
    WriteBytes(dir / "src", source);
    if (!row.prefix.empty()) WriteBytes(dir / "tgt", row.prefix);
    RunResult killed = RunProgram(
        dir.path(), {"src", "tgt", row.sw},
        WithShim("OVX2BBS_KILL_AT_WRITE=/tgt:" + std::to_string(row.write) +
                 ":" + row.keep));
    ASSERT_EQ(killed.status, 128 + SIGKILL);
    std::string left = ReadBytes(dir / "tgt").value_or("");
    ASSERT_EQ(left.compare(0, ref.ends[0], ref.bytes, 0, ref.ends[0]), 0);
    size_t trailer = row.prefix.size() - ref.ends[0];
    std::string put_back =
        trailer == 0 ? ""
                     : " and put back the " + std::to_string(trailer) +
                           " bytes from its end-of-file mark on";
    RunResult r = RunProgram(dir.path(), {"src", "tgt", row.sw});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "ovx2bbs: repaired target file: tgt: a run was stopped while "
              "appending; took back " +
                  TookBack(left, ref) + put_back + AppendsAgain(left, ref));
    EXPECT_EQ(Visible(ReadBytes(dir / "tgt").value_or("")), Visible(ref.bytes));
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"tgt"});
  }
}

// A block longer than a page is summed up to each page end within it: a run
// stopped at any of them is taken back as well.
TEST(UndoRecord, KilledInABlockOfManyPages) {
  if (!NoShim().empty()) GTEST_SKIP() << NoShim();
  std::string tpl = Tornado("{name}", "{path}");
  tpl.insert(tpl.rfind(";"), 150 * 74, ';');
  const std::string source = Areas(300);
  ScratchDir clean;
  WriteBytes(clean / "src", source);
  WriteBytes(clean / "tpl", tpl);
  ASSERT_EQ(RunProgram(clean.path(), {"--template", "tpl", "src", "tgt", "-T"})
                .status,
            0);
  const std::string converted = ReadBytes(clean / "tgt").value_or("");
  ASSERT_GT(converted.find("[FileArea]", 1), 2u * 4096);
  for (const char* keep : {"+100", "+5000", "+9000"}) {
    SCOPED_TRACE(keep);
    ScratchDir dir;
    WriteBytes(dir / "src", source);
    WriteBytes(dir / "tpl", tpl);
    const std::vector<std::string> args = {"--template", "tpl", "src", "tgt",
                                           "-T"};
    RunResult killed = RunProgram(
        dir.path(), args,
        WithShim(std::string("OVX2BBS_KILL_AT_WRITE=/tgt:1:") + keep));
    ASSERT_EQ(killed.status, 128 + SIGKILL);
    RunResult r = RunProgram(dir.path(), args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.substr(0, r.err.find(':', 9)),
              "ovx2bbs: repaired target file");
    EXPECT_EQ(ReadBytes(dir / "tgt"), converted);
  }
}

// Part of a block at the end is taken back only where it is shown to be the
// stopped run's: within the first bytes of its batch, or up to a multiple of
// 4096 of the file's length, whose sum the record holds. An area added by hand
// right after the run's last whole block, or after the part it left, is not;
// nor is part of a block that ends anywhere else. The file and the record stay
// as they are.
TEST(UndoRecord, PartOfABlockThatIsNotShownToBeTheRuns) {
  if (!NoShim().empty()) GTEST_SKIP() << NoShim();
  const std::string source = Areas(3000);
  Reference ref = Convert(source, "", "-T");
  const std::string hand =
      Lines({"[FileArea]", "Name \"Hand\"", "DLPath C:\\H\\", ";"}, "\r\n");
  // The last block the file holds whole, at the kill.
  auto whole_end = [&](size_t length) {
    return *(std::upper_bound(ref.ends.begin(), ref.ends.end(), length) - 1);
  };
  struct {
    const char* name;
    std::string keep;  // as for the fault shim
    bool add_hand;
  } rows[] = {
      {"AreaByHandAfterTheLastWholeBlock", std::to_string(ref.ends[5]), true},
      {"AreaByHandAfterPartOfABlockUpToAPageEnd", "+300", true},
      {"PartOfABlockEndingElsewhere", "300", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    WriteBytes(dir / "src", source);
    RunResult killed =
        RunProgram(dir.path(), {"src", "tgt", "-T"},
                   WithShim("OVX2BBS_KILL_AT_WRITE=/tgt:1:" + row.keep));
    ASSERT_EQ(killed.status, 128 + SIGKILL);
    std::string left = ReadBytes(dir / "tgt").value_or("");
    ASSERT_EQ(left, ref.bytes.substr(0, left.size()));
    if (row.add_hand) {
      left += hand;
      WriteBytes(dir / "tgt", left);
    }
    const std::string record = RecordOf(dir);
    for (const char* dry : {"-n", ""}) {
      std::vector<std::string> args = {"src", "tgt", "-T"};
      if (*dry != '\0') args.insert(args.begin(), dry);
      RunResult r = RunProgram(dir.path(), args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err,
                "ovx2bbs: target file changed after a run was stopped while "
                "appending: tgt: that run appended from offset 0 on, and from "
                "offset " +
                    std::to_string(whole_end(left.size())) +
                    " on the file ends in bytes it cannot be shown to have "
                    "appended (check the file from offset 0 on; once it is as "
                    "it should be, remove tgt.ovx2bbs-undo)\n");
      EXPECT_EQ(ReadBytes(dir / "tgt"), left);
      EXPECT_EQ(RecordOf(dir), record);
    }
  }
}

// A repair stopped while it put back the tail after the end-of-file mark
// leaves part of that tail, which the next run puts back whole.
TEST(UndoRecord, RepairStoppedWhileItPutsTheTailBack) {
  if (!NoShim().empty()) GTEST_SKIP() << NoShim();
  const std::string source = Areas(3000);
  const std::string prefix = "; kept\r\n\x1A trailer";
  ScratchDir dir;
  WriteBytes(dir / "src", source);
  WriteBytes(dir / "tgt", prefix);
  for (const char* kill : {"OVX2BBS_KILL_AT_WRITE=/tgt:1:+100",
                           "OVX2BBS_KILL_AT_WRITE=/tgt:1:3"}) {
    RunResult killed =
        RunProgram(dir.path(), {"src", "tgt", "-T"}, WithShim(kill));
    ASSERT_EQ(killed.status, 128 + SIGKILL);
  }
  ASSERT_EQ(ReadBytes(dir / "tgt"), prefix.substr(0, 11));
  RunResult r = RunProgram(dir.path(), {"src", "tgt", "-T"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "ovx2bbs: repaired target file: tgt: a run was stopped while "
            "appending; put back the 9 bytes from its end-of-file mark on\n");
  EXPECT_EQ(Visible(ReadBytes(dir / "tgt").value_or("")),
            Visible(Convert(source, prefix, "-T").bytes));
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"tgt"});
}

// A record left by a killed run, and then the file put back from a backup in
// place (the same inode), or blocks added by hand after what the run left was
// cut by hand: the next run cuts nothing, leaves the file and the record as
// they are, and says from where to check. Once the record is removed, runs go
// on.
TEST(UndoRecord, WhatTheRunDidNotAppendIsNeverCut) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "wine's FIFOs do not hold a writer";
  }
  const std::string prefix = Tornado("Kept", "C:\\K\\");
  const std::string hand =
      Tornado("Hand 1", "C:\\H1\\") + Tornado("Hand 2", "C:\\H2\\");
  const std::string backup = Convert(Areas(300, 5000), "", "-T").bytes;
  const std::string same_list = Convert(Areas(3000), "", "-T").bytes;
  const size_t first_block = Convert(Areas(3000), "", "-T").ends[1];
  // Where the file stops holding what the run appended, after where it began.
  enum Own { kNone, kFirstBlock, kFirstBatch };
  struct {
    const char* name;
    std::string before;  // before the killed run
    std::string put;     // put in place after it
    Own own;
  } rows[] = {
      {"EmptyFileThenABackup", "", backup, kNone},
      {"EmptyFileThenABackupOfTheSameList", "", same_list + hand, kFirstBatch},
      {"PrefixThenBlocksAddedByHand", prefix, prefix + hand, kNone},
      {"PrefixThenPartOfTheRunsBlocksAndBlocksByHand", prefix,
       prefix + same_list.substr(0, first_block + 100) + "\r\n" + hand,
       kFirstBlock},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    WriteBytes(dir / "tgt", row.before);
    KillAfterFirstBatch(dir, "-T");
    const std::string record = RecordOf(dir);
    PutBackInPlace(dir / "tgt", row.put);
    WriteBytes(dir / "src", Areas(2, 9000));
    size_t at =
        row.before.size() + (row.own == kFirstBatch   ? FirstBatchBytes(record)
                             : row.own == kFirstBlock ? first_block
                                                      : 0);
    std::string appended =
        at == row.before.size()
            ? "from offset " + std::to_string(at) +
                  " on, where that run appended, the file holds what it did "
                  "not append"
            : "that run appended from offset " +
                  std::to_string(row.before.size()) + " on, and from offset " +
                  std::to_string(at) +
                  " on the file holds what it did not "
                  "append";
    const std::string refusal =
        "ovx2bbs: target file changed after a run was stopped while "
        "appending: tgt: " +
        appended + " (check the file from offset " +
        std::to_string(row.before.size()) +
        " on; once it is as it should be, remove tgt.ovx2bbs-undo)\n";
    for (const char* dry : {"-n", ""}) {
      std::vector<std::string> args = {"src", "tgt", "-T"};
      if (*dry != '\0') args.insert(args.begin(), dry);
      RunResult r = RunProgram(dir.path(), args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, refusal);
      EXPECT_EQ(ReadBytes(dir / "tgt"), row.put);
      EXPECT_EQ(RecordOf(dir), record);
    }
    ASSERT_EQ(unlink((dir / "tgt.ovx2bbs-undo").c_str()), 0);
    RunResult r = RunProgram(dir.path(), {"src", "tgt", "-T"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Visible(ReadBytes(dir / "tgt").value_or("")),
              Visible(Convert(Areas(2, 9000), row.put, "-T").bytes));
  }
}

// A record left beside a file that has since been replaced by another (a new
// copy saved over it, even one holding the very bytes the run left) cuts
// nothing either.
TEST(UndoRecord, RecordOfAFileReplacedSince) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "wine's FIFOs do not hold a writer";
  }
  ScratchDir dir;
  WriteBytes(dir / "tgt", "");
  std::string left = KillAfterFirstBatch(dir, "-M");
  const std::string record = RecordOf(dir);
  WriteBytes(dir / "copy", left);
  ASSERT_EQ(rename((dir / "copy").c_str(), (dir / "tgt").c_str()), 0);
  WriteBytes(dir / "src", Areas(2, 9000));
  RunResult r = RunProgram(dir.path(), {"src", "tgt", "-M"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "ovx2bbs: target file is not the file of its undo record: tgt: "
            "tgt.ovx2bbs-undo was left by a run stopped while appending to "
            "the file then under this name, from offset 0 on, and this is "
            "another file (check the file from offset 0 on; once it is as it "
            "should be, remove tgt.ovx2bbs-undo)\n");
  EXPECT_EQ(ReadBytes(dir / "tgt"), left);
  EXPECT_EQ(RecordOf(dir), record);
}

// A record is found by the file it names, not only by its own name: killed
// while appending under one name, the file is repaired by a run under
// another, after it was renamed or through a second link to it, and never
// appended to after what may be part of a block.
TEST(UndoRecord, RecordLeftUnderAnotherNameOfTheFile) {
  if (!NoShim().empty()) GTEST_SKIP() << NoShim();
  const std::string source = Areas(3000);
  const std::string prefix = "; kept\r\n";
  Reference ref = Convert(source, prefix, "-M");
  for (bool renamed : {true, false}) {
    SCOPED_TRACE(renamed ? "Renamed" : "SecondLink");
    ScratchDir dir;
    WriteBytes(dir / "src", source);
    WriteBytes(dir / "tgt", prefix);
    if (!renamed) {
      ASSERT_EQ(link((dir / "tgt").c_str(), (dir / "new").c_str()), 0);
    }
    RunResult killed =
        RunProgram(dir.path(), {"src", "tgt", "-M"},
                   WithShim("OVX2BBS_KILL_AT_WRITE=/tgt:2:+100"));
    ASSERT_EQ(killed.status, 128 + SIGKILL);
    if (renamed) {
      ASSERT_EQ(rename((dir / "tgt").c_str(), (dir / "new").c_str()), 0);
    }
    std::string left = ReadBytes(dir / "new").value_or("");
    RunResult r = RunProgram(dir.path(), {"src", "new", "-M"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "ovx2bbs: repaired target file: new: a run was stopped while "
              "appending; took back " +
                  TookBack(left, ref) + "; this run appends them again\n");
    EXPECT_EQ(Visible(ReadBytes(dir / "new").value_or("")), Visible(ref.bytes));
    const std::vector<std::string> names =
        renamed ? std::vector<std::string>{"new"}
                : std::vector<std::string>{"new", "tgt"};
    EXPECT_EQ(FilesIn(dir), names);
  }
}

// A file made after the one a record is of was removed may take its inode:
// the record tells them apart by when each was made, so the new file, under
// another name, is converted as any other, and under the same name is told to
// be another file. Here the new file is given the inode in the record. And
// the number of the device may change at a reboot: the file the record is of
// is still told by its inode and birth.
TEST(UndoRecord, FileToldByItsInodeAndBirth) {
  if (!NoShim().empty()) GTEST_SKIP() << NoShim();
  const std::string source = Areas(3000);
  const std::string mine = "; my new file\r\n";
  enum Case { kNewFileAnotherName, kNewFileSameName, kAfterAReboot };
  for (Case c : {kNewFileAnotherName, kNewFileSameName, kAfterAReboot}) {
    SCOPED_TRACE(c);
    ScratchDir dir;
    WriteBytes(dir / "src", source);
    WriteBytes(dir / "tgt", "");
    RunResult killed =
        RunProgram(dir.path(), {"src", "tgt", "-T"},
                   WithShim("OVX2BBS_KILL_AT_WRITE=/tgt:2:+100"));
    ASSERT_EQ(killed.status, 128 + SIGKILL);
    std::string record = RecordOf(dir);
    size_t line = record.find("\nfile ") + 1;
    size_t end = record.find('\n', line);
    size_t last = record.rfind(' ', end);
    std::string birth = record.substr(last + 1, end - last - 1);
    if (birth == "0") GTEST_SKIP() << "this file system keeps no birth time";
    const std::string name = c == kNewFileAnotherName ? "new" : "tgt";
    if (c != kAfterAReboot) {
      ASSERT_EQ(unlink((dir / "tgt").c_str()), 0);
      WriteBytes(dir / name, mine);
    }
    struct stat st;
    ASSERT_EQ(stat((dir / name).c_str(), &st), 0);
    uint64_t dev = st.st_dev + (c == kAfterAReboot ? 1 : 0);
    record.replace(line, end - line,
                   "file " + std::to_string(dev) + " " +
                       std::to_string(st.st_ino) + " " + birth);
    WriteBytes(dir / "tgt.ovx2bbs-undo", record);
    std::string left = ReadBytes(dir / name).value_or("");
    RunResult r = RunProgram(dir.path(), {"src", name, "-T"});
    switch (c) {
      case kNewFileAnotherName:
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(Visible(ReadBytes(dir / name).value_or("")),
                  Visible(Convert(source, mine, "-T").bytes));
        EXPECT_EQ(RecordOf(dir), record);
        break;
      case kNewFileSameName:
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.substr(0, r.err.find(':', 9)),
                  "ovx2bbs: target file is not the file of its undo record");
        EXPECT_EQ(ReadBytes(dir / name), mine);
        EXPECT_EQ(RecordOf(dir), record);
        break;
      case kAfterAReboot:
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err.substr(0, r.err.find(':', 9)),
                  "ovx2bbs: repaired target file");
        EXPECT_EQ(Visible(ReadBytes(dir / name).value_or("")),
                  Visible(Convert(source, "", "-T").bytes));
        EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"tgt"});
        break;
    }
  }
}

// A record of the version before names no file and none of the bytes its run
// appended: it can show that the file is as its run found it, or that only the
// cut was made, never that bytes after the cut are its run's.
TEST(UndoRecord, RecordOfTheVersionBefore) {
  const std::string backup = Convert(Areas(300), "", "-T").bytes;
  const std::string kept = Tornado("Kept", "C:\\K\\");
  const std::string marked = kept + "\x1A trailer";
  struct {
    const char* name;
    std::string record;
    std::string file;
    int status;
    std::string err;
    std::string after;  // the file after the run
  } rows[] = {
      {"EmptyFileThenARestoredBackup", OldRecord("", 0), backup, 1,
       "ovx2bbs: target file has an undo record of an older version: tgt: "
       "tgt.ovx2bbs-undo cannot tell whether the " +
           std::to_string(backup.size()) +
           " bytes from offset 0 on are what the run that was stopped "
           "appended (check the file from offset 0 on; once it is as it "
           "should be, remove tgt.ovx2bbs-undo)\n",
       backup},
      {"FileAsTheRunFoundIt", OldRecord(kept, kept.size()), kept, 0, "",
       Convert(Areas(2), kept, "-T").bytes},
      {"OnlyTheCutMade", OldRecord(marked, kept.size()), kept, 0,
       "ovx2bbs: repaired target file: tgt: a run was stopped while "
       "appending; put back the 9 bytes from its end-of-file mark on\n",
       Convert(Areas(2), marked, "-T").bytes},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    WriteBytes(dir / "src", Areas(2));
    WriteBytes(dir / "tgt", row.file);
    WriteBytes(dir / "tgt.ovx2bbs-undo", row.record);
    RunResult r = RunProgram(dir.path(), {"src", "tgt", "-T"});
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(Visible(ReadBytes(dir / "tgt").value_or("")), Visible(row.after));
    EXPECT_EQ(ReadBytes(dir / "tgt.ovx2bbs-undo").has_value(), row.status != 0);
  }
}

// A batch line cut short (a crash while it was written) was never finished,
// so its batch never began: the blocks before it are taken back. A line that
// is no batch line of this program's (no hexadecimal, blocks longer than any
// file holds) makes a record this program cannot read.
TEST(UndoRecord, BatchLinesCutShortOrNotOurs) {
  if (!NoShim().empty()) GTEST_SKIP() << NoShim();
  const std::string source = Areas(3000);
  Reference ref = Convert(source, "", "-T");
  for (std::string line :
       {"batch 5b46696c", "batch zz\n",
        "batch 5b46696c 9223372036854775806:00000000 5:00000000\n"}) {
    SCOPED_TRACE(line);
    ScratchDir dir;
    WriteBytes(dir / "src", source);
    RunResult killed = RunProgram(dir.path(), {"src", "tgt", "-T"},
                                  WithShim("OVX2BBS_KILL_AT_WRITE=/tgt:2:0"));
    ASSERT_EQ(killed.status, 128 + SIGKILL);
    std::string left = ReadBytes(dir / "tgt").value_or("");
    // The second batch's line is in; the kill came before its blocks. The
    // line that is not ours stands in place of the first batch's.
    std::string record = RecordOf(dir);
    bool torn = line.back() != '\n';
    if (!torn) record.resize(record.find("\nbatch ") + 1);
    WriteBytes(dir / "tgt.ovx2bbs-undo", record + line);
    RunResult r = RunProgram(dir.path(), {"src", "tgt", "-T"});
    if (torn) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err,
                "ovx2bbs: repaired target file: tgt: a run was stopped while "
                "appending; took back " +
                    TookBack(left, ref) + AppendsAgain(left, ref));
      EXPECT_EQ(Visible(ReadBytes(dir / "tgt").value_or("")),
                Visible(ref.bytes));
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "ovx2bbs: target file has an undo record that cannot be read: "
              "tgt.ovx2bbs-undo (check the end of tgt, then remove the "
              "record)\n");
    EXPECT_EQ(ReadBytes(dir / "tgt"), left);
  }
}

// Killed while it writes its record, a run leaves no record, only the draft
// beside it; the next run removes that and does the whole conversion.
TEST(UndoRecord, KilledWhileTheRecordIsMade) {
  if (!NoShim().empty()) GTEST_SKIP() << NoShim();
  const std::string source = Areas(300);
  for (size_t keep : {0, 40}) {
    SCOPED_TRACE(keep);
    Reference ref = Convert(source, "; kept\r\n", "-M");
    ScratchDir dir;
    WriteBytes(dir / "src", source);
    WriteBytes(dir / "tgt", "; kept\r\n");
    RunResult killed =
        RunProgram(dir.path(), {"src", "tgt", "-M"},
                   WithShim("OVX2BBS_KILL_AT_WRITE=.ovx2bbs-undo.tmp:1:" +
                            std::to_string(keep)));
    ASSERT_EQ(killed.status, 128 + SIGKILL);
    EXPECT_EQ(ReadBytes(dir / "tgt"), "; kept\r\n");
    EXPECT_EQ(FilesIn(dir),
              (std::vector<std::string>{"tgt", "tgt.ovx2bbs-undo.tmp"}));
    RunResult r = RunProgram(dir.path(), {"src", "tgt", "-M"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Visible(ReadBytes(dir / "tgt").value_or("")), Visible(ref.bytes));
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"tgt"});
  }
}

// A run that could not make its record (the name named, for why) appended
// nothing to a file that held "; kept".
void ExpectNoRecordMade(const RunResult& r, const ScratchDir& dir,
                        const std::string& name, Why why) {
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ovx2bbs: cannot make the undo record of target file: " +
                       name + ": " + Reason(why) + "\n");
  EXPECT_EQ(ReadBytes(dir / "tgt"), "; kept\r\n");
}

// A draft that cannot be removed (a folder of that name) stands in the way
// of every record: the run appends nothing and names the draft, not the
// record, which is not there.
TEST(UndoRecord, DraftThatCannotGo) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "Windows gives no reason of its own for a folder removed "
                    "as a file";
  }
  ScratchDir dir;
  WriteBytes(dir / "src", Areas(2));
  WriteBytes(dir / "tgt", "; kept\r\n");
  ASSERT_EQ(mkdir((dir / "tgt.ovx2bbs-undo.tmp").c_str(), 0755), 0);
  RunResult r = RunProgram(dir.path(), {"src", "tgt", "-T"});
  ExpectNoRecordMade(r, dir, "tgt.ovx2bbs-undo.tmp", Why::kIsDirectory);
  ASSERT_EQ(rmdir((dir / "tgt.ovx2bbs-undo.tmp").c_str()), 0);
  r = RunProgram(dir.path(), {"src", "tgt", "-T"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"tgt"});
}

// An fsync that fails is never tried again and never taken back: the run
// fails, and the file is as it was or its record stays; the next run then
// ends with the file the conversion makes. Each fsync of a run fails in turn,
// of a plain run and of one that repairs what a killed run left.
TEST(UndoRecord, FailedFsyncIsNeverTakenBack) {
  if (!NoShim().empty()) GTEST_SKIP() << NoShim();
  const std::string io = "Input/output error";
  const std::string cannot_make =
      "ovx2bbs: cannot make the undo record of target file: "
      "tgt.ovx2bbs-undo: " +
      io + "\n";
  const std::string cannot_write =
      "ovx2bbs: cannot write target file: tgt: " + io + "\n";
  const std::string cannot_remove =
      "ovx2bbs: cannot remove the undo record of target file: "
      "tgt.ovx2bbs-undo: " +
      io;
  const std::string source = Areas(3000);
  const std::string prefix = "; kept\r\n";
  Reference ref = Convert(source, prefix, "-M");
  struct {
    const char* name;
    bool repairs;  // a killed run left its record first
    int fsync;     // the one that fails
    std::string err;
    bool file_as_it_was;
    bool record_kept;
  } rows[] = {
      {"RecordWrittenAside", false, 1, cannot_make, true, false},
      {"RecordsFolder", false, 2, cannot_make, true, true},
      {"Blocks", false, 3, cannot_write, false, true},
      {"FolderAfterTheRecordWent", false, 4,
       cannot_remove + " (it is gone, but the disk may not keep that)\n", false,
       false},
      {"RepairedFile", true, 1, cannot_write, false, true},
      {"FolderAfterTheRepair", true, 2,
       cannot_remove + " (it is gone, but the disk may not keep that)\n", false,
       false},
      {"BlocksAfterTheRepair", true, 5, cannot_write, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    WriteBytes(dir / "src", source);
    WriteBytes(dir / "tgt", prefix);
    if (row.repairs) {
      RunResult killed =
          RunProgram(dir.path(), {"src", "tgt", "-M"},
                     WithShim("OVX2BBS_KILL_AT_WRITE=/tgt:2:100"));
      ASSERT_EQ(killed.status, 128 + SIGKILL);
    }
    std::string before = ReadBytes(dir / "tgt").value_or("");
    RunResult r =
        RunProgram(dir.path(), {"src", "tgt", "-M"},
                   WithShim("OVX2BBS_FAIL_FSYNC=" + std::to_string(row.fsync)));
    EXPECT_EQ(r.status, 1);
    std::string err = r.err;
    if (err.find("ovx2bbs: repaired target file: ") == 0) {
      err = err.substr(err.find('\n') + 1);
    }
    EXPECT_EQ(err, row.err);
    EXPECT_EQ(ReadBytes(dir / "tgt") == before, row.file_as_it_was);
    EXPECT_EQ(!RecordOf(dir).empty(), row.record_kept);
    EXPECT_FALSE(ReadBytes(dir / "tgt.ovx2bbs-undo.tmp"));
    RunResult next = RunProgram(dir.path(), {"src", "tgt", "-M"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(Visible(ReadBytes(dir / "tgt").value_or("")), Visible(ref.bytes));
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"tgt"});
  }
  // A run has no fsync beyond those.
  for (bool repairs : {false, true}) {
    ScratchDir dir;
    WriteBytes(dir / "src", source);
    WriteBytes(dir / "tgt", prefix);
    if (repairs) {
      RunProgram(dir.path(), {"src", "tgt", "-M"},
                 WithShim("OVX2BBS_KILL_AT_WRITE=/tgt:2:100"));
    }
    RunResult r = RunProgram(
        dir.path(), {"src", "tgt", "-M"},
        WithShim(repairs ? "OVX2BBS_FAIL_FSYNC=7" : "OVX2BBS_FAIL_FSYNC=5"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Visible(ReadBytes(dir / "tgt").value_or("")), Visible(ref.bytes));
  }
}

// A file this user may write, in a folder it may not, takes no record beside
// it: the run appends nothing, and a dry run says so as well, rather than
// promise what the real run cannot do. Root may write any folder, so as root
// the program runs as nobody.
TEST(UndoRecord, FolderThatTakesNoRecord) {
  if (!RightsCannotBeRefused().empty()) {
    GTEST_SKIP() << RightsCannotBeRefused();
  }
  ScratchDir dir;
  WriteBytes(dir / "src", Areas(2));
  WriteBytes(dir / "tgt", "; kept\r\n");
  ASSERT_EQ(chmod((dir / "tgt").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  RunOptions options;
  options.as_nobody = geteuid() == 0;
  for (const char* dry : {"-n", ""}) {
    SCOPED_TRACE(dry);
    std::vector<std::string> args = {"src", "tgt", "-T"};
    if (*dry != '\0') args.insert(args.begin(), dry);
    RunResult r = RunProgram(dir.path(), args, options);
    ExpectNoRecordMade(r, dir, "tgt.ovx2bbs-undo", Why::kDenied);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"tgt"});
  }
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
}

// A file named so long that the record's name would not fit beside it gets a
// shorter record name; the run works as for any name, with -n too, and a
// killed run's record is found and repaired.
TEST(UndoRecord, NameWithNoRoomForTheRecordsName) {
  const std::string source = Areas(3000);
  Reference ref = Convert(source, "", "-T");
  for (size_t length : {242, 243, 254, 255}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'n') + ".bbs";
    ScratchDir dir;
    WriteBytes(dir / "src", source);
    RunResult dry = RunProgram(dir.path(), {"-n", "src", name, "-T"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.err, "");
    EXPECT_TRUE(FilesIn(dir).empty());
    if (NoShim().empty()) {
      RunResult killed =
          RunProgram(dir.path(), {"src", name, "-T"},
                     WithShim("OVX2BBS_KILL_AT_WRITE=/" + name + ":2:0"));
      ASSERT_EQ(killed.status, 128 + SIGKILL);
      std::vector<std::string> left = FilesIn(dir);
      ASSERT_EQ(left.size(), 2u);
      const std::string& record = left[0] == name ? left[1] : left[0];
      EXPECT_LE(record.size(), 255u);
      EXPECT_EQ(record.substr(record.size() - 13), ".ovx2bbs-undo");
      EXPECT_EQ(record == name + ".ovx2bbs-undo", length <= 242) << record;
    }
    RunResult r = RunProgram(dir.path(), {"src", name, "-T"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("ovx2bbs: repaired target file: ") == 0,
              NoShim().empty())
        << r.err;
    EXPECT_EQ(Visible(ReadBytes(dir / name).value_or("")), Visible(ref.bytes));
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{name});
  }
}

}  // namespace
