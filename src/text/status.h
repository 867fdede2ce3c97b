// What an operation that can fail returns: nothing (all went well) or the one
// failure, as the error line will tell it:
//
//   <what failed>: <file>[: <reason>][ <hint>]
//
// "cannot write target file: t.bbs: No space left on device". The caller adds
// nothing to it; the driver prints it once, with the program's name before it.
#ifndef OVX2BBS_TEXT_STATUS_H_
#define OVX2BBS_TEXT_STATUS_H_

#include <string>
#include <utility>

class [[nodiscard]] Status {
 public:
  Status() = default;  // all went well

  // reason: the host's words, empty for a failure of the program's own
  // finding; hint: what to do about it, "(use -T)".
  static Status Failure(std::string what, std::string file,
                        std::string reason = "", std::string hint = "") {
    Status s;
    s.failed_ = true;
    s.what_ = std::move(what);
    s.file_ = std::move(file);
    s.reason_ = std::move(reason);
    s.hint_ = std::move(hint);
    return s;
  }

  bool ok() const { return !failed_; }
  const std::string& what() const { return what_; }
  const std::string& file() const { return file_; }
  const std::string& reason() const { return reason_; }

  // The error line, without the program's name.
  std::string Line() const {
    std::string line = what_ + ": " + file_;
    if (!reason_.empty()) line += ": " + reason_;
    if (!hint_.empty()) line += " " + hint_;
    return line;
  }

 private:
  bool failed_ = false;
  std::string what_;
  std::string file_;
  std::string reason_;
  std::string hint_;
};

#endif  // OVX2BBS_TEXT_STATUS_H_
