// One run of the converter: the command line, the title and usage texts, the
// conversion and the closing count. Failures are kept by the text layer and
// reported once, on stderr, when the run ends.
#ifndef OVX2BBS_DRIVER_RUN_H_
#define OVX2BBS_DRIVER_RUN_H_

#include <cstdint>

#include "targets/areafile.h"
#include "text/textfile.h"

enum class TargetKind { kTornado, kMaximus };

// Exit statuses. A keyboard break ends the process with 255 from the platform
// layer.
constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// What lasts for a whole run.
struct RunState {
  TextFile* SourceFile = nullptr;
  AreaFile* TargetFile = nullptr;
  TextFile* Console = nullptr;
  TargetKind Kind = TargetKind::kTornado;
  int64_t NewAreaCount = 0;  // never wraps, however long the list
};

// Runs the converter on a command line as main receives it; returns the exit
// status.
int RunConverter(int argc, const char* const argv[]);

#endif  // OVX2BBS_DRIVER_RUN_H_
