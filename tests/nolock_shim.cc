// Loaded before the C library into a run of the program (LD_PRELOAD): every
// flock fails as on a file system that has no locks.
#include <cerrno>

extern "C" int flock(int, int) {
  errno = ENOLCK;
  return -1;
}
