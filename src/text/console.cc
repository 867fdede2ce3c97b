/*
 * Collects console text in a buffer that goes to the host when full, or at once on a terminal;
 * after the first failed write, later text is dropped. No destructor flushes, so the last Flush
 * must come before status() is asked. Error lines bypass the buffer and go to the stream
 * DivertErrorLines chose last.
 */
#include "text/console.h"

#include "text/charset.h"
#include "text/platform.h"

namespace {

constexpr size_t kConsoleBuffer = 64 * 1024;

ErrorLines error_lines = ErrorLines::kStderr;

}  // namespace

Console::Console() : handle_(PlatformStdout()) {
  terminal_ = PlatformIsTerminal(handle_);
  utf8_ = terminal_ && PlatformLocaleIsUtf8();
}

void Console::Write(std::string_view text) {
  if (!status_.ok() || text.empty()) return;
  pending_.append(text.data(), text.size());
  // Judged by the last byte alone: "ab\r\n" closes the line, a lone "\r" leaves it open.
  line_open_ = text.back() != '\n';
  if (terminal_ || pending_.size() >= kConsoleBuffer) Flush();
}

void Console::Flush() {
  if (pending_.empty() || !status_.ok()) return;
  int err = 0;
  if (!PlatformWriteAll(handle_, pending_.data(), pending_.size(), &err)) {
    status_ = Status::Failure("cannot write console", "standard output",
                              PlatformReason(err));
  }
  // Cleared after a failure too: the unwritten text is given up, not retried.
  pending_.clear();
}

void WriteErrorLine(std::string_view text) {
  if (error_lines == ErrorLines::kNowhere) return;
  PlatformWriteLine(
      error_lines == ErrorLines::kStdout ? PlatformStdout() : PlatformStderr(),
      "ovx2bbs: " + std::string(text));
}

void DivertErrorLines(ErrorLines to) { error_lines = to; }

bool ErrorsOnTerminal() { return PlatformStderrIsTerminal(); }

Charset PersonCharset(Charset held) {
  switch (PlatformPersonText()) {
    case PersonText::kUtf8:
      return Charset::kUtf8;
    case PersonText::kCp866:
      return Charset::kCp866;
    case PersonText::kAsHeld:
      break;
  }
  return held;
}

std::string ForPerson(std::string_view text, Charset held) {
  const Charset shown = PersonCharset(held);
  // Without a conversion, invalid UTF-8 bytes reach Escaped as they are and show as octal, not as
  // "?".
  if (shown == held) return Escaped(text, shown);
  std::string converted;
  ConvertText(text, held, shown, &converted);
  // Escaping comes last because which bytes count as controls depends on the charset shown.
  return Escaped(converted, shown);
}

void InstallStopHandling() { PlatformInstallStop(); }

void ClaimStandardHandles() { PlatformClaimStandardHandles(); }

uint64_t UnguessableNumber() { return PlatformRandom(); }

LineEnd HostLineEnd() {
  return PlatformLinesEndCrLf() ? LineEnd::kCrLf : LineEnd::kLf;
}
