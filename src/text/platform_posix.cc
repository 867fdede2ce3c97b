// POSIX side of the platform layer.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <langinfo.h>
#include <linux/magic.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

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

// What a request to stop does before it ends the process
// (PlatformRemoveAtStop); set whole before remove_at_stop is.
volatile sig_atomic_t remove_at_stop = 0;
int stop_folder = -1;
int stop_file = -1;
char stop_name[PATH_MAX];

// A failed fsync is not tried again: the pages it could not write may be
// gone, and a second one that succeeds would prove nothing.
void CleanUpAtStop() {
  if (remove_at_stop == 0 || fsync(stop_file) != 0) return;
  unlinkat(stop_folder, stop_name, 0);
  fsync(stop_folder);
}

void OnBreak(int) {
  CleanUpAtStop();
  _exit(255);
}

// The other stops end the process by their own signal, once cleaned up: the
// handler was reset on entry, and the signal is not held within it.
void OnStop(int sig) {
  CleanUpAtStop();
  raise(sig);
}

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

PlatformHandle PlatformOpenScratch(int* err) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string folder = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
  // O_TMPFILE makes a file with no name at all; where the file system cannot,
  // a name no one can guess, taken with O_EXCL and removed at once.
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/ovx2bbs-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    return kNoHandle;
  }
  unlink(name.c_str());
  return fd;
}

