// POSIX side of the platform layer.
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "text/platform.h"

namespace {

int Fd(PlatformHandle h) { return static_cast<int>(h); }

PlatformHandle OpenWith(const std::string& name, int flags, int* err) {
  int fd;
  do {
    fd = open(name.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *err = errno;
    return kNoHandle;
  }
  return fd;
}

void OnBreak(int) { _exit(255); }

sigset_t BreakSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

bool PlatformFileExists(const std::string& name) {
  struct stat st;
  return !name.empty() && stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PlatformIsDiskFile(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PlatformSameFile(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

PlatformHandle PlatformOpenRead(const std::string& name, int* err) {
  return OpenWith(name, O_RDONLY, err);
}

PlatformHandle PlatformOpenCreate(const std::string& name, int* err) {
  return OpenWith(name, O_WRONLY | O_CREAT | O_TRUNC, err);
}

PlatformHandle PlatformOpenUpdate(const std::string& name, int* err) {
  return OpenWith(name, O_RDWR, err);
}

bool PlatformIsRegular(PlatformHandle h) {
  struct stat st;
  return fstat(Fd(h), &st) == 0 && S_ISREG(st.st_mode);
}

bool PlatformIsTerminal(PlatformHandle h) { return isatty(Fd(h)) == 1; }

PlatformHandle PlatformStdout() { return STDOUT_FILENO; }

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

bool PlatformSeekEnd(PlatformHandle h, int* err) {
  if (lseek(Fd(h), 0, SEEK_END) < 0) {
    *err = errno;
    return false;
  }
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

bool PlatformClose(PlatformHandle h, int* err) {
  // After EINTR the descriptor is gone on Linux, so close is never retried.
  if (close(Fd(h)) != 0 && errno != EINTR) {
    *err = errno;
    return false;
  }
  return true;
}

std::string PlatformReason(int err) {
  if (err == kErrNotOpen) return "file is not open";
  if (err == kErrShortWrite) return "write cut short";
  return std::strerror(err);
}

void PlatformInstallBreak() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnBreak;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  // A writer that cannot take more (a full disk under a size limit) must fail
  // like any refused write, not end the process.
  signal(SIGXFSZ, SIG_IGN);
}

void PlatformHoldBreak() {
  sigset_t set = BreakSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void PlatformReleaseBreak() {
  sigset_t set = BreakSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool PlatformConsoleIsUtf8() {
  if (!PlatformIsTerminal(STDOUT_FILENO)) return false;
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 ||
                                std::strcmp(codeset, "utf8") == 0);
}
