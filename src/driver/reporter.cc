#include "driver/reporter.h"

#include "text/charset.h"

void Reporter::EndOpenLine() {
  if (console_.IsTerminal() && ErrorsOnTerminal() && console_.LineOpen()) {
    console_.EndLine();
    console_.Flush();
  }
}

void Reporter::Warning(const std::string& list, int64_t line,
                       const std::string& what) {
  std::string shown;
  ConvertText(what, names_, ErrorsShowUtf8() ? Charset::kUtf8 : names_, &shown);
  Note(list + ":" + std::to_string(line) + ": warning: " + shown);
}

void Reporter::Note(const std::string& text) {
  EndOpenLine();
  WriteErrorLine(text);
}

void Reporter::Failure(const Status& failure) {
  EndOpenLine();
  console_.Flush();
  WriteErrorLine(failure.Line());
}
