// POSIX side of the platform layer.
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "text/platform.h"

namespace {

int Fd(PlatformHandle h) { return static_cast<int>(h); }

PlatformHandle OpenWith(const std::string& name, int flags, int* err) {
  int fd;
  do {
    fd = open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *err = errno;
    return kNoHandle;
  }
  return fd;
}

// The requests to stop that are held while blocks are written.
constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void OnBreak(int) { _exit(255); }

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kStops) sigaddset(&set, sig);
  return set;
}

bool IgnoredAtStart(int sig) {
  struct sigaction old;
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

}  // namespace

PlatformHandle PlatformOpenRead(const std::string& name, int* err) {
  return OpenWith(name, O_RDONLY, err);
}

PlatformHandle PlatformOpenTarget(const std::string& name, bool create,
                                  int* write_err, int* err) {
  *write_err = 0;
  struct stat st;
  bool exists = stat(name.c_str(), &st) == 0;
  if (!create && (!exists || !S_ISREG(st.st_mode))) {
    *err = 0;
    return kNoHandle;
  }
  // Opened for reading too, a FIFO would never wait for its reader: the blocks
  // would sit in the pipe and be lost when the run ends.
  if (exists && S_ISFIFO(st.st_mode)) {
    return OpenWith(name, O_WRONLY | O_APPEND, err);
  }
  PlatformHandle h =
      OpenWith(name, O_RDWR | O_APPEND | (create ? O_CREAT : 0), err);
  if (h != kNoHandle) return h;
  if (*err != EACCES && *err != EPERM && *err != EROFS) return kNoHandle;
  // A file this user may only read can still be compared with; it fails at
  // the first block to append.
  int refused = *err;
  h = OpenWith(name, O_RDONLY, err);
  if (h == kNoHandle) {
    *err = refused;
    return kNoHandle;
  }
  *write_err = refused;
  return h;
}

HandleKind PlatformKind(PlatformHandle h) {
  struct stat st;
  if (fstat(Fd(h), &st) != 0) return HandleKind::kDevice;
  if (S_ISREG(st.st_mode)) return HandleKind::kDisk;
  if (S_ISFIFO(st.st_mode)) return HandleKind::kPipe;
  return HandleKind::kDevice;
}

bool PlatformIsTerminal(PlatformHandle h) { return isatty(Fd(h)) == 1; }

PlatformHandle PlatformStdout() { return STDOUT_FILENO; }

bool PlatformStderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool PlatformSameFile(PlatformHandle a, PlatformHandle b) {
  struct stat sa;
  struct stat sb;
  return fstat(Fd(a), &sa) == 0 && fstat(Fd(b), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool PlatformLock(PlatformHandle h, bool wait, int* err) {
  int rc;
  do {
    rc = flock(Fd(h), LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return true;
  if (errno == EWOULDBLOCK) {
    *err = 0;
    return false;
  }
  // No locks here (some network file systems): nothing to wait for.
  if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return true;
  *err = errno;
  return false;
}

long PlatformRead(PlatformHandle h, void* buf, size_t n, int* err) {
  ssize_t got;
  do {
    got = read(Fd(h), buf, n);
  } while (got < 0 && errno == EINTR);
  if (got < 0) *err = errno;
  return static_cast<long>(got);
}

long PlatformReadAt(PlatformHandle h, int64_t offset, void* buf, size_t n,
                    int* err) {
  ssize_t got;
  do {
    got = pread(Fd(h), buf, n, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got < 0) *err = errno;
  return static_cast<long>(got);
}

bool PlatformLength(PlatformHandle h, int64_t* length, int* err) {
  struct stat st;
  if (fstat(Fd(h), &st) != 0) {
    *err = errno;
    return false;
  }
  *length = st.st_size;
  return true;
}

bool PlatformTruncate(PlatformHandle h, int64_t length, int* err) {
  int rc;
  do {
    rc = ftruncate(Fd(h), static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    *err = errno;
    return false;
  }
  return true;
}

bool PlatformWriteAll(PlatformHandle h, const void* buf, size_t n, int* err) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t put = write(Fd(h), p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      *err = errno;
      return false;
    }
    if (put == 0) {
      *err = kErrShortWrite;
      return false;
    }
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

bool PlatformSync(PlatformHandle h, int* err) {
  int rc;
  do {
    rc = fsync(Fd(h));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    *err = errno;
    return false;
  }
  return true;
}

bool PlatformClose(PlatformHandle h, int* err) {
  // After EINTR the descriptor is gone on Linux, so close is never retried.
  if (close(Fd(h)) != 0 && errno != EINTR) {
    *err = errno;
    return false;
  }
  return true;
}

void PlatformWriteError(std::string_view line) {
  std::string text(line);
  text += '\n';
  const char* p = text.data();
  size_t n = text.size();
  while (n > 0) {
    ssize_t put = write(STDERR_FILENO, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // nowhere left to tell it
    p += put;
    n -= static_cast<size_t>(put);
  }
}

std::string PlatformReason(int err) {
  if (err == kErrNotOpen) return "file is not open";
  if (err == kErrShortWrite) return "write cut short";
  return std::strerror(err);
}

void PlatformInstallStop() {
  // A job started in the background ignores Ctrl-C on purpose.
  if (!IgnoredAtStart(SIGINT)) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnBreak;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
  }
  // The other stops keep their own action: held while blocks are written, they
  // end the run right after, by that same signal, so the caller sees what
  // ended it.
  //
  // A closed pipe on stdout or as the target is a failed write like any other,
  // reported as such, not a silent end of the process.
  signal(SIGPIPE, SIG_IGN);
  // A writer that cannot take more (a full disk under a size limit) must fail
  // like any refused write, not end the process.
  signal(SIGXFSZ, SIG_IGN);
}

void PlatformClaimStandardHandles() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one. Read-only, so that the console
    // still fails as a closed one did.
    int taken = open("/dev/null", O_RDONLY);
    if (taken != fd && taken >= 0) close(taken);
  }
}

void PlatformHoldStop() {
  sigset_t set = StopSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void PlatformReleaseStop() {
  sigset_t set = StopSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

namespace {

// The name of the locale that sets the character type, as the environment
// gives it: LC_ALL, else LC_CTYPE, else LANG.
std::string LocaleName() {
  for (const char* setting : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(setting);
    if (name != nullptr && *name != '\0') return name;
  }
  return "";
}

bool NamesUtf8(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(c));
  return name.find("utf-8") != std::string::npos ||
         name.find("utf8") != std::string::npos;
}

}  // namespace

bool PlatformConsoleIsUtf8() {
  if (!PlatformIsTerminal(STDOUT_FILENO)) return false;
  // A locale named but not installed on this machine (common on a small
  // server) still tells what the terminal shows.
  if (std::setlocale(LC_CTYPE, "") == nullptr) return NamesUtf8(LocaleName());
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 ||
                                std::strcmp(codeset, "utf8") == 0);
}

bool PlatformLinesEndCrLf() { return false; }
