// The host's files, console, standard error and signals, behind one small
// door. Only src/text includes this: nothing else sees a handle or an error
// code of the host, since the text layer turns them into its sticky failed
// state.
//
// Every call that can fail returns false (or -1) and sets *err to the host's
// error code; PlatformReason turns that code into the host's own words.
#ifndef OVX2BBS_TEXT_PLATFORM_H_
#define OVX2BBS_TEXT_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A POSIX descriptor or a Windows handle.
using PlatformHandle = intptr_t;
constexpr PlatformHandle kNoHandle = -1;

// Error codes the text layer makes up itself, outside the host's range.
constexpr int kErrNotOpen = -1;
constexpr int kErrShortWrite = -2;

// What an open handle is.
enum class HandleKind {
  kDisk,    // a plain disk file: it has an end, and can be read back and cut
  kPipe,    // a pipe or a FIFO
  kDevice,  // a character device, a socket, anything else
};

PlatformHandle PlatformOpenRead(const std::string& name, int* err);

// Opens the file-area file once for the whole run: created empty when missing
// and never truncated. A disk file is opened for reading and appending (every
// write goes to its end); one the host will not let this user write is opened
// for reading only, *write_err then telling why writing was refused. A FIFO is
// opened for writing only, which waits until it has a reader.
//
// With create false (a dry run), nothing is created and only a disk file is
// opened: anything else answers kNoHandle with *err 0.
PlatformHandle PlatformOpenTarget(const std::string& name, bool create,
                                  int* write_err, int* err);

HandleKind PlatformKind(PlatformHandle h);
bool PlatformIsTerminal(PlatformHandle h);
PlatformHandle PlatformStdout();
bool PlatformStderrIsTerminal();

// True when both handles name one file, under whatever names.
bool PlatformSameFile(PlatformHandle a, PlatformHandle b);

// An exclusive advisory lock on the whole file, held until the handle is
// closed. With wait false, answers false at once (err 0) when another process
// holds it. A host or file system that has no such locks counts as locked.
bool PlatformLock(PlatformHandle h, bool wait, int* err);

// Bytes read, 0 at the end of the data, -1 on failure.
long PlatformRead(PlatformHandle h, void* buf, size_t n, int* err);
// Reads at an absolute offset, leaving the position used by PlatformRead as it
// was.
long PlatformReadAt(PlatformHandle h, int64_t offset, void* buf, size_t n,
                    int* err);
bool PlatformLength(PlatformHandle h, int64_t* length, int* err);
bool PlatformTruncate(PlatformHandle h, int64_t length, int* err);
// Writes all n bytes or fails; a write the host cuts short and cannot finish
// fails with kErrShortWrite unless the host names a reason. On a file opened
// by PlatformOpenTarget every write lands at the end of the file.
bool PlatformWriteAll(PlatformHandle h, const void* buf, size_t n, int* err);
// Flushes what was written to the disk.
bool PlatformSync(PlatformHandle h, int* err);
bool PlatformClose(PlatformHandle h, int* err);

// One line on standard error; the line end is the host's.
void PlatformWriteError(std::string_view line);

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

// True when standard output is a terminal whose character set is UTF-8.
bool PlatformConsoleIsUtf8();

#endif  // OVX2BBS_TEXT_PLATFORM_H_
