// One run of the converter: the command line, the title and usage texts, the
// steps of the conversion and the closing count. A failure ends the run at
// the step it happens in, and is told once, on stderr, when the run ends.
#ifndef OVX2BBS_DRIVER_RUN_H_
#define OVX2BBS_DRIVER_RUN_H_

// Exit statuses. A keyboard break ends the process with 255 from the platform
// layer.
constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Converted, and areas were added (or with -n would be): given only with
// --exit-code, so that cron can compile the BBS's files just when needed.
constexpr int kExitAdded = 3;

// How a run goes about its work, beyond what the command line says.
struct RunSettings {
  // Read the file-area file again before every area, instead of keeping an
  // index of it: the reference the differential test holds the index to.
  bool reread_every_area = false;
};

// Runs the converter on a command line as main receives it; returns the exit
// status.
int RunConverter(int argc, const char* const argv[],
                 const RunSettings& settings = RunSettings());

#endif  // OVX2BBS_DRIVER_RUN_H_
