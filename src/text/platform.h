// The host's files, console, standard error and signals, behind one small
// door. Only src/text includes this: nothing else sees a handle or an error
// code of the host, since the text layer turns them into a Status.
//
// Every call that can fail returns false (or -1) and sets *err to the host's
// error code; PlatformReason turns that code into the host's own words.
#ifndef OVX2BBS_TEXT_PLATFORM_H_
#define OVX2BBS_TEXT_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A POSIX descriptor or a Windows handle.
using PlatformHandle = intptr_t;
constexpr PlatformHandle kNoHandle = -1;

// Error codes the text layer makes up itself, outside the host's range.
constexpr int kErrNotOpen = -1;
constexpr int kErrShortWrite = -2;
constexpr int kErrUnsafe = -3;  // not safe for root to write; see *unsafe
constexpr int kErrChanging =
    -4;  // the name kept leading to other kinds of file
constexpr int kErrLockedByOther = -5;  // see PlatformLock

// What an open handle is.
enum class HandleKind {
  kDisk,    // a plain disk file: it has an end, and can be read back and cut
  kPipe,    // a pipe or a FIFO
  kDevice,  // a character device, a socket, anything else
};

PlatformHandle PlatformOpenRead(const std::string& name, int* err);

// What an open of the file-area file's name is for.
enum class TargetMode {
  kAppend,  // the run's own: created empty when missing, never truncated
  kDry,     // a dry run's: nothing created, only a disk file opened
  kCheck,   // a check's: as a dry run's, but opened for reading only
  kProbe,   // which file the name leads to now: nothing created or waited for
};

// Where the name of the file-area file led, after any symbolic links: the
// folder the file is in, held open on POSIX so that what is made beside the
// file is made in the folder that was checked, and the file's name there.
struct PlatformPlace {
  PlatformHandle folder = kNoHandle;
  // As the name given reaches it, for messages; on Windows, the part of the
  // name before the file's own, which names the files beside it.
  std::string folder_name;
  std::string base;      // the file's own name in that folder
  bool created = false;  // this open made the file
  // Files can be made beside it: not so for a file reached through a link of
  // /proc (/proc/self/fd/N), whose folder only the kernel fills.
  bool room_beside = true;
};

// Opens the file-area file, following symbolic links one at a time and
// opening each name in the folder already opened for it, never following a
// link the checks did not see. What it is comes from the open handle: a disk
// file is opened for reading and appending (every write goes to its end); one
// the host will not let this user write is opened for reading only, *write_err
// then telling why writing was refused. A FIFO is opened for writing only,
// which waits until it has a reader (kProbe: never opened).
//
// Run as root, it refuses (kNoHandle, *err kErrUnsafe, *unsafe saying why and
// what to do) a file that another user owns or that a group or all users may
// write, and every folder the name passes through that is so, from / for an
// absolute name and from the current folder for a relative one: another user
// could point it at any file of root's. A sticky folder others may write
// (/tmp) is passed only through a folder or a link of root's, and never holds
// the file itself.
//
// kDry, kCheck and kProbe answer kNoHandle with *err 0 for a file that is
// missing or not a disk file. *place is filled on success; PlatformClosePlace
// frees it.
PlatformHandle PlatformOpenTarget(const std::string& name, TargetMode mode,
                                  PlatformPlace* place, int* write_err,
                                  int* err, std::string* unsafe);
void PlatformClosePlace(PlatformPlace* place);

// Files beside the file-area file, in the folder it was found in, by their
// own names there. Create makes a new one that only its owner may read and
// write, for writing (kNoHandle when the name is taken); Open opens one for
// reading (kNoHandle with *err 0 when there is none). Rename puts one in the
// place of another, in one step; an open handle of it goes on writing to it.
PlatformHandle PlatformCreateBeside(const PlatformPlace& place,
                                    const std::string& name, int* err);
PlatformHandle PlatformOpenBeside(const PlatformPlace& place,
                                  const std::string& name, int* err);
// Removing a file that is not there is no failure.
bool PlatformRemoveBeside(const PlatformPlace& place, const std::string& name,
                          int* err);
bool PlatformRenameBeside(const PlatformPlace& place, const std::string& from,
                          const std::string& to, int* err);
// Files may be made beside it, as far as the host tells before trying.
bool PlatformMayMakeBeside(const PlatformPlace& place, int* err);
// The names of the files beside it that end in suffix; false when the folder
// cannot be read.
bool PlatformNamesBeside(const PlatformPlace& place, const std::string& suffix,
                         std::vector<std::string>* names, int* err);
// Makes the folder's entries durable: a file made, renamed or removed in it.
bool PlatformSyncFolder(const PlatformPlace& place, int* err);

// While set, a request to stop that ends the process first makes the file
// durable and then removes the file beside it of this name: the blocks in it
// are whole then, and the record of how to undo them must not outlive the
// run. When the file cannot be made durable, the record stays. Null place:
// nothing to do.
void PlatformRemoveAtStop(const PlatformPlace* place, PlatformHandle file,
                          const std::string& name);

