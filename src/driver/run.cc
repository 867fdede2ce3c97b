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

// Written even after a failure: it comes first in every run's output.
void WriteTitle(TextFile* console) {
  WriteAnyway(console, "\r\nOrvex to BBS filearea convertor\r\n\r\n");
}

void WriteUsage(TextFile* console) {
  WriteLine(console, "Example: ovx2bbs.exe ovxareas.ini filearea.ctl <switch>");
  WriteLine(console, "Available switches are:");
  WriteLine(console, "  -T - convert to Tornado 1.x BBS");
  WriteLine(console, "  -M - convert to Maximus 3.x BBS");
}

void WriteHelp(TextFile* console) {
  WriteUsage(console);
  const char* const kLines[] = {
      "",
      "Usage: ovx2bbs [options] <areas list> <file-area file> <switch>",
      "",
      "Appends every area of the Orvex areas list that the file-area file does",
      "not hold yet, as Tornado 1.x [FileArea] blocks (-T or -t) or as "
      "numbered",
      "Maximus 3.x FileArea blocks (-M or -m). The file-area file is created",
      "when missing and is only ever appended to.",
      "",
      "Options, given before the three arguments:",
      "  -n, --dry-run  read both files and print what a run would, but "
      "create,",
      "                 cut and append nothing",
      "  -v, --verbose  after the count, list each area appended: its number",
      "                 (Maximus), its name and its path",
      "  --             end of the options: the next argument is the list",
      "  -h, --help, /? this text;  --version  the version",
      "",
      "Exit status: 0 converted (also when nothing was new), 1 a file could "
      "not",
      "be read or written or is not a file-area file of the switch's kind (one",
      "line on stderr says why), 2 a wrong command line, 255 stopped with "
      "Ctrl-C.",
      "",
      "More in the README (/usr/share/doc/ovx2bbs/README.md when installed) "
      "and",
      "in man ovx2bbs.",
  };
  for (const char* line : kLines) WriteLine(console, line);
}

// Ends the marks' line on a terminal, so that a line on stderr starts on a line
// of its own.
void EndOpenLine(RunState& run) {
  if (IsTerminal(run.Console) && ErrorsOnTerminal() && LineOpen(run.Console)) {
    WriteAnyway(run.Console, "\r\n");
    FlushFile(run.Console);
  }
}

// Writes out the console and tells the first failure, if any: a failed run
// never exits as a success.
int Finish(RunState& run, int status) {
  const IoFailure& failure = IoError();
  if (failure.failed) EndOpenLine(run);
  CloseFile(run.Console);
  if (!failure.failed) return status;
  std::string line = failure.what + ": " + failure.file;
  if (!failure.reason.empty()) line += ": " + failure.reason;
  if (!failure.hint.empty()) line += " " + failure.hint;
  WriteErrorLine(line);
  return kExitFailed;
}

// One line per area appended, in a layout to read at a glance.
void WriteAddedList(RunState& run) {
  if (run.Added.empty()) return;
  WriteLine(run.Console, run.DryRun ? "Would add:" : "Added:");
  for (const AddedArea& area : run.Added) {
    std::string line = "  ";
    if (area.number != 0) {
      std::string number = std::to_string(area.number);
      line += std::string(number.size() < 5 ? 5 - number.size() : 0, ' ') +
              number + "  ";
    }
    line += "\"" + area.name + "\"  " + area.path;
    WriteLine(run.Console, line);
  }
}

// Options stand before the three arguments, and only when there are more than
// three: so a file named "-n" still works in a run of three. Once three
// arguments are left, they are the arguments, whatever they look like. False
// for an unknown option or a wrong count.
bool ParseOptions(RunState& run, int argc, const char* const argv[],
                  int* first) {
  int i = 1;
  while (argc - i > 3) {
    std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "-n" || arg == "--dry-run") {
      run.DryRun = true;
    } else if (arg == "-v" || arg == "--verbose") {
      run.Verbose = true;
    } else {
      return false;
    }
    ++i;
  }
  *first = i;
  return argc - i == 3;
}

}  // namespace

void Warn(RunState& run, int64_t line, const std::string& what) {
  EndOpenLine(run);
  WriteErrorLine(run.ListName + ":" + std::to_string(line) +
                 ": warning: " + what);
}

int RunConverter(int argc, const char* const argv[]) {
  ClaimStandardHandles();
  InstallStopHandling();
  ResetIoError();
  RunState run;
  run.Console = OpenConsole();

  if (argc == 2) {
    std::string_view arg = argv[1];
    if (arg == "--version") {
      WriteLine(run.Console, "ovx2bbs " OVX2BBS_VERSION);
      return Finish(run, kExitConverted);
    }
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      WriteTitle(run.Console);
      WriteHelp(run.Console);
      return Finish(run, kExitConverted);
    }
  }

  int first = 1;
  if (!ParseOptions(run, argc, argv, &first)) {
    WriteTitle(run.Console);
    WriteUsage(run.Console);
    return Finish(run, kExitUsage);
  }
  const char* const* args = argv + first;
  if (!ParseSwitch(args[2], &run.Kind)) {
    WriteTitle(run.Console);
    WriteLine(run.Console, "Invalid switch!");
    return Finish(run, kExitUsage);
  }
  run.ListName = args[0];

  // The target is opened before the list, so a missing list still leaves a
  // new, empty target; and before the title, which must not go into it.
  run.TargetFile = OpenAreaFile(
      args[1],
      run.Kind == TargetKind::kTornado ? kTornadoLayout : kMaximusLayout,
      run.DryRun);
  const TextFile* opened = AreaText(run.TargetFile);
  if (opened == nullptr || !IsStdoutFile(opened)) WriteTitle(run.Console);
  run.SourceFile = OpenRead(args[0], "source file");
  // The list would read back the blocks appended to it as areas of its own, and
  // the file would fill with junk; a device such as /dev/null may well be both.
  const TextFile* target = AreaText(run.TargetFile);
  if (run.SourceFile != nullptr && target != nullptr && IsDiskFile(target) &&
      SameFile(run.SourceFile, target)) {
    FailWith("source and target are the same file", args[1], "");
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
  if (run.Verbose) WriteAddedList(run);
  CloseFile(run.SourceFile);
  return Finish(run, kExitConverted);
}
