// One run of the converter: the command line, the title and usage texts, the
// conversion and the closing count. Failures are kept by the text layer and
// reported once, on stderr, when the run ends.
#ifndef OVX2BBS_DRIVER_RUN_H_
#define OVX2BBS_DRIVER_RUN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "targets/areafile.h"
#include "text/textfile.h"

enum class TargetKind { kTornado, kMaximus };

// Exit statuses. A keyboard break ends the process with 255 from the platform
// layer.
constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// An area appended, for the verbose listing.
struct AddedArea {
  int64_t number;  // 0 for a layout without numbers
  ShortString name;
  ShortString path;
};

// What lasts for a whole run.
struct RunState {
  TextFile* SourceFile = nullptr;
  AreaFile* TargetFile = nullptr;
  TextFile* Console = nullptr;
  TargetKind Kind = TargetKind::kTornado;
  int64_t NewAreaCount = 0;  // never wraps, however long the list
  std::string ListName;      // as given, for warnings
  bool DryRun = false;       // read both files, print everything, write nothing
  bool Verbose = false;      // list the areas appended after the count
  std::vector<AddedArea> Added;
};

// A warning about the list, on stderr as "ovx2bbs: <list>:<line>: warning:
// <what>", on a line of its own. It changes nothing else.
void Warn(RunState& run, int64_t line, const std::string& what);

// Runs the converter on a command line as main receives it; returns the exit
// status.
int RunConverter(int argc, const char* const argv[]);

#endif  // OVX2BBS_DRIVER_RUN_H_
