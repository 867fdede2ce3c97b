// Runs the built program in a scratch directory and captures what it did, byte
// for byte. The program is $OVX2BBS (set by CTest); $OVX2BBS_RUNNER, when set,
// is a command put before it (an emulator, say), split at blanks.
#ifndef OVX2BBS_TESTS_E2E_H_
#define OVX2BBS_TESTS_E2E_H_

#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// A directory of its own for one test, removed with everything in it
// afterwards; made in the temporary folder, or in parent.
class ScratchDir {
 public:
  ScratchDir();
  explicit ScratchDir(const std::string& parent);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const {
    return path_ + "/" + name;
  }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
// The file's bytes, or nothing when it does not exist.
std::optional<std::string> ReadBytes(const std::string& path);

struct RunOptions {
  std::string stdout_path;      // where stdout goes instead of being captured
  std::string stderr_path;      // the same for stderr
  bool outputs_append = false;  // those two opened as ">>" opens them
  // "NAME=value" settings for the child. Of the environment's, LC_ALL,
  // LC_CTYPE and LANG are dropped: a run starts with no locale named.
  std::vector<std::string> env;
  bool env_cleared = false;    // the child gets nothing but env
  bool stdout_closed = false;  // the program starts without stdout
  bool stderr_closed = false;  // or without stderr
  bool break_ignored =
      false;  // started with SIGINT ignored, as a background job
  long file_size_limit = -1;  // RLIMIT_FSIZE for the child, in bytes
  // Drop root rights in the child: it runs as nobody, from a copy of the
  // program that nobody can reach (see NobodyCannotRun).
  bool as_nobody = false;
  bool errors_on_terminal = false;  // RunOnTerminal: stderr goes there too
  const char* program =
      "OVX2BBS";  // the environment setting that names the program
  // A run still going after this long is killed and fails its test; ten times
  // as long with a runner.
  int time_limit_s = 60;
};

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
  long peak_kb = 0;  // the child's peak resident memory
};

// The program named by the environment setting, with the runner in front.
std::vector<std::string> ProgramCommand(const char* program = "OVX2BBS");

// True when the program under test is the Windows build (run through a runner).
bool TestingWindowsBuild();

// True when a runner (valgrind, wine) goes before the program.
bool HasRunner();

// Why a run as nobody cannot be made here, or empty when it can. Such a run
// starts a copy of the program in a folder of its own that everyone may enter,
// so it works from a clone in a folder only its owner may enter (root's home);
// it cannot when the temporary folder is closed to nobody, or nobody is
// unknown.
std::string NobodyCannotRun();

// Why a run that this user's rights refuse something cannot be made here, or
// empty when it can: as root, such a run is made as nobody (RunOptions).
std::string RightsCannotBeRefused();

// The system's words for a failure, as the program under test gets them.
enum class Why {
  kNoSuchFile,
  kNoSuchPath,
  kIsDirectory,
  kDenied,
  kNoSpace,
  kTooLarge,
  kBrokenPipe
};
std::string Reason(Why why);

// Starts the program in dir with these arguments; Wait collects it.
pid_t Start(const std::string& dir, const std::vector<std::string>& args,
            const RunOptions& options, const std::string& capture_dir);
RunResult Wait(pid_t pid, const std::string& capture_dir);

RunResult RunProgram(const std::string& dir,
                     const std::vector<std::string>& args,
                     const RunOptions& options = RunOptions());

// Runs the program with stdout on a terminal (a pseudo-terminal passing bytes
// as they are) and these extra environment settings; out holds what the
// terminal received. Of the options, the file-size limit and whether stderr
// goes to the terminal too count.
RunResult RunOnTerminal(const std::string& dir,
                        const std::vector<std::string>& args,
                        const std::vector<std::string>& env,
                        const RunOptions& options = RunOptions());

