#include "targets/ini_lines.h"

#include <algorithm>
#include <cstring>

namespace {

// Where byte c first stands in p[from, n), or n.
size_t Find(const unsigned char* p, size_t from, size_t n, unsigned char c) {
  const void* at = std::memchr(p + from, c, n - from);
  return at == nullptr ? n : static_cast<const unsigned char*>(at) - p;
}

std::string_view WithoutCrs(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The line as a C string holds it.
std::string_view CString(std::string_view line) {
  const void* nul = std::memchr(line.data(), '\0', line.size());
  return nul == nullptr
             ? line
             : line.substr(0, static_cast<const char*>(nul) - line.data());
}

}  // namespace

IniLines::IniLines(InputFile& file) : file_(file) {
  // Past a byte-order mark the file stands where the data begins; the reader
  // begins before it.
  if (file.Fill() && file.window_offset() == 0 && file.pos() == 3 &&
      std::memcmp(file.window(), "\xEF\xBB\xBF", 3) == 0) {
    file.set_pos(0);
  }
}

// A window is looked through once for its 0x1A and once for each NUL, not
// each line for both.
void IniLines::MarkWindow() {
  if (file_.window_offset() == marked_window_) return;
  marked_window_ = file_.window_offset();
  data_end_ = Find(file_.window(), file_.pos(), file_.len(), kEndOfFileMark);
  next_nul_ = Find(file_.window(), file_.pos(), file_.len(), '\0');
}

// A line that a LF ends, without its CRs: the first tells the file's line
// ends.
std::string_view IniLines::EndedByLf(std::string_view line) {
  if (first_end_ == LineEnd::kUnknown) {
    first_end_ =
        !line.empty() && line.back() == '\r' ? LineEnd::kCrLf : LineEnd::kLf;
  }
  return WithoutCrs(line);
}

bool IniLines::Next(std::string_view* line) {
  held_.clear();
  while (!ended_ && file_.Fill()) {
    MarkWindow();
    const auto* window = reinterpret_cast<const char*>(file_.window());
    const size_t pos = file_.pos();
    const size_t stop = std::min(data_end_, pos + (kIniLineMax - held_.size()));
    const void* lf = std::memchr(window + pos, kLf, stop - pos);
    const size_t end =
        lf == nullptr ? stop : static_cast<const char*>(lf) - window;
    file_.set_pos(lf == nullptr ? end : end + 1);
    const std::string_view piece(window + pos, end - pos);
    if (lf != nullptr && held_.empty()) {
      // As a C string holds it: up to the window's next NUL.
      if (next_nul_ < pos) {
        next_nul_ = Find(file_.window(), pos, file_.len(), '\0');
      }
      *line = EndedByLf(piece).substr(0, next_nul_ - pos);
      return true;
    }
    held_.append(piece);
    if (lf != nullptr) {
      *line = CString(EndedByLf(held_));
      return true;
    }
    // The rest of a longer line is read as a line of its own, its CRs kept.
    if (held_.size() == kIniLineMax) {
      *line = CString(held_);
      return true;
    }
    ended_ = end < file_.len();  // at a 0x1A
  }
  *line = CString(WithoutCrs(held_));
  return !held_.empty();
}
