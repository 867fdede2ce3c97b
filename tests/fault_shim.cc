// Loaded before the C library into a run of the program (LD_PRELOAD), it
// makes the faults a disk and the host can bring, where the test asks for
// them:
//
//   OVX2BBS_FAIL_FSYNC=<n>  the n-th fsync fails with EIO and syncs nothing;
//   OVX2BBS_KILL_AT_WRITE=<suffix>:<n>:<bytes>  at the n-th write to a file
//     whose name ends with suffix, the first <bytes> of it are written and the
//     process is killed (SIGKILL), as a crash in the middle of a write;
//     <bytes> as +<n> writes on from the first n bytes to the next multiple
//     of 4096 of the file's length, where Linux stops a write that a SIGKILL
//     meets on its way.
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);
using SyncCall = int (*)(int);

int fsyncs = 0;
int writes = 0;

bool NameEndsWith(int fd, const std::string& suffix) {
  char link[64];
  char name[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, name, sizeof name - 1);
  if (n < 0) return false;
  std::string text(name, static_cast<size_t>(n));
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

extern "C" int fsync(int fd) {
  static SyncCall real = reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, "fsync"));
  const char* fail = std::getenv("OVX2BBS_FAIL_FSYNC");
  if (fail != nullptr && ++fsyncs == std::atoi(fail)) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
  static WriteCall real =
      reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
  const char* kill_at = std::getenv("OVX2BBS_KILL_AT_WRITE");
  if (kill_at != nullptr) {
    std::string setting = kill_at;
    size_t colon = setting.find(':');
    size_t second = setting.find(':', colon + 1);
    std::string suffix = setting.substr(0, colon);
    int nth = std::atoi(setting.substr(colon + 1, second - colon - 1).c_str());
    std::string bytes = setting.substr(second + 1);
    size_t keep = std::strtoul(bytes.c_str() + (bytes[0] == '+'), nullptr, 10);
    if (NameEndsWith(fd, suffix) && ++writes == nth) {
      struct stat st;
      if (bytes[0] == '+' && fstat(fd, &st) == 0) {
        size_t end = static_cast<size_t>(st.st_size) + keep;
        keep += (4096 - end % 4096) % 4096;
      }
      if (keep > 0) real(fd, buf, keep < n ? keep : n);
      raise(SIGKILL);
    }
  }
  return real(fd, buf, n);
}