// What tells one file from every other on the machine, whatever its names: the
// device and inode on POSIX, the volume's serial number and the file's index
// on Windows; and when it was made, which tells a file from a later one that
// took its inode once it was removed.
struct PlatformFileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  // In nanoseconds since 1970 on POSIX, in 100 ns since 1601 on Windows; 0
  // where the file system does not keep it.
  uint64_t birth = 0;
};
bool PlatformIdOf(PlatformHandle h, PlatformFileId* id, int* err);

// A number no one can guess, drawn anew each run.
uint64_t PlatformRandom();

// What the handle is; false when the host cannot tell.
bool PlatformKind(PlatformHandle h, HandleKind* kind, int* err);
// A plain disk file; false too when the host cannot tell.
bool PlatformIsDiskFile(PlatformHandle h);
bool PlatformIsTerminal(PlatformHandle h);
PlatformHandle PlatformStdout();
PlatformHandle PlatformStderr();
bool PlatformStderrIsTerminal();

// *same: both handles name one file, under whatever names. False when the
// host cannot tell.
bool PlatformSameFile(PlatformHandle a, PlatformHandle b, bool* same,
                      int* err = nullptr);

// An exclusive advisory lock on the whole file (shared: one that only keeps
// out the exclusive ones, for a reader), held until the handle is closed.
// With wait false, answers kBusy at once when another process holds
// it; kNoLocks when the host or file system has no such locks. Run as root,
// it fails with kErrLockedByOther rather than wait for a process of another
// user: any user who may read the file can lock it.
enum class LockAnswer { kLocked, kBusy, kNoLocks, kFailed };
LockAnswer PlatformLock(PlatformHandle h, bool wait, int* err,
                        bool shared = false);

// Bytes read, 0 at the end of the data, -1 on failure.
// An unnamed file in the host's temporary folder ($TMPDIR or /tmp; on Windows
// the user's), for the run's own use: only this run can open it, and it is
// gone once closed, however the run ends.
PlatformHandle PlatformOpenScratch(int* err);
long PlatformRead(PlatformHandle h, void* buf, size_t n, int* err);
// Reads at an absolute offset, leaving the position used by PlatformRead as it
// was.
long PlatformReadAt(PlatformHandle h, int64_t offset, void* buf, size_t n,
                    int* err);
bool PlatformLength(PlatformHandle h, int64_t* length, int* err);
bool PlatformTruncate(PlatformHandle h, int64_t length, int* err);
// Sets the position PlatformRead reads from back to the file's start.
bool PlatformRewind(PlatformHandle h, int* err);
// Writes all n bytes or fails; a write the host cuts short and cannot finish
// fails with kErrShortWrite unless the host names a reason. On a file opened
// by PlatformOpenTarget every write lands at the end of the file.
bool PlatformWriteAll(PlatformHandle h, const void* buf, size_t n, int* err);
// Flushes what was written to the disk.
bool PlatformSync(PlatformHandle h, int* err);
bool PlatformClose(PlatformHandle h, int* err);

// One line of an error on h (standard error, or output standing in for it);
// the line end is the host's. Nothing when it cannot be written.
void PlatformWriteLine(PlatformHandle h, std::string_view line);

std::string PlatformReason(int err);

// From now on a keyboard break ends the process at once with status 255, and
// the host's other requests to stop (a terminate signal, a hang-up; closing
// the console window, logoff, shutdown) end it as they would have. A request
// the process was started to ignore stays ignored. While they are held, they
// wait until PlatformReleaseStop, so that blocks being written land whole. A
// closed pipe makes a write fail instead of ending the process.
void PlatformInstallStop();
// Opens a handle that reads nothing and refuses writes in place of any closed
// standard handle.
void PlatformClaimStandardHandles();
void PlatformHoldStop();
void PlatformReleaseStop();

// True when the host's own text files end their lines with CR LF.
bool PlatformLinesEndCrLf();

// True when the locale's character set is UTF-8 (what a terminal shows): on
// POSIX systems LC_ALL, else LC_CTYPE, else LANG, a locale not installed by
// its name; on Windows the console's output code page.
bool PlatformLocaleIsUtf8();

// The charset text for a person is written in, wherever it goes (a terminal,
// a pipe, a file, cron's mail).
enum class PersonText {
  kUtf8,
  kCp866,
  kAsHeld,  // as the file-area file holds it
};
// On POSIX systems code page 866 where the locale names it (CP866, IBM866),
// else UTF-8: where the locale names no charset (unset, C, POSIX) or one this
// program does not write, UTF-8 is what a mail reader or a pager is most
// likely to show, and what any tool can convert. On Windows UTF-8 or code
// page 866 when the console's output code page is one of them, else as held:
// a console's OEM code page is what a DOS BBS shows.
PersonText PlatformPersonText();

#endif  // OVX2BBS_TEXT_PLATFORM_H_
