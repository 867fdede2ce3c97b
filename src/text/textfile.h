// DOS text files: read byte by byte, written line by line, with 0x1A as the
// end-of-file mark. All files, the console included, share one sticky failed
// state: from the first failed operation on, every read sees the end of the
// data, every write is dropped, and opens and closes still take place. The
// first failure is kept, so that the driver can report it once at the end of
// the run.
#ifndef OVX2BBS_TEXT_TEXTFILE_H_
#define OVX2BBS_TEXT_TEXTFILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/platform.h"

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kEndMark = 0x1A;

enum class FileMode { kClosed, kReading, kWriting };

// How lines end in a file, as far as it has been read.
enum class LineEnd { kUnknown, kCrLf, kLf };

struct TextFile {
  std::string name;  // used whole, as given on the command line
  // Names the file in error lines: "source file", "target file", "console".
  std::string role;
  FileMode mode = FileMode::kClosed;
  PlatformHandle handle = kNoHandle;
  bool regular = false;  // a disk file, not a device or a pipe

  // Reading: a window of the file, in[in_pos..in_len) not yet consumed; in_base
  // is the file offset of in[0].
  std::vector<unsigned char> in;
  size_t in_pos = 0;
  size_t in_len = 0;
  int64_t in_base = 0;
  bool in_drained = false;

  // Writing: pending output, and the file's length before it, to which a failed
  // flush cuts the file back. Output is flushed once it reaches flush_at bytes
  // (0: at once).
  std::string out;
  int64_t flushed_length = 0;
  size_t flush_at = SIZE_MAX;
  std::string line_end = "\r\n";  // what EndLine writes

  // Pieces: output closed with EndPiece reaches the file whole or not at all,
  // and the pieces before a failing one stay. Once piece_batch bytes are
  // pending, EndPiece writes them out. Each piece keeps how much output the
  // follower (the console showing a mark per piece) had pending when the piece
  // was closed.
  struct Piece {
    size_t end;
    size_t follower_pending;
  };
  std::vector<Piece> pieces;
  size_t piece_batch = 0;
  TextFile* follower = nullptr;
  // A file whose pending output must reach its file before this one's does.
  TextFile* leader = nullptr;

  // What the word reader has seen so far.
  bool line_fresh = true;        // only separators since the last line end
  bool word_began_line = false;  // the last word read was the first of its line
  LineEnd first_line_end = LineEnd::kUnknown;

  // The console only: a terminal that shows UTF-8.
  bool utf8_terminal = false;

  // After OpenAppend: the byte the new text follows, -1 when the file is empty
  // or a device.
  int last_byte = -1;
};

// The first failure of the run.
struct IoFailure {
  bool failed = false;
  std::string what;  // "cannot open source file"
  std::string file;  // the file's name, as given
  // The host's words; empty when the failure is of the program's own finding.
  std::string reason;
};

const IoFailure& IoError();
inline bool IoFailed();
// Forgets the failed state; only a new run does this.
void ResetIoError();
// Sets the failed state with a failure of the program's own finding.
void FailWith(std::string what, std::string file, std::string reason);

// From now on a keyboard break (Ctrl-C) ends the process at once with status
// 255, but never while a piece of output is being written to its file.
void InstallKeyboardBreak();

// True when the name denotes an existing file that is not a directory.
bool FileExists(const std::string& name);

// True when both names denote one existing file.
bool SameFile(const std::string& a, const std::string& b);

// True when the name denotes a plain disk file: not a device, a pipe or a
// directory.
bool IsDiskFile(const std::string& name);

// The three opens close an open file first. A refused open leaves it closed and
// sets the failed state.
void OpenRead(TextFile& f);
void OpenCreate(TextFile& f);
// Opens an existing file for reading and writing, cuts it at the first 0x1A
// among its last 128 bytes, and writes after its last byte. A device is opened
// and left as it is.
void OpenAppend(TextFile& f);
// Writes out pending output, then closes. Closing a closed file sets the failed
// state.
void CloseFile(TextFile& f);
// Writes out the leader's pending output, then this file's, piece by piece: a
// piece that cannot be written whole is cut off the disk file again, and so is
// all output after it, the follower's included. Without pieces the whole
// pending output is one piece. Pending output was written before any failure,
// so it goes out whatever the failed state; the console's does at the end of a
// run.
void FlushFile(TextFile& f);
// Closes a piece of pending output.
void EndPiece(TextFile& f);

// The console: standard output as a file open for writing, passed on at once
// when it is a terminal and buffered otherwise.
void OpenConsole(TextFile& f);

// 0x1A at the end of the data and from the first failure on.
inline int ReadChar(TextFile& f);
// Consumes the rest of the line and its line end (CR, LF or CR LF); stops
// before a 0x1A.
void SkipLine(TextFile& f);
// True when no more data is to be read: the end of the file, a 0x1A, or the
// failed state.
inline bool AtEnd(TextFile& f);

// Reads a file open for reading to the end of its data and tells how many bytes
// stand after it: 0 when the data runs to the end of the file, more when it
// ends at a 0x1A. -1 for a device or a pipe, which has no end to compare with,
// and after a failure.
int64_t BytesAfterData(TextFile& f);

// A 0x1A further than this from the end of a file survives the cut of
// OpenAppend.
constexpr int64_t kCutTail = 128;

void WriteText(TextFile& f, std::string_view s);
void WriteChar(TextFile& f, unsigned char c);
void WriteNumber(TextFile& f, int64_t n);
void EndLine(TextFile& f);

// ---- Inline fast paths; the slow paths live in textfile.cc.

// For readers that take bytes straight from the read window: refills it when it
// is used up; false at the end of the file and from the first failure on.
bool FillWindow(TextFile& f);

namespace textfile_internal {
extern bool io_failed;
int ReadCharSlow(TextFile& f);
bool AtEndSlow(TextFile& f);
}  // namespace textfile_internal

inline bool IoFailed() { return textfile_internal::io_failed; }

inline int ReadChar(TextFile& f) {
  if (f.in_pos < f.in_len && !textfile_internal::io_failed) {
    return f.in[f.in_pos++];
  }
  return textfile_internal::ReadCharSlow(f);
}

inline bool AtEnd(TextFile& f) {
  if (f.in_pos < f.in_len && !textfile_internal::io_failed) {
    return f.in[f.in_pos] == kEndMark;
  }
  return textfile_internal::AtEndSlow(f);
}

#endif  // OVX2BBS_TEXT_TEXTFILE_H_
