#include "e2e.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "targets/layout.h"

namespace fs = std::filesystem;

ScratchDir::ScratchDir() : ScratchDir(fs::temp_directory_path().string()) {}

ScratchDir::ScratchDir(const std::string& parent) {
  std::string pattern = (fs::path(parent) / "ovx2bbs-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  path_ = made;
  // Open to all for reading, so that a child running as nobody can work in it;
  // written only by its owner, as a folder root may append in must be.
  chmod(path_.c_str(), 0755);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << path;
}

std::optional<std::string> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

namespace {

// A child starts with no locale named, as under cron, and takes what its test
// sets. Wine, though, words its own failure reasons by LANG (the Windows
// program itself goes by the console's code page), so under wine it stays at
// the one value the parent gave it before the fork (FixLanguageOfWine). In the
// child nothing may allocate: a thread of the parent may have held the
// allocator's lock at the fork, and would never let go of it there.
void ForgetLocale(bool windows) {
  for (const char* setting : {"LC_ALL", "LC_CTYPE"}) unsetenv(setting);
  if (!windows) unsetenv("LANG");
}

// In the parent, before a fork: wine's own reasons in one language, whatever
// the machine running the tests has. True for the Windows build.
bool FixLanguageOfWine() {
  bool windows = TestingWindowsBuild();
  if (windows) setenv("LANG", "C.UTF-8", 1);
  return windows;
}

bool IsReference(const char* program_setting) {
  return std::string(program_setting) == "OVX2BBS_REREAD";
}

const char* ProgramPath(const char* program_setting) {
  const char* program = std::getenv(program_setting);
  if (program != nullptr) return program;
  return IsReference(program_setting) ? OVX2BBS_REREAD_PROGRAM
                                      : OVX2BBS_PROGRAM;
}

using Clock = std::chrono::steady_clock;

// A run still going: what it is, so that a hang names its run, and when it
// must have ended.
struct Started {
  std::string command;
  int limit_s;
  Clock::time_point deadline;
};

std::map<pid_t, Started>& Running() {
  static std::map<pid_t, Started> running;
  return running;
}

void NoteStarted(pid_t pid, const std::vector<std::string>& command,
                 const RunOptions& options) {
  Started started;
  for (const auto& word : command) {
    started.command += (started.command.empty() ? "" : " ") + word;
  }
  started.limit_s = options.time_limit_s;
  // valgrind and wine are slow, but not this slow.
  if (HasRunner()) started.limit_s *= 10;
  started.deadline = Clock::now() + std::chrono::seconds(started.limit_s);
  Running()[pid] = started;
}

// Ends a run that overran its time limit and fails the test, saying which run.
void KillOverdue(pid_t pid) {
  Started& started = Running()[pid];
  kill(pid, SIGKILL);
  ADD_FAILURE() << "a run did not end within " << started.limit_s
                << " s and was killed: " << started.command;
  started.deadline = Clock::time_point::max();  // killed once, failed once
}

// A copy of the program in a folder of its own that everyone may enter, made
// at the first run as nobody and removed when the tests end.
class NobodyProgram {
 public:
  NobodyProgram() {
    std::string pattern =
        (fs::temp_directory_path() / "ovx2bbs-bin-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      why_ = "no folder for a copy of the program: " + pattern;
      return;
    }
    dir_ = pattern;
    path_ = dir_ + "/" + fs::path(ProgramPath("OVX2BBS")).filename().string();
    std::error_code error;
    fs::copy_file(ProgramPath("OVX2BBS"), path_, error);
    if (error || chmod(dir_.c_str(), 0755) != 0 ||
        chmod(path_.c_str(), 0755) != 0) {
      why_ = "cannot copy the program to " + path_;
      return;
    }
    if (!Reachable()) {
      why_ = "nobody cannot reach " + path_ +
             " (is the temporary folder closed to other users?)";
    }
  }
  ~NobodyProgram() {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  const std::string& path() const { return path_; }
  const std::string& why() const { return why_; }

 private:
  // Asked of nobody itself, since root passes every check of the rights.
  bool Reachable() const {
    struct passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) return false;
    pid_t pid = fork();
    if (pid == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
          setuid(nobody->pw_uid) != 0) {
        _exit(2);
      }
      _exit(access(path_.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

  std::string dir_;
  std::string path_;
  std::string why_;
};

const NobodyProgram& CopyForNobody() {
  static NobodyProgram copy;
  return copy;
}

}  // namespace

std::string NobodyCannotRun() {
  if (getpwnam("nobody") == nullptr) return "this machine has no user nobody";
  return CopyForNobody().why();
}

std::string RightsCannotBeRefused() {
  if (TestingWindowsBuild()) {
    return "wine runs only from a prefix of the user's own, not as nobody";
  }
  if (geteuid() == 0 && !NobodyCannotRun().empty()) {
    return "root may write anything, and a run as nobody cannot be made: " +
           NobodyCannotRun();
  }
  return "";
}

std::vector<std::string> ProgramCommand(const char* program_setting) {
  std::vector<std::string> command;
  // The reference program is always the one built beside the tests.
  const char* runner = std::getenv("OVX2BBS_RUNNER");
  if (runner != nullptr && !IsReference(program_setting)) {
    std::istringstream words(runner);
    for (std::string w; words >> w;) command.push_back(w);
  }
  command.push_back(ProgramPath(program_setting));
  return command;
}

bool HasRunner() { return std::getenv("OVX2BBS_RUNNER") != nullptr; }

bool TestingWindowsBuild() {
  std::string program = ProgramPath("OVX2BBS");
  return program.size() > 4 &&
         program.compare(program.size() - 4, 4, ".exe") == 0;
}

std::string Shown(const std::string& utf8, const std::string& held) {
  return TestingWindowsBuild() ? held : utf8;
}

std::string Reason(Why why) {
  // Under wine, the system's messages are wine's own.
  static const char* const kPosix[] = {"No such file or directory",
                                       "No such file or directory",
                                       "Is a directory",
                                       "Permission denied",
                                       "No space left on device",
                                       "File too large",
                                       "Broken pipe"};
  static const char* const kWindows[] = {
      "File not found", "Path not found",  "Access denied",     "Access denied",
      "Disk full",      "General failure", "Pipe not connected"};
  int i = static_cast<int>(why);
  return TestingWindowsBuild() ? kWindows[i] : kPosix[i];
}

pid_t Start(const std::string& dir, const std::vector<std::string>& args,
            const RunOptions& options, const std::string& capture_dir) {
  std::vector<std::string> command = ProgramCommand(options.program);
  if (options.as_nobody) {
    if (!NobodyCannotRun().empty()) {
      ADD_FAILURE() << "a run as nobody: " << NobodyCannotRun();
      return -1;
    }
    command.back() = CopyForNobody().path();
  }
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string out_path = options.stdout_path.empty() ? capture_dir + "/stdout"
                                                     : options.stdout_path;
  std::string err_path = options.stderr_path.empty() ? capture_dir + "/stderr"
                                                     : options.stderr_path;

  // The program ignores SIGXFSZ itself; the Windows build, under wine, cannot,
  // so there it is ignored across exec to show the failed write.
  bool windows = FixLanguageOfWine();
  auto size_signal = windows ? SIG_IGN : SIG_DFL;
  pid_t pid = fork();
  if (pid > 0) NoteStarted(pid, command, options);
  if (pid != 0) return pid;
  // The child: only async-signal-safe calls from here on matter, and failures
  // end it with a status no test expects.
  int mode = O_WRONLY | O_CREAT | (options.outputs_append ? O_APPEND : O_TRUNC);
  int out = open(out_path.c_str(), mode, 0666);
  int err = open(err_path.c_str(), mode, 0666);
  int in = open("/dev/null", O_RDONLY);
  if (out < 0 || err < 0 || in < 0) _exit(120);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  for (int fd : {out, err, in}) {
    if (fd > 2) close(fd);
  }
  if (options.stdout_closed) close(1);
  if (options.stderr_closed) close(2);
  if (chdir(dir.c_str()) != 0) _exit(121);
  if (options.file_size_limit >= 0) {
    struct rlimit limit = {static_cast<rlim_t>(options.file_size_limit),
                           static_cast<rlim_t>(options.file_size_limit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(122);
    signal(SIGXFSZ, size_signal);
  }
  if (options.as_nobody) {
    struct passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr || setgroups(0, nullptr) != 0 ||
        setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
      _exit(123);
    }
  }
  // What the program writes for a person depends on the locale: every run
  // starts with none named, as under cron, and takes what the test sets.
  if (options.env_cleared) {
    clearenv();
  } else {
    ForgetLocale(windows);
  }
  for (const auto& setting : options.env) {
    putenv(const_cast<char*>(setting.c_str()));
  }
  // The test runner may leave SIGINT ignored or blocked; the program must see
  // it.
  signal(SIGINT, options.break_ignored ? SIG_IGN : SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execvp(argv[0], argv.data());
  _exit(124);
}

RunResult Wait(pid_t pid, const std::string& capture_dir) {
  RunResult result;
  if (pid <= 0) {
    ADD_FAILURE() << "the program could not be started";
    return result;
  }
  int status = 0;
  struct rusage usage = {};
  // Looked at often at first, so that the many short runs are not slowed.
  useconds_t pause_us = 100;
  for (;;) {
    pid_t ended = wait4(pid, &status, WNOHANG, &usage);
    if (ended == pid || (ended < 0 && errno != EINTR)) break;
    if (Clock::now() > Running()[pid].deadline) KillOverdue(pid);
    usleep(pause_us);
    pause_us = std::min<useconds_t>(pause_us * 2, 10000);
  }
  Running().erase(pid);
  result.peak_kb = usage.ru_maxrss;
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
  result.out = ReadBytes(capture_dir + "/stdout").value_or("");
  result.err = ReadBytes(capture_dir + "/stderr").value_or("");
  // The Windows C runtime ends stderr lines with CR LF, as Windows does.
  if (TestingWindowsBuild()) {
    std::string folded;
    folded.reserve(result.err.size());
    for (size_t i = 0; i < result.err.size(); ++i) {
      if (result.err[i] == '\r' && i + 1 < result.err.size() &&
          result.err[i + 1] == '\n') {
        continue;
      }
      folded += result.err[i];
    }
    result.err = std::move(folded);
  }
  return result;
}

RunResult RunProgram(const std::string& dir,
                     const std::vector<std::string>& args,
                     const RunOptions& options) {
  ScratchDir capture;
  RunResult result;
  for (int attempt = 0; attempt < 3; ++attempt) {
    result = Wait(Start(dir, args, options, capture.path()), capture.path());
    // Under heavy parallel load wine now and then fails to start a program:
    // status 1 and no output at all, which the program itself never gives (it
    // writes its title first, and a failure line on stderr). Nothing ran, so
    // it is started again.
    bool launch_failed = TestingWindowsBuild() && result.status == 1 &&
                         result.out.empty() && result.err.empty();
    if (!launch_failed) break;
  }
  return result;
}

RunResult RunOnTerminal(const std::string& dir,
                        const std::vector<std::string>& args,
                        const std::vector<std::string>& env,
                        const RunOptions& options) {
  RunResult result;
  int master = -1;
  int slave = -1;
  struct termios raw;
  cfmakeraw(&raw);
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return result;
  }
  std::vector<std::string> command = ProgramCommand();
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  bool windows = FixLanguageOfWine();
  auto size_signal = windows ? SIG_IGN : SIG_DFL;
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    dup2(slave, 1);
    if (options.errors_on_terminal) dup2(slave, 2);
    if (chdir(dir.c_str()) != 0) _exit(121);
    if (options.file_size_limit >= 0) {
      struct rlimit limit = {static_cast<rlim_t>(options.file_size_limit),
                             static_cast<rlim_t>(options.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(122);
      signal(SIGXFSZ, size_signal);
    }
    ForgetLocale(windows);
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    execvp(argv[0], argv.data());
    _exit(124);
  }
  close(slave);
  if (pid < 0) {
    close(master);
    ADD_FAILURE() << "the program could not be started";
    return result;
  }
  NoteStarted(pid, command, options);
  char buf[4096];
  for (;;) {
    struct pollfd ready = {master, POLLIN, 0};
    auto left = Running()[pid].deadline - Clock::now();
    int left_ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(left).count());
    int polled = left_ms <= 0 ? 0 : poll(&ready, 1, left_ms);
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      KillOverdue(pid);
      break;
    }
    ssize_t got = read(master, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO once the program has closed its side
    result.out.append(buf, static_cast<size_t>(got));
  }
  close(master);
  result.status = Wait(pid, "/nonexistent").status;
  return result;
}

std::string Visible(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n\n";
    } else if (c < 32 || c >= 127 || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

void CheckCase(const E2eCase& c) {
  SCOPED_TRACE(c.name);
  ScratchDir dir;
  for (const auto& [name, bytes] : c.before) {
    if (bytes) WriteBytes(dir / name, *bytes);
  }
  RunResult r = RunProgram(dir.path(), c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(Visible(r.out), Visible(c.out));
  EXPECT_EQ(r.err, c.err);
  FileSet expected = c.before;
  for (const auto& [name, bytes] : c.after) expected[name] = bytes;
  for (const auto& [name, bytes] : expected) {
    std::optional<std::string> got = ReadBytes(dir / name);
    if (!bytes) {
      EXPECT_FALSE(got.has_value()) << name << " must not exist";
    } else if (!got) {
      ADD_FAILURE() << name << " is missing";
    } else {
      EXPECT_EQ(Visible(*got), Visible(*bytes)) << "in " << name;
    }
  }
}

std::string Console(const std::string& marks) {
  std::string out(kTitle);
  int added = 0;
  for (char m : marks) {
    out += m == '+' ? '\xB1' : '\xB0';
    added += m == '+';
  }
  return out + "\r\nTotal " + std::to_string(added) + " new area(s)\r\n";
}

std::string Lines(std::initializer_list<std::string> lines,
                  const std::string& eol) {
  std::string text;
  for (const auto& l : lines) text += l + eol;
  return text;
}

std::string NewFileEol() { return TestingWindowsBuild() ? "\r\n" : "\n"; }

namespace {

// What goes between a path and "FILES.BBS": nothing after a separator, else
// the path's own kind of separator.
std::string ListSeparator(const std::string& path) {
  if (path.empty() || path.back() == '\\' || path.back() == '/') return "";
  bool unix_path = path.find('/') != std::string::npos &&
                   path.find('\\') == std::string::npos;
  return unix_path ? "/" : "\\";
}

}  // namespace

std::string Tornado(const std::string& name, const std::string& path,
                    const std::string& eol) {
  return Lines({"[FileArea]", "Name           \"" + name + "\"",
                "DLPath         " + path,
                "FileList       " + path + ListSeparator(path) + "FILES.BBS",
                "ULPath         " + path, "Scan_NewFiles  Yes",
                "DL_Security    0", "UL_Security    0", "List_Security  0",
                "Show_Security  0", "Group          ALL", ";"},
               eol);
}

std::string Maximus(int number, const std::string& name,
                    const std::string& path, const std::string& eol) {
  return Lines({"FileArea " + std::to_string(number), "   ACS          Demoted",
                "   Desc         " + name, "   Download     " + path,
                "   Upload       " + path, "End FileArea", ";"},
               eol);
}

std::string UsageText() {
  std::string usage = std::string(kTitle) +
                      "Example: ovx2bbs.exe ovxareas.ini filearea.ctl "
                      "<switch>\r\nAvailable switches are:\r\n";
  for (const TargetLayout* layout : Layouts()) {
    usage += std::string(layout->usage) + "\r\n";
  }
  return usage;
}

std::string BlockEnd(const std::string& sw) {
  if (sw == "-T") return Lines({"Group          ALL", ";"}, "\r\n");
  return Lines({"End FileArea", ";"}, NewFileEol());
}

std::string Areas(int count, int first) {
  std::string source;
  for (int i = first; i < first + count; ++i) {
    std::string n = std::to_string(i);
    source += "AREA tag" + n + " c:\\files\\" + n + "\\\r\nDESC Files number " +
              n + "\r\nLINKS 2:5020/1\r\n";
  }
  return source;
}

Reference Convert(const std::string& source, const std::string& prefix,
                  const char* sw) {
  ScratchDir dir;
  WriteBytes(dir / "src", source);
  if (!prefix.empty()) WriteBytes(dir / "tgt", prefix);
  RunResult r = RunProgram(dir.path(), {"src", "tgt", sw});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string bytes = ReadBytes(dir / "tgt").value_or("");
  // The prefix as kept: an end-of-file mark in it is cut by the first append.
  size_t kept = static_cast<size_t>(
      std::mismatch(prefix.begin(), prefix.end(), bytes.begin(), bytes.end())
          .first -
      prefix.begin());
  Reference ref{bytes, {kept}};
  size_t first_end = ref.bytes.find('\n', prefix.size());
  std::string eol = first_end != std::string::npos && first_end > 0 &&
                            ref.bytes[first_end - 1] == '\r'
                        ? "\r\n"
                        : "\n";
  if (std::string_view(sw) == "-S") {
    // A Synchronet section ends where the next begins, or at the end; the
    // first holds the library's section before its own.
    const std::string opens = eol + "[dir:";
    size_t at = ref.bytes.find(opens, kept);
    if (at != std::string::npos) at = ref.bytes.find(opens, at + 1);
    for (; at != std::string::npos; at = ref.bytes.find(opens, at + 1)) {
      ref.ends.push_back(at + eol.size());
    }
    if (ref.bytes.size() > kept) ref.ends.push_back(ref.bytes.size());
    return ref;
  }
  std::string end = eol + ";" + eol;
  for (size_t at = ref.bytes.find(end, prefix.size()); at != std::string::npos;
       at = ref.bytes.find(end, at + 1)) {
    ref.ends.push_back(at + end.size());
  }
  return ref;
}

int WholeBlocks(const std::string& target, const Reference& ref) {
  auto at = std::find(ref.ends.begin(), ref.ends.end(), target.size());
  if (at == ref.ends.end() ||
      ref.bytes.compare(0, target.size(), target) != 0) {
    return -1;
  }
  return static_cast<int>(at - ref.ends.begin());
}

int Marks(const std::string& out, char mark) {
  return static_cast<int>(std::count(out.begin(), out.end(), mark));
}

namespace {

// The FNV-1a sum the version before wrote into its records.
std::string OldSum(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(h));
  return text;
}

}  // namespace

std::string OldRecord(const std::string& found, size_t cut) {
  std::string tail;
  for (unsigned char c : found.substr(cut)) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    tail += hex;
  }
  size_t summed = std::min<size_t>(cut, 4096);
  return "ovx2bbs undo record 1\nlength " + std::to_string(found.size()) +
         "\ncut " + std::to_string(cut) + "\nsum " + std::to_string(summed) +
         " " + OldSum(found.substr(cut - summed, summed)) + "\ntail " + tail +
         "\n";
}

std::string Warning(int line, const std::string& what) {
  return "ovx2bbs: src:" + std::to_string(line) + ": warning: " + what + "\n";
}

std::string NotDirectory(int line, const std::string& path,
                         const std::string& tag) {
  return Warning(line, "the path " + path + " of area " + tag +
                           " does not look like a directory (no \\, / or :)");
}

std::string AreaInDescription(int line, const std::string& word,
                              const std::string& tag) {
  return Warning(line, "\"" + word + "\" in the description of area " + tag +
                           " began a new area: a description cannot hold the "
                           "word \"area\"");
}

bool WaitForBytes(const std::string& path, size_t more_than) {
  auto deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    auto bytes = ReadBytes(path);
    if (bytes && bytes->size() > more_than) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

HeldList::HeldList(const std::string& path, const std::string& bytes,
                   const std::string& rest) {
  if (mkfifo(path.c_str(), 0666) != 0) return;
  writer_ = std::thread([this, path, bytes, rest] {
    // A run killed before it read the whole list must not end the tests: the
    // write fails instead (held for this thread only, where the write is).
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    // Not inherited by the runs started meanwhile: a run holding a writer
    // would keep the list from ever ending.
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    Put(fd, bytes);
    while (!stop_ && !end_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Put(fd, rest);
    close(fd);
  });
}

HeldList::~HeldList() {
  stop_ = true;
  if (writer_.joinable()) writer_.join();
}

void HeldList::Put(int fd, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size() && !stop_;) {
    ssize_t put = write(fd, bytes.data() + at,
                        std::min<size_t>(65536, bytes.size() - at));
    if (put <= 0) break;
    at += static_cast<size_t>(put);
  }
}
