#include "driver/run.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "driver/convert.h"

namespace {

constexpr size_t kBlockBatch = 64 * 1024;

void WriteLine(TextFile& f, std::string_view text) {
  WriteText(f, text);
  EndLine(f);
}

// Afterwards the target exists, and an existing one keeps what it holds but a
// cut at an end-of-file mark among its last 128 bytes. Done before the list is
// opened, so a missing list still leaves a new, empty target.
void PrepareTarget(TextFile& target) {
  if (!FileExists(target.name)) {
    OpenCreate(target);
    CloseFile(target);
    return;
  }
  // A mark before the last 128 bytes survives the cut and would hide every
  // block appended after it, from the next run's checks too: each run would add
  // all areas again. Such a file is left as it is. A device or a pipe is not
  // read: it may never end.
  if (IsDiskFile(target.name)) {
    OpenRead(target);
    bool hidden_tail = BytesAfterData(target) > kCutTail;
    CloseFile(target);
    if (hidden_tail) {
      FailWith("target file has an end-of-file mark before its end",
               target.name, "");
      return;
    }
  }
  OpenAppend(target);
  CloseFile(target);
}

bool ParseSwitch(std::string_view arg, TargetKind* kind) {
  if (arg == "-T" || arg == "-t") {
    *kind = TargetKind::kTornado;
  } else if (arg == "-M" || arg == "-m") {
    *kind = TargetKind::kMaximus;
  } else {
    return false;
  }
  return true;
}

// Writes out the console and tells the first failure, if any: a failed run
// never exits as a success.
int Finish(RunState& run, int status) {
  FlushFile(run.Console);
  const IoFailure& failure = IoError();
  if (!failure.failed) return status;
  std::string line = "ovx2bbs: " + failure.what + ": " + failure.file;
  if (!failure.reason.empty()) line += ": " + failure.reason;
  line += "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return kExitFailed;
}

}  // namespace

int RunConverter(int argc, const char* const argv[]) {
  InstallKeyboardBreak();
  ResetIoError();
  RunState run;
  run.Console.name = "standard output";
  run.Console.role = "console";
  OpenConsole(run.Console);

  EndLine(run.Console);
  WriteLine(run.Console, "Orvex to BBS filearea convertor");
  EndLine(run.Console);

  if (argc != 4) {
    WriteLine(run.Console,
              "Example: ovx2bbs.exe ovxareas.ini filearea.ctl <switch>");
    WriteLine(run.Console, "Available switches are:");
    WriteLine(run.Console, "  -T - convert to Tornado 1.x BBS");
    WriteLine(run.Console, "  -M - convert to Maximus 3.x BBS");
    return Finish(run, kExitUsage);
  }
  if (!ParseSwitch(argv[3], &run.Kind)) {
    WriteLine(run.Console, "Invalid switch!");
    return Finish(run, kExitUsage);
  }

  run.SourceFile.name = argv[1];
  run.SourceFile.role = "source file";
  run.TargetFile.name = argv[2];
  run.TargetFile.role = "target file";
  // Blocks go out a batch at a time, and never behind the marks that report
  // them: a mark on the console means its block is in the file, even after a
  // break.
  run.TargetFile.piece_batch = kBlockBatch;
  run.TargetFile.follower = &run.Console;
  run.Console.leader = &run.TargetFile;

  // The list would read back the blocks appended to it as areas of its own, and
  // the file would fill with junk; a device such as /dev/null may well be both.
  if (IsDiskFile(run.TargetFile.name) &&
      SameFile(run.SourceFile.name, run.TargetFile.name)) {
    FailWith("source and target are the same file", run.TargetFile.name, "");
  } else {
    PrepareTarget(run.TargetFile);
  }
  OpenRead(run.SourceFile);
  ConvertAreas(run);
  if (run.TargetFile.mode != FileMode::kClosed) CloseFile(run.TargetFile);

  EndLine(run.Console);
  WriteText(run.Console, "Total ");
  WriteNumber(run.Console, run.NewAreaCount);
  WriteLine(run.Console, " new area(s)");
  CloseFile(run.SourceFile);
  return Finish(run, kExitConverted);
}
