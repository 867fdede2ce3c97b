// Files in memory for the fuzzers: the program opens files by name, and
// /proc/self/fd/N names a memory file like any disk file.
#ifndef OVX2BBS_FUZZ_MEMFILE_H_
#define OVX2BBS_FUZZ_MEMFILE_H_

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

struct MemFile {
  int fd = -1;
  std::string name;
};

inline MemFile MakeMemFile(const void* data, size_t size) {
  MemFile f;
  f.fd = memfd_create("ovx2bbs-fuzz", 0);
  // Only its owner may write it, as root's run requires of a file-area file.
  if (f.fd < 0 || fchmod(f.fd, 0600) != 0) std::abort();
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t put = write(f.fd, p, size);
    if (put <= 0) std::abort();
    p += put;
    size -= static_cast<size_t>(put);
  }
  f.name = "/proc/self/fd/" + std::to_string(f.fd);
  return f;
}

inline std::string ReadMemFile(const MemFile& f) {
  std::string bytes;
  char buf[65536];
  for (off_t at = 0;;) {
    ssize_t got = pread(f.fd, buf, sizeof buf, at);
    if (got <= 0) break;
    bytes.append(buf, static_cast<size_t>(got));
    at += got;
  }
  return bytes;
}

#endif  // OVX2BBS_FUZZ_MEMFILE_H_