namespace {

// Symbolic links followed on the way to the file at most, as the kernel does.
constexpr int kMostLinks = 40;
// Times the name may turn out to lead to another kind of file between two
// opens before the run gives up.
constexpr int kMostRetries = 16;

std::string UserName(uid_t uid) {
  struct passwd* pw = getpwuid(uid);
  return pw != nullptr ? pw->pw_name : "user " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  struct group* gr = getgrgid(gid);
  return gr != nullptr ? gr->gr_name : "group " + std::to_string(gid);
}

// The owners whose files and folders root may go by: root, and the user it
// runs as.
bool Trusted(uid_t uid) { return uid == 0 || uid == geteuid(); }

std::string BelongsTo(const std::string& what, uid_t uid) {
  std::string user = UserName(uid);
  return what + " belongs to " + user + " (run it as that user: sudo -u " +
         user + " ovx2bbs ..., or su -s /bin/sh " + user + " -c 'ovx2bbs ...')";
}

// What to do about what others may write.
constexpr char kKeepItSafe[] =
    " (keep the file in a folder that only root may write, or run it as the "
    "user the BBS runs as)";

// An access list beyond the mode (setfacl): the group bits of the mode are
// then its mask, the most that any user or group it names may do. Asked
// through /proc, as a handle that only names a file has no attributes.
bool HasAccessList(int fd) {
  std::string name = "/proc/self/fd/" + std::to_string(fd);
  return getxattr(name.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
}

// Empty when root may write what fd, described by st, is; else why not and
// what to do. what: "the file", "its folder x".
std::string UnsafeForRoot(int fd, const struct stat& st,
                          const std::string& what) {
  if (!Trusted(st.st_uid)) return BelongsTo(what, st.st_uid);
  const char* hint = kKeepItSafe;
  if ((st.st_mode & S_IWOTH) != 0)
    return what + " may be written by all users" + hint;
  if ((st.st_mode & S_IWGRP) != 0 && HasAccessList(fd)) {
    return what + " may be written by users or groups its access list names" +
           hint;
  }
  if ((st.st_mode & S_IWGRP) != 0) {
    return what + " may be written by the group " + GroupName(st.st_gid) + hint;
  }
  return "";
}

void Close(int fd) {
  if (fd >= 0) close(fd);
}

int OpenAt(int folder, const std::string& name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = openat(folder, name.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Links in /proc (/dev/stdout leads there) are the kernel's own: they name
// pipes and deleted files no path reaches, and no user can change them.
bool IsProcFolder(int folder) {
  struct statfs fs;
  return fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

struct Opened {
  int fd = -1;
  int folder = -1;
  std::string folder_name;
  std::string base;
  bool created = false;
  bool by_proc = false;  // reached through a link of /proc
};

// The way from a name to the file it leads to, taken one part of the name at
// a time, each part looked at in the folder already opened (and, as root,
// checked) for it: a folder another user may write lets that user put
// anything below it, so every folder passed counts, not only the last.
struct Walk {
  int folder = -1;  // the folder in hand; O_PATH until it is the file's own
  // As the name given reaches it, for messages: empty for the current folder
  // a relative name starts from.
  std::string folder_name;
  // Set when others may add to the folder in hand, which is sticky (as /tmp
  // is): only a folder of root's can be gone through, as no one else may
  // rename it there or move it in from elsewhere, and it will not do as the
  // file's own folder, where files are made beside the file. Says why not.
  std::string shared;
  std::string rest;  // what of the name is left to walk, from the folder
  int links = 0;
  int retries = 0;
};

// What a step of the walk leads to.
enum class Step {
  kNext,    // the walk goes on with the rest of the name
  kAgain,   // the part changed between two calls: look at it again
  kDone,    // *opened is filled
  kFailed,  // *err (and *unsafe) set
};

std::string Shown(const std::string& folder_name) {
  return folder_name.empty() ? "." : folder_name;
}

std::string Joined(const std::string& folder_name, const std::string& part) {
  if (folder_name.empty()) return part;
  return folder_name == "/" ? "/" + part : folder_name + "/" + part;
}

// Takes the next part of the name off *rest; true when it was the last.
bool TakePart(std::string* rest, std::string* part) {
  size_t start = std::min(rest->find_first_not_of('/'), rest->size());
  size_t end = std::min(rest->find('/', start), rest->size());
  *part = rest->substr(start, end - start);
  rest->erase(0, end);
  return rest->find_first_not_of('/') == std::string::npos;
}

// As root: the folder in hand may be gone through, or walk->shared says why
// it is no place for the file itself. Else false with *err (and *unsafe) set.
bool CheckFolder(Walk* walk, int* err, std::string* unsafe) {
  walk->shared.clear();
  if (geteuid() != 0) return true;
  struct stat st;
  if (fstat(walk->folder, &st) != 0) {
    *err = errno;
    return false;
  }
  std::string why =
      UnsafeForRoot(walk->folder, st, "its folder " + Shown(walk->folder_name));
  if (why.empty()) return true;
  if (Trusted(st.st_uid) && (st.st_mode & S_ISVTX) != 0) {
    walk->shared = why;
    return true;
  }
  *unsafe = why;
  *err = kErrUnsafe;
  return false;
}

// Sets the walk off along path: from the root for an absolute path, else from
// the folder in hand or, at the first, from the current folder. The folders
// above the current folder are not looked at: the walk passes none of them
// unless the name climbs up with "..", and each it climbs to is checked.
bool StartAt(Walk* walk, std::string path, int* err, std::string* unsafe) {
  // A name of a folder: the open of "." in it says what the host thinks of it.
  if (!path.empty() && path.back() == '/') path += '.';
  walk->rest = path;
  bool absolute = !path.empty() && path[0] == '/';
  if (!absolute && walk->folder >= 0) {
    walk->folder_name = Shown(walk->folder_name);
    return true;
  }
  Close(walk->folder);
  walk->folder = OpenAt(AT_FDCWD, absolute ? "/" : ".", O_PATH | O_DIRECTORY);
  walk->folder_name = absolute ? "/" : "";
  if (walk->folder < 0) {
    *err = errno;
    return false;
  }
  return CheckFolder(walk, err, unsafe);
}

// A handle that names a part without opening it, to tell what it is.
struct Look {
  int fd = -1;
  int err = 0;
  struct stat st = {};
};

// A part that is to be a folder is asked for as one first: only so does the
// host mount what is mounted there on demand (autofs), as a walk of the whole
// name by the host would. A link or a file is then looked at as it is.
Look LookAt(int folder, const std::string& part, bool follow, bool as_folder) {
  Look look;
  int flags = O_PATH | (follow ? 0 : O_NOFOLLOW);
  if (as_folder) look.fd = OpenAt(folder, part, flags | O_DIRECTORY);
  if (look.fd < 0 && (!as_folder || errno == ENOTDIR)) {
    look.fd = OpenAt(folder, part, flags);
  }
  if (look.fd >= 0 && fstat(look.fd, &look.st) != 0) {
    Close(look.fd);
    look.fd = -1;
  }
  if (look.fd < 0) look.err = errno;
  return look;
}

// Goes into the folder looked at, which becomes the folder in hand.
bool Enter(Walk* walk, const std::string& part, Look* look, int* err,
           std::string* unsafe) {
  if (!S_ISDIR(look->st.st_mode)) {
    *err = ENOTDIR;
    return false;
  }
  // Moving a folder to another needs the right to write it: a folder of
  // root's that others may write too (sticky, as /tmp is) may have been moved
  // by them into one that they may add to. Its own parent, or itself, were
  // not moved in.
  bool from_shared = !walk->shared.empty() && part != "." && part != "..";
  Close(walk->folder);
  walk->folder = look->fd;
  look->fd = -1;
  walk->folder_name = Joined(walk->folder_name, part);
  if (!CheckFolder(walk, err, unsafe)) return false;
  if (from_shared && !walk->shared.empty()) {
    *unsafe = "its folder " + walk->folder_name +
              " is in a folder others may write, and others may write it "
              "too, so they may have moved it there" +
              kKeepItSafe;
    *err = kErrUnsafe;
    return false;
  }
  return true;
}

// A link in a folder others may add to is never followed, not even one of
// root's: moving a link needs no right to the link, only to the folders it
// leaves and enters, so another user may have moved it there from a folder of
// that user's (or linked it there a second time, where the host lets users
// link to files of others). A folder of root's cannot be moved so: that needs
// the right to write the folder itself.
bool RefuseSharedLink(const Walk& walk, const std::string& part,
                      const Look& look, int* err, std::string* unsafe) {
  if (walk.shared.empty()) return false;
  std::string link = "the link " + Joined(walk.folder_name, part);
  *unsafe = Trusted(look.st.st_uid)
                ? link +
                      " is in a folder others may write, who may have moved "
                      "it there" +
                      kKeepItSafe
                : BelongsTo(link, look.st.st_uid);
  *err = kErrUnsafe;
  return true;
}

// Goes on along the link looked at, read from the handle that looked at it:
// it is the link that was checked, whatever the name leads to meanwhile.
Step FollowLink(Walk* walk, const std::string& part, const Look& look, int* err,
                std::string* unsafe) {
  if (RefuseSharedLink(*walk, part, look, err, unsafe)) return Step::kFailed;
  char target[PATH_MAX];
  ssize_t n = readlinkat(look.fd, "", target, sizeof target - 1);
  if (n < 0 || ++walk->links > kMostLinks) {
    *err = n < 0 ? errno : ELOOP;
    return Step::kFailed;
  }
  target[n] = '\0';
  return StartAt(walk, target + walk->rest, err, unsafe) ? Step::kNext
                                                         : Step::kFailed;
}

// The flags a file of this kind is opened with, or -1 when it is not opened
// at all (*err then says why, 0 for "missing").
int FlagsFor(const struct stat& st, TargetMode mode, int* err) {
  if (S_ISDIR(st.st_mode)) {
    *err = EISDIR;
    return -1;
  }
  if (S_ISREG(st.st_mode)) {
    // A dry run opens for writing too, to meet the refusal a real run would;
    // a check only reads.
    return mode == TargetMode::kProbe || mode == TargetMode::kCheck
               ? O_RDONLY | O_NONBLOCK
               : O_RDWR | O_APPEND | O_NONBLOCK;
  }
  *err = 0;
  if (mode != TargetMode::kAppend) return -1;
  // Opened for reading too, a FIFO would never wait for its reader: the blocks
  // would sit in the pipe and be lost when the run ends. So it is opened for
  // writing only, and waits for a reader.
  if (S_ISFIFO(st.st_mode)) return O_WRONLY | O_APPEND;
  return O_RDWR | O_APPEND | O_NONBLOCK;
}

// The file the name ends in is missing: a run makes it, in the folder in
// hand; a dry run meets the refusal the real run would.
Step MakeFile(const Walk& walk, const std::string& part, TargetMode mode,
              Opened* opened, int* err) {
  if (mode == TargetMode::kAppend) {
    // Root's new file is root's to write alone, whatever the umask or the
    // folder's default access list would give others: any user could fill a
    // file open to all with areas of their own, and root's run would refuse
    // it once made.
    mode_t rights = geteuid() == 0 ? 0644 : 0666;
    int fd = OpenAt(walk.folder, part,
                    O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW, rights);
    if (fd < 0 && errno == EEXIST) return Step::kAgain;  // made meanwhile
    if (fd < 0) {
      *err = errno;
      return Step::kFailed;
    }
    *opened = {fd, walk.folder, Shown(walk.folder_name), part, true, false};
    return Step::kDone;
  }
  *err = 0;
  if (mode == TargetMode::kDry &&
      faccessat(walk.folder, ".", W_OK, AT_EACCESS) != 0) {
    *err = errno;
  }
  return Step::kFailed;
}

// Opens the file looked at with the flags its kind takes. A file this user
// may only read can still be compared with; it fails at the first block to
// append (*write_err says why).
int OpenAsLooked(int folder, const std::string& part, int flags,
                 const Look& look, TargetMode mode, int* write_err) {
  int fd = OpenAt(folder, part, flags);
  if (fd >= 0 || !S_ISREG(look.st.st_mode) || mode == TargetMode::kProbe ||
      (errno != EACCES && errno != EPERM && errno != EROFS)) {
    return fd;
  }
  int refused = errno;
  int nofollow = flags & O_NOFOLLOW;
  fd = OpenAt(folder, part, O_RDONLY | O_NONBLOCK | nofollow);
  if (fd < 0) errno = refused;
  if (fd >= 0) *write_err = refused;
  return fd;
}

// Opens the file looked at as what the look found it to be: a FIFO is never
// opened for reading, not even for a moment (its reader would see a writer
// come and go).
Step OpenFile(const Walk& walk, const std::string& part, const Look& look,
              bool follow, TargetMode mode, Opened* opened, int* write_err,
              int* err) {
  int flags = FlagsFor(look.st, mode, err);
  if (flags < 0) return Step::kFailed;
  flags |= follow ? 0 : O_NOFOLLOW;
  int fd = OpenAsLooked(walk.folder, part, flags, look, mode, write_err);
  if (fd < 0) {
    *err = errno;
    return Step::kFailed;
  }
  struct stat now;
  if (fstat(fd, &now) != 0 || now.st_dev != look.st.st_dev ||
      now.st_ino != look.st.st_ino) {
    Close(fd);
    *write_err = 0;
    return Step::kAgain;  // swapped between the look and the open
  }
  *opened = {fd, walk.folder, Shown(walk.folder_name), part, false, follow};
  return Step::kDone;
}

// The last part of the name is no link: the folder in hand is the file's
// own. It must be one no one else may add to, and it is opened for real, so
// that what is made beside the file can be synced in it.
Step OpenLast(Walk* walk, const std::string& part, const Look& look,
              bool follow, TargetMode mode, Opened* opened, int* write_err,
              int* err, std::string* unsafe) {
  // A folder is never opened as the file, wherever it stands.
  if (look.fd >= 0 && S_ISDIR(look.st.st_mode)) {
    *err = EISDIR;
    return Step::kFailed;
  }
  if (!walk->shared.empty()) {
    *unsafe = walk->shared;
    *err = kErrUnsafe;
    return Step::kFailed;
  }
  int folder = OpenAt(walk->folder, ".", O_RDONLY | O_DIRECTORY);
  if (folder < 0) {
    *err = errno;
    return Step::kFailed;
  }
  Close(walk->folder);
  walk->folder = folder;
  Step step = look.fd < 0 ? MakeFile(*walk, part, mode, opened, err)
                          : OpenFile(*walk, part, look, follow, mode, opened,
                                     write_err, err);
  if (step == Step::kDone) walk->folder = -1;  // now the opened file's
  return step;
}

// One part of the name, looked at in the folder in hand: a link is followed,
// a folder gone into, the last part opened.
Step TakeStep(Walk* walk, TargetMode mode, Opened* opened, int* write_err,
              int* err, std::string* unsafe) {
  std::string part;
  bool last = TakePart(&walk->rest, &part);
  bool follow = IsProcFolder(walk->folder);
  Look look = LookAt(walk->folder, part, follow, !last);
  Step step = Step::kFailed;
  if (look.fd < 0 && !(last && look.err == ENOENT)) {
    *err = look.err;
  } else if (look.fd >= 0 && S_ISLNK(look.st.st_mode)) {
    step = FollowLink(walk, part, look, err, unsafe);
  } else if (!last) {
    step = Enter(walk, part, &look, err, unsafe) ? Step::kNext : Step::kFailed;
  } else {
    step = OpenLast(walk, part, look, follow, mode, opened, write_err, err,
                    unsafe);
  }
  Close(look.fd);
  if (step == Step::kAgain) walk->rest.insert(0, part);
  return step;
}

// Walks from name to the file it leads to. Fills *opened, or answers false
// with *err (and *unsafe) set.
bool WalkToTarget(const std::string& name, TargetMode mode, Opened* opened,
                  int* write_err, int* err, std::string* unsafe) {
  Walk walk;
  Step step = StartAt(&walk, name, err, unsafe) ? Step::kNext : Step::kFailed;
  while (step == Step::kNext || step == Step::kAgain) {
    step = TakeStep(&walk, mode, opened, write_err, err, unsafe);
    if (step == Step::kAgain && ++walk.retries > kMostRetries) {
      *err = kErrChanging;
      step = Step::kFailed;
    }
  }
  Close(walk.folder);
  return step == Step::kDone;
}

}  // namespace

PlatformHandle PlatformOpenTarget(const std::string& name, TargetMode mode,
                                  PlatformPlace* place, int* write_err,
                                  int* err, std::string* unsafe) {
  *write_err = 0;
  Opened opened;
  if (!WalkToTarget(name, mode, &opened, write_err, err, unsafe)) {
    return kNoHandle;
  }
  int fd = opened.fd;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *err = errno;
    Close(fd);
    Close(opened.folder);
    return kNoHandle;
  }
  if (S_ISREG(st.st_mode) && geteuid() == 0) {
    *unsafe = UnsafeForRoot(fd, st, "the file");
    if (!unsafe->empty()) {
      Close(fd);
      Close(opened.folder);
      *err = kErrUnsafe;
      return kNoHandle;
    }
  }
  // Opened without waiting (a device might have held the open); from here on
  // every read and write waits as usual.
  int fl = fcntl(fd, F_GETFL);
  if (fl != -1 && (fl & O_NONBLOCK) != 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  place->folder = opened.folder;
  place->folder_name = opened.folder_name;
  place->base = opened.base;
  place->created = opened.created;
  place->room_beside = !opened.by_proc;
  return fd;
}

void PlatformClosePlace(PlatformPlace* place) {
  if (place->folder != kNoHandle) Close(Fd(place->folder));
  place->folder = kNoHandle;
}

PlatformHandle PlatformCreateBeside(const PlatformPlace& place,
                                    const std::string& name, int* err) {
  int fd = OpenAt(Fd(place.folder), name,
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *err = errno;
    return kNoHandle;
  }
  return fd;
}

PlatformHandle PlatformOpenBeside(const PlatformPlace& place,
                                  const std::string& name, int* err) {
  int fd = OpenAt(Fd(place.folder), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    *err = errno == ENOENT ? 0 : errno;
    return kNoHandle;
  }
  return fd;
}

bool PlatformRemoveBeside(const PlatformPlace& place, const std::string& name,
                          int* err) {
  if (unlinkat(Fd(place.folder), name.c_str(), 0) != 0 && errno != ENOENT) {
    *err = errno;
    return false;
  }
  return true;
}

bool PlatformRenameBeside(const PlatformPlace& place, const std::string& from,
                          const std::string& to, int* err) {
  if (renameat(Fd(place.folder), from.c_str(), Fd(place.folder), to.c_str()) !=
      0) {
    *err = errno;
    return false;
  }
  return true;
}

bool PlatformMayMakeBeside(const PlatformPlace& place, int* err) {
  if (faccessat(Fd(place.folder), ".", W_OK, AT_EACCESS) != 0) {
    *err = errno;
    return false;
  }
  return true;
}

bool PlatformNamesBeside(const PlatformPlace& place, const std::string& suffix,
                         std::vector<std::string>* names, int* err) {
  names->clear();
  int fd = OpenAt(Fd(place.folder), ".", O_RDONLY | O_DIRECTORY);
  DIR* folder = fd < 0 ? nullptr : fdopendir(fd);
  if (folder == nullptr) {
    *err = errno;
    if (fd >= 0) Close(fd);
    return false;
  }
  errno = 0;
  while (const struct dirent* entry = readdir(folder)) {
    std::string_view name = entry->d_name;
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      names->emplace_back(name);
    }
  }
  *err = errno;
  closedir(folder);
  return *err == 0;
}

bool PlatformSyncFolder(const PlatformPlace& place, int* err) {
  int rc;
  do {
    rc = fsync(Fd(place.folder));
  } while (rc != 0 && errno == EINTR);
  // Some file systems cannot sync a folder; what they keep is theirs.
  if (rc != 0 && errno != EINVAL && errno != EBADF) {
    *err = errno;
    return false;
  }
  return true;
}

uint64_t PlatformRandom() {
  uint64_t n = 0;
  if (getrandom(&n, sizeof n, 0) == static_cast<ssize_t>(sizeof n)) return n;
  // No random source: a key that differs from run to run still.
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<uint64_t>(now.tv_nsec) << 32) ^
         static_cast<uint64_t>(now.tv_sec) ^ static_cast<uint64_t>(getpid());
}

bool PlatformKind(PlatformHandle h, HandleKind* kind, int* err) {
  struct stat st;
  if (fstat(Fd(h), &st) != 0) {
    *err = errno;
    return false;
  }
  *kind = S_ISREG(st.st_mode)    ? HandleKind::kDisk
          : S_ISFIFO(st.st_mode) ? HandleKind::kPipe
                                 : HandleKind::kDevice;
  return true;
}

bool PlatformIsDiskFile(PlatformHandle h) {
  struct stat st;
  return fstat(Fd(h), &st) == 0 && S_ISREG(st.st_mode);
}

bool PlatformIsTerminal(PlatformHandle h) { return isatty(Fd(h)) == 1; }

PlatformHandle PlatformStdout() { return STDOUT_FILENO; }

PlatformHandle PlatformStderr() { return STDERR_FILENO; }

bool PlatformStderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool PlatformSameFile(PlatformHandle a, PlatformHandle b, bool* same,
                      int* err) {
  struct stat sa;
  struct stat sb;
  if (fstat(Fd(a), &sa) != 0 || fstat(Fd(b), &sb) != 0) {
    if (err != nullptr) *err = errno;
    return false;
  }
  *same = sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return true;
}

bool PlatformIdOf(PlatformHandle h, PlatformFileId* id, int* err) {
  struct stat st;
  if (fstat(Fd(h), &st) != 0) {
    *err = errno;
    return false;
  }
  id->volume = static_cast<uint64_t>(st.st_dev);
  id->index = static_cast<uint64_t>(st.st_ino);
  id->birth = 0;
  struct statx sx;
  if (statx(Fd(h), "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 &&
      (sx.stx_mask & STATX_BTIME) != 0) {
    id->birth = static_cast<uint64_t>(sx.stx_btime.tv_sec) * 1000000000u +
                sx.stx_btime.tv_nsec;
  }
  return true;
}

namespace {

std::string ReadProcFile(const std::string& name) {
  std::string text;
  int fd = OpenAt(AT_FDCWD, name, O_RDONLY);
  if (fd < 0) return text;
  char buf[4096];
  for (;;) {
    ssize_t got = read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buf, static_cast<size_t>(got));
  }
  close(fd);
  return text;
}

// The process is one of root's (or of the user running this), by every user
// id it has: the owner of its /proc folder would not do, as a process that
// may not dump its memory (which any process may ask for) shows as root's
// there.
bool TrustedProcess(long pid) {
  if (pid <= 0) return false;  // in another pid namespace, or unknown
  std::string status = ReadProcFile("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("\nUid:");
  if (at == std::string::npos) return false;  // gone: a child holds it now
  const char* p = status.c_str() + at + 5;
  for (int i = 0; i < 4; ++i) {
    char* end;
    unsigned long uid = std::strtoul(p, &end, 10);
    if (end == p || !Trusted(static_cast<uid_t>(uid))) return false;
    p = end;
  }
  return true;
}

// Some process that is not root's holds a lock on the file, as /proc/locks
// lists the locks of flock (by the process that took each; a lock handed on
// to a child names a process that may be gone, which counts as another's).
bool LockedByOther(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  std::string locks = ReadProcFile("/proc/locks");
  size_t start = 0;
  while (start < locks.size()) {
    size_t end = std::min(locks.find('\n', start), locks.size());
    std::string line = locks.substr(start, end - start);
    start = end + 1;
    // "1: FLOCK  ADVISORY  WRITE 123 08:02:4567 0 EOF"; waiters have "->".
    char kind[16];
    long pid;
    unsigned int major_dev;
    unsigned int minor_dev;
    unsigned long inode;
    if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %ld %x:%x:%lu", kind, &pid,
                    &major_dev, &minor_dev, &inode) != 5 ||
        std::strcmp(kind, "FLOCK") != 0) {
      continue;
    }
    if (major_dev == major(st.st_dev) && minor_dev == minor(st.st_dev) &&
        inode == st.st_ino && !TrustedProcess(pid)) {
      return true;
    }
  }
  return false;
}

// Takes the lock, or says why not (an errno).
int TakeLock(int fd, bool wait, bool shared) {
  int rc;
  do {
    rc = flock(fd, (shared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

LockAnswer Answered(int code, int* err) {
  if (code == 0) return LockAnswer::kLocked;
  if (code == EWOULDBLOCK) return LockAnswer::kBusy;
  // Some network file systems have no locks.
  if (code == ENOLCK || code == EINVAL || code == EOPNOTSUPP) {
    return LockAnswer::kNoLocks;
  }
  *err = code;
  return LockAnswer::kFailed;
}

}  // namespace

LockAnswer PlatformLock(PlatformHandle h, bool wait, int* err, bool shared) {
  if (geteuid() != 0) return Answered(TakeLock(Fd(h), wait, shared), err);
  // As root, the wait goes a step at a time, so that a lock another user
  // takes meanwhile (as the run that held it lets go) ends it too.
  for (;;) {
    int code = TakeLock(Fd(h), false, shared);
    if (code != EWOULDBLOCK) return Answered(code, err);
    if (LockedByOther(Fd(h))) {
      *err = kErrLockedByOther;
      return LockAnswer::kFailed;
    }
    if (!wait) return LockAnswer::kBusy;
    struct timespec step = {0, 20 * 1000 * 1000};
    nanosleep(&step, nullptr);
  }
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

bool PlatformRewind(PlatformHandle h, int* err) {
  if (lseek(Fd(h), 0, SEEK_SET) != 0) {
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

void PlatformWriteLine(PlatformHandle h, std::string_view line) {
  std::string text(line);
  text += '\n';
  const char* p = text.data();
  size_t n = text.size();
  while (n > 0) {
    ssize_t put = write(Fd(h), p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // nowhere left to tell it
    p += put;
    n -= static_cast<size_t>(put);
  }
}

std::string PlatformReason(int err) {
  if (err == kErrNotOpen) return "file is not open";
  if (err == kErrShortWrite) return "write cut short";
  if (err == kErrChanging) return "it kept changing while it was opened";
  if (err == kErrLockedByOther) {
    return "a process of another user holds its lock, which a run as root "
           "does not wait for (any user who may read the file can lock it)";
  }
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
  for (int sig : kStops) {
    if (sig == SIGINT || IgnoredAtStart(sig)) continue;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnStop;
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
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

void PlatformRemoveAtStop(const PlatformPlace* place, PlatformHandle file,
                          const std::string& name) {
  remove_at_stop = 0;
  if (place == nullptr || name.size() >= sizeof stop_name) return;
  std::memcpy(stop_name, name.c_str(), name.size() + 1);
  stop_folder = Fd(place->folder);
  stop_file = Fd(file);
  remove_at_stop = 1;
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

enum class Codeset { kUtf8, kCp866, kOther };

// A charset by any of its usual spellings: "UTF-8", "utf8", "CP866",
// "IBM866", "866".
Codeset CodesetNamed(std::string_view name) {
  std::string plain;
  for (char c : name) {
    if (c != '-' && c != '_') {
      plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  if (plain == "utf8") return Codeset::kUtf8;
  if (plain == "cp866" || plain == "ibm866" || plain == "866" ||
      plain == "csibm866") {
    return Codeset::kCp866;
  }
  return Codeset::kOther;
}

// What the locale names, asked once: the environment does not change while
// the program runs. The program's own locale is left as it was ("C"), so
// that nothing else it does depends on the user's.
Codeset LocaleCodeset() {
  static const Codeset codeset = [] {
    std::string kept = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
      const char* name = nl_langinfo(CODESET);
      Codeset found = CodesetNamed(name != nullptr ? name : "");
      std::setlocale(LC_CTYPE, kept.c_str());
      return found;
    }
    // A locale named but not installed on this machine (common on a small
    // server) still tells what the terminal shows: "ru_RU.CP866@mod" names
    // CP866.
    std::string name = LocaleName();
    size_t dot = name.find('.');
    if (dot == std::string::npos) return Codeset::kOther;
    std::string_view codeset = std::string_view(name).substr(dot + 1);
    return CodesetNamed(codeset.substr(0, codeset.find('@')));
  }();
  return codeset;
}

}  // namespace

bool PlatformLocaleIsUtf8() { return LocaleCodeset() == Codeset::kUtf8; }

PersonText PlatformPersonText() {
  return LocaleCodeset() == Codeset::kCp866 ? PersonText::kCp866
                                            : PersonText::kUtf8;
}

bool PlatformLinesEndCrLf() { return false; }
