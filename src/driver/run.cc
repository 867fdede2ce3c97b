#include "driver/run.h"

#include <string>
#include <string_view>

#include "driver/convert.h"
#include "targets/maximus.h"
#include "targets/tornado.h"

namespace {

void WriteLine(TextFile* f, std::string_view text) {
  WriteText(f, text);
  EndLine(f);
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
  CloseFile(run.Console);
  const IoFailure& failure = IoError();
  if (!failure.failed) return status;
  std::string line = failure.what + ": " + failure.file;
  if (!failure.reason.empty()) line += ": " + failure.reason;
  WriteErrorLine(line);
  return kExitFailed;
}

}  // namespace

int RunConverter(int argc, const char* const argv[]) {
  InstallStopHandling();
  ResetIoError();
  RunState run;
  run.Console = OpenConsole();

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

  // The target is opened before the list, so a missing list still leaves a
  // new, empty target.
  run.TargetFile =
      OpenAreaFile(argv[2], run.Kind == TargetKind::kTornado ? kTornadoLayout
                                                             : kMaximusLayout);
  run.SourceFile = OpenRead(argv[1], "source file");
  // The list would read back the blocks appended to it as areas of its own, and
  // the file would fill with junk; a device such as /dev/null may well be both.
  const TextFile* target = AreaText(run.TargetFile);
  if (run.SourceFile != nullptr && target != nullptr && IsDiskFile(target) &&
      SameFile(run.SourceFile, target)) {
    FailWith("source and target are the same file", argv[2], "");
  }
  if (run.SourceFile != nullptr) {
    ReadAreaIndex(run.TargetFile, TextCharset(run.SourceFile));
    ConvertAreas(run);
  }
  // Status 0 means the blocks are on the disk: they are flushed there before
  // the count says how many there are.
  CloseAreaFile(run.TargetFile);

  EndLine(run.Console);
  WriteText(run.Console, "Total ");
  WriteNumber(run.Console, run.NewAreaCount);
  WriteLine(run.Console, " new area(s)");
  CloseFile(run.SourceFile);
  return Finish(run, kExitConverted);
}
