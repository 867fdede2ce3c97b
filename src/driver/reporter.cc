#include "driver/reporter.h"

#include "text/charset.h"

void Reporter::EndOpenLine() {
  if (console_.IsTerminal() && ErrorsOnTerminal() && console_.LineOpen()) {
    console_.EndLine();
    console_.Flush();
  }
}

// Names come from the list and the file, file names from the command line:
// a control byte in them must not reach the terminal as it is.
std::string Reporter::Shown(const std::string& text) const {
  return Escaped(text, ErrorsShowUtf8() ? Charset::kUtf8 : names_);
}

void Reporter::Warning(const std::string& list, int64_t line,
                       const std::string& what) {
  std::string converted;
  ConvertText(what, names_, ErrorsShowUtf8() ? Charset::kUtf8 : names_,
              &converted);
  Note(list + ":" + std::to_string(line) + ": warning: " + converted);
}

void Reporter::Note(const std::string& text) {
  EndOpenLine();
  WriteErrorLine(Shown(text));
}

void Reporter::Failure(const Status& failure) {
  EndOpenLine();
  console_.Flush();
  WriteErrorLine(Shown(failure.Line()));
}
