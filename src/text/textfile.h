// DOS text files: read byte by byte, written line by line, with 0x1A as the
// end-of-file mark. All files, the console included, share one sticky failed
// state: from the first failed operation on, every read sees the end of the
// data and every write is dropped. The first failure is kept, so that the
// driver can report it once at the end of the run.
//
// A TextFile's state is the text layer's own: the rest of the program holds a
// pointer and goes through these functions.
#ifndef OVX2BBS_TEXT_TEXTFILE_H_
#define OVX2BBS_TEXT_TEXTFILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kEndMark = 0x1A;

// How lines end in a file, as far as it has been read.
enum class LineEnd { kUnknown, kCrLf, kLf };

// How a file's text is encoded.
enum class Charset { kCp866, kUtf8 };

// The line end of the host's own text files: LF, or CR LF on Windows.
LineEnd HostLineEnd();

// ---- The run's one failure.

struct IoFailure {
  bool failed = false;
  std::string what;  // "cannot open source file"
  std::string file;  // the file's name, as given
  // The host's words; empty when the failure is of the program's own finding.
  std::string reason;
  std::string hint;  // what to do about it, told after the file: "(use -T)"
};

const IoFailure& IoError();
bool IoFailed();
// Forgets the failed state; only a new run does this.
void ResetIoError();
// Sets the failed state with a failure of the program's own finding.
void FailWith(std::string what, std::string file, std::string reason,
              std::string hint = "");

// One line on standard error, as "ovx2bbs: <text>".
void WriteErrorLine(std::string_view text);
// Where error lines go once standard error turned out to be a file they must
// not touch.
enum class ErrorLines { kStderr, kStdout, kNowhere };
void DivertErrorLines(ErrorLines to);

// From now on a keyboard break ends the process at once with status 255, and
// the host's other requests to stop end it as they would have, but never while
// blocks are being written to a file. A request ignored when the program
// started stays ignored. A closed pipe fails the write instead of ending the
// process.
void InstallStopHandling();

// Standard input, output or error that the program was started without is
// taken up by a handle that reads nothing and refuses writes, so that no file
// the run opens can take its place: the console text and the warnings would
// land in the file-area file.
void ClaimStandardHandles();

// A number no one can guess, from the host's random source.
uint64_t UnguessableNumber();

// ---- Opening and closing.

struct TextFile;

// An existing file, for reading only. Null when the host refuses it; the
// failure is kept. Names are used whole, as given.
TextFile* OpenRead(const std::string& name, const char* role);
// The file-area file, opened once for the run: created empty when missing and
// never truncated, readable when it is a disk file, and appended to at its end
// only. Nothing is written or cut before the first block goes out. Null when
// the host refuses it (the failure is kept). A file this user may not write
// still opens; the first block to append fails.
//
// A dry run opens the file only when it is a disk file, creates nothing, and
// never writes: blocks count as written (unless the host would have refused
// the write, which fails as it would have), and a file that is missing reads as
// empty.
TextFile* OpenTarget(const std::string& name, const char* role, bool dry);
// True when the file's name still leads to this file, as it did when it was
// opened (a device or a pipe always does): false when it was replaced, moved
// or removed since, or can no longer be opened.
bool StillNamed(const TextFile* f);
// Standard output, passed on at once when it is a terminal and buffered
// otherwise.
TextFile* OpenConsole();
// Writes out pending output, then closes and frees the file; null is allowed.
void CloseFile(TextFile* f);

const std::string& FileName(const TextFile* f);
// A plain disk file: its data can be read, and what is appended reads back.
bool IsDiskFile(const TextFile* f);
bool IsTerminal(const TextFile* f);
// Standard error is a terminal too.
bool ErrorsOnTerminal();
// What was written last did not end a line.
bool LineOpen(const TextFile* f);
// A terminal that shows UTF-8.
bool ShowsUtf8(const TextFile* f);
// Both are one file, under whatever names.
bool SameFile(const TextFile* a, const TextFile* b);
// The file is the disk file standard output, or standard error, goes to.
bool IsStdoutFile(const TextFile* f);
bool IsStderrFile(const TextFile* f);

