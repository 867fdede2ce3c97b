// The host's files, console and keyboard break, behind one small door. Nothing
// outside src/text sees a handle or an error code of the host: the text layer
// turns them into its sticky failed state.
//
// Every call that can fail returns false (or -1) and sets *err to the host's
// error code; PlatformReason turns that code into the host's own words.
#ifndef OVX2BBS_TEXT_PLATFORM_H_
#define OVX2BBS_TEXT_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <string>

// A POSIX descriptor or a Windows handle.
using PlatformHandle = intptr_t;
constexpr PlatformHandle kNoHandle = -1;

// Error codes the text layer makes up itself, outside the host's range.
constexpr int kErrNotOpen = -1;
constexpr int kErrShortWrite = -2;

// True when the name denotes something that exists and is not a directory.
bool PlatformFileExists(const std::string& name);

// True when the name denotes a plain disk file (following links).
bool PlatformIsDiskFile(const std::string& name);

// True when both names denote one existing file, under whatever names.
bool PlatformSameFile(const std::string& a, const std::string& b);

PlatformHandle PlatformOpenRead(const std::string& name, int* err);
// Creates the file, or empties it, for writing.
PlatformHandle PlatformOpenCreate(const std::string& name, int* err);
// Opens an existing file for reading and writing, positioned at its start.
PlatformHandle PlatformOpenUpdate(const std::string& name, int* err);

// True for a plain disk file; false for a device, a pipe or a socket, whose
// position cannot be set and whose length means nothing.
bool PlatformIsRegular(PlatformHandle h);
bool PlatformIsTerminal(PlatformHandle h);
PlatformHandle PlatformStdout();

// Bytes read, 0 at the end of the data, -1 on failure.
long PlatformRead(PlatformHandle h, void* buf, size_t n, int* err);
// Reads at an absolute offset; the position used by PlatformRead is unspecified
// afterwards.
long PlatformReadAt(PlatformHandle h, int64_t offset, void* buf, size_t n,
                    int* err);
bool PlatformLength(PlatformHandle h, int64_t* length, int* err);
bool PlatformSeekEnd(PlatformHandle h, int* err);
bool PlatformTruncate(PlatformHandle h, int64_t length, int* err);
// Writes all n bytes or fails; a write the host cuts short and cannot finish
// fails with kErrShortWrite unless the host names a reason.
bool PlatformWriteAll(PlatformHandle h, const void* buf, size_t n, int* err);
bool PlatformClose(PlatformHandle h, int* err);

std::string PlatformReason(int err);

// A keyboard break ends the process at once with status 255. While a keyboard
// break is held, it waits until PlatformReleaseBreak, so that a block being
// written lands whole.
void PlatformInstallBreak();
void PlatformHoldBreak();
void PlatformReleaseBreak();

// True when standard output is a terminal whose character set is UTF-8.
bool PlatformConsoleIsUtf8();

#endif  // OVX2BBS_TEXT_PLATFORM_H_
