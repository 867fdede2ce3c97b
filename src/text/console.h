// The standard streams: standard output, written as the console, and standard
// error, where error lines go; and what the process as a whole needs of the
// host (its signals, its standard handles, a random number, its line ends).
#ifndef OVX2BBS_TEXT_CONSOLE_H_
#define OVX2BBS_TEXT_CONSOLE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "text/input_file.h"
#include "text/status.h"

// Standard output: passed on at once when it is a terminal, buffered
// otherwise. Written, never read; its first failure is kept, and from then on
// nothing more is written: status() answers it, once the run is done.
class Console {
 public:
  Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void Write(std::string_view text);
  // CR LF, as every line of the console ends.
  void EndLine() { Write("\r\n"); }
  // Writes out what is buffered.
  void Flush();
  // The first write that failed, or none.
  const Status& status() const { return status_; }

  bool IsTerminal() const { return terminal_; }
  // A terminal whose locale says UTF-8: the progress marks are drawn in its
  // shade characters. Anywhere else they are code page 866's shade bytes, as
  // a DOS console draws them. Text for a person follows PersonCharset.
  bool ShowsUtf8() const { return utf8_; }
  // What was written last did not end a line.
  bool LineOpen() const { return line_open_; }

 private:
  intptr_t handle_;
  bool terminal_ = false;
  bool utf8_ = false;
  bool line_open_ = false;
  std::string pending_;
  Status status_;
};

// One line on standard error, as "ovx2bbs: <text>".
void WriteErrorLine(std::string_view text);
// Where error lines go once standard error turned out to be a file they must
// not touch.
enum class ErrorLines { kStderr, kStdout, kNowhere };
void DivertErrorLines(ErrorLines to);
// Standard error is a terminal.
bool ErrorsOnTerminal();

// The charset text for a person (the -v listing, the warnings, the failure
// lines) is written in, for names and paths held in `held`, wherever it
// goes: on POSIX systems code page 866 where the locale names it, else
// UTF-8; on Windows as the console's output code page tells (platform.h).
Charset PersonCharset(Charset held);
// Text held in `held` (names and paths of the file-area file) as a person is
// shown it: in PersonCharset, control bytes escaped (charset.h).
std::string ForPerson(std::string_view text, Charset held);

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
// The line end of the host's own text files: LF, or CR LF on Windows.
LineEnd HostLineEnd();

#endif  // OVX2BBS_TEXT_CONSOLE_H_
