#include "driver/reporter.h"

#include "text/charset.h"

void Reporter::EndOpenLine() {
  if (console_.IsTerminal() && ErrorsOnTerminal() && console_.LineOpen()) {
    console_.EndLine();
    console_.Flush();
  }
}

// File names come from the command line, in the charset the system gives
// them in: escaped, never converted. A control byte in them must not reach
// the terminal as it is.
std::string Reporter::Shown(const std::string& text) const {
  return Escaped(text, PersonCharset(names_));
}

// What a warning says holds names and paths of the file: converted.
void Reporter::Warning(const std::string& list, int64_t line,
                       const std::string& what) {
  EndOpenLine();
  WriteErrorLine(Shown(list + ":" + std::to_string(line) + ": warning: ") +
                 ForPerson(what, names_));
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
