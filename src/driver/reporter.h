// What the run tells a person on standard error: its failure, the warnings
// about the list, and the notes on the way (a wait for another run, a repair).
// The one place that writes there, each line as "ovx2bbs: <text>", control
// bytes escaped (charset.h).
#ifndef OVX2BBS_DRIVER_REPORTER_H_
#define OVX2BBS_DRIVER_REPORTER_H_

#include <cstdint>
#include <string>

#include "text/console.h"
#include "text/status.h"

class Reporter {
 public:
  explicit Reporter(Console& console) : console_(console) {}

  // The charset names and paths in warnings are held in: shown in the
  // person's (PersonCharset).
  void NamesIn(Charset charset) { names_ = charset; }
  // "<list>:<line>: warning: <what>".
  void Warning(const std::string& list, int64_t line, const std::string& what);
  // A line of its own, as given.
  void Note(const std::string& text);
  // The failure's line, once the console's text is out.
  void Failure(const Status& failure);

 private:
  // Ends the progress marks' line on a terminal, so that a line on stderr
  // starts on a line of its own.
  void EndOpenLine();
  // The text as standard error shows it, control bytes escaped.
  std::string Shown(const std::string& text) const;

  Console& console_;
  Charset names_ = Charset::kCp866;
};

#endif  // OVX2BBS_DRIVER_REPORTER_H_