// What a run with no locale named shows a person of text a code page 866
// file holds: in UTF-8, utf8; the Windows build, where the console's code
// page decides and is neither UTF-8 nor 866 here, as the file holds it, held.
std::string Shown(const std::string& utf8, const std::string& held);

// Shows bytes in a failure message with control and high bytes escaped.
std::string Visible(const std::string& bytes);

// Files before a run, and after it: a value of nullopt means the file must not
// exist.
using FileSet = std::map<std::string, std::optional<std::string>>;

struct E2eCase {
  const char* name;
  std::vector<std::string> args;
  FileSet before;
  std::string out;
  std::string err;
  int status;
  FileSet after;  // files not named here must be as they were before
};

inline void PrintTo(const E2eCase& c, std::ostream* os) { *os << c.name; }

// Names each test of a table after its row.
struct RowName {
  template <typename Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return info.param.name;
  }
};

// ---- What the program writes, spelled out once for every test.

// The title every run begins with.
constexpr char kTitle[] = "\r\nOrvex to BBS filearea convertor\r\n\r\n";

// The title and usage the program shows after a mistake: one line for each
// layout of the table.
std::string UsageText();

// Console text of a run with these marks: '+' an area added, '.' one already
// present.
std::string Console(const std::string& marks);

// The lines, each ended with eol.
std::string Lines(std::initializer_list<std::string> lines,
                  const std::string& eol);

// The line end a new Maximus file gets from the program under test: the
// host's.
std::string NewFileEol();

// The blocks the program appends for one area.
std::string Tornado(const std::string& name, const std::string& path,
                    const std::string& eol = "\r\n");
std::string Maximus(int number, const std::string& name,
                    const std::string& path, const std::string& eol = "\r\n");
// How every block of the layout the switch selects ends, in a new file.
std::string BlockEnd(const std::string& sw);

// ---- Long runs that faults can cut short.

// An areas list of count areas numbered from first: tag<n>, path
// c:\files\<n>\ and description "Files number <n>".
std::string Areas(int count, int first = 0);

// A conversion run to its end without faults: the bytes a faulty run may hold a
// prefix of, and where each block ends.
struct Reference {
  std::string bytes;
  std::vector<size_t> ends;  // the prefix's end as kept, then each block's
};
Reference Convert(const std::string& source, const std::string& prefix,
                  const char* sw);

// How many whole blocks the target holds, or -1 when it is not the reference
// cut at the end of a block.
int WholeBlocks(const std::string& target, const Reference& ref);

int Marks(const std::string& out, char mark);

// What the program warns of the list named src: "ovx2bbs: src:<line>:
// warning: <what>".
std::string Warning(int line, const std::string& what);
std::string NotDirectory(int line, const std::string& path,
                         const std::string& tag);
// "area" inside the description of area tag began a new area.
std::string AreaInDescription(int line, const std::string& word,
                              const std::string& tag);

// An undo record as the version before wrote it, for a run that found the
// file holding found and cut it at cut (its FNV-1a sum of the bytes before
// the cut, the tail it cut off).
std::string OldRecord(const std::string& found, size_t cut);

// Waits until the file holds more than `more_than` bytes; false when it never
// does within a minute (slow runners, valgrind, wine).
bool WaitForBytes(const std::string& path, size_t more_than);

// Writes the list into a FIFO and then keeps it open until told to end, so
// that the run waits for more; the rest of the list, if any, comes then.
class HeldList {
 public:
  HeldList(const std::string& path, const std::string& bytes,
           const std::string& rest = "");
  // Lets the list end, so that the run can finish.
  void End() { end_ = true; }
  ~HeldList();

 private:
  void Put(int fd, const std::string& bytes);

  std::atomic<bool> stop_{false};
  std::atomic<bool> end_{false};
  std::thread writer_;
};

// Runs one case in a fresh scratch directory and checks stdout, stderr, exit
// status and every file byte for byte.
void CheckCase(const E2eCase& c);

#endif  // OVX2BBS_TESTS_E2E_H_