// Takes the target's exclusive lock, held until it is closed: a disk file's or
// a pipe's, not a device's. False when another process holds it; WaitForLock
// then waits until it is free. Either keeps a failure of the host's and answers
// true, so the run goes on to end.
bool TryLock(TextFile* f);
void WaitForLock(TextFile* f);

// ---- Reading.

// True when no more data is to be read: the end of the file, a 0x1A, or the
// failed state. A file that is not open for reading sets the failed state.
bool AtEnd(TextFile* f);
// Consumes the rest of the line and its line end (CR, LF or CR LF); stops
// before a 0x1A.
void SkipLine(TextFile* f);
// Once the data was read to its end: how many bytes of the file stand after
// it, 0 when the data runs to the end of the file and more when it ends at a
// 0x1A. -1 for a file that is not a disk file, and after a failure.
int64_t BytesAfterData(TextFile* f);
// The first line end of the data read so far.
LineEnd FirstLineEnd(const TextFile* f);
// The number of the first line of the file's data (from its start to a 0x1A)
// that is neither blank nor a remark, whose first byte other than separators
// is one of remark_starts; 0 when there is none, for a device or a pipe, and
// after a failure. Reads the file again, leaving the reading where it was.
int64_t FirstLineOfText(TextFile* f, std::string_view remark_starts);
// How the file's text is encoded, as its start tells: UTF-8 after a UTF-8
// byte-order mark (which is passed over and never read as data), or when its
// first read window is valid UTF-8 holding at least one multi-byte sequence;
// code page 866 otherwise. Reads the first window when nothing was read yet.
Charset TextCharset(TextFile* f);

// A 0x1A further than this from the end of a file survives the cut that the
// first append makes.
constexpr int64_t kCutTail = 128;

// ---- Writing.

void WriteText(TextFile* f, std::string_view s);
void WriteNumber(TextFile* f, int64_t n);
// The decimal text of n, a minus sign first when negative, written into
// digits.
constexpr size_t kDecimalMax = 24;
std::string_view DecimalText(int64_t n, char (&digits)[kDecimalMax]);
// Writes s even after a failure: it tells of what happened before it (the
// marks of blocks that did reach the file before a later one failed).
void WriteAnyway(TextFile* f, std::string_view s);
// Writes CR LF, as every line of the console ends.
void EndLine(TextFile* f);
// Writes out pending output (the console's, say).
void FlushFile(TextFile* f);

// ---- Appending blocks to the file-area file.

// The byte that the next text written will follow: the last of pending
// output, of what this run appended, or of the file's data (before the 0x1A
// that the first append cuts away); -1 when there is none or the file is not
// a disk file.
int LastByte(TextFile* f);
// Ends a block of pending output: blocks reach the file whole or not at all.
void EndBlock(TextFile* f);
size_t PendingBytes(const TextFile* f);
// This run appended to the file.
bool AppendedAny(const TextFile* f);
// Writes out the pending blocks and tells how many of them reached the file:
// all of them, or those before the first that could not be written whole.
// That one is cut off the file again, nothing after it is written, and the
// failure is kept. The first write cuts the file at the first 0x1A among its
// last 128 bytes.
size_t FlushBlocks(TextFile* f);
// Writes out the pending blocks and, when anything was appended to a disk
// file, makes sure it is on the disk.
//
// Before its first append to a disk file, a run writes beside it, durably, an
// undo record: the file's length, a sum of its last bytes, and the tail the
// first append cuts off. SyncFile removes it once the blocks are on the disk
// whole; a run stopped by the host on the way (a crash, SIGKILL, power) leaves
// it behind for the next.
void SyncFile(TextFile* f);
// Takes back what a run that left its undo record appended, when the file's
// bytes before that still match the record, and says so on stderr; refuses
// the file (a failure) when they do not. To be called with the lock held,
// before the file is read. A dry run only tells what a real run would cut.
void RepairInterruptedAppend(TextFile* f);

#endif  // OVX2BBS_TEXT_TEXTFILE_H_
