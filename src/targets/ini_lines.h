// The lines of Synchronet's INI files (ctrl/file.ini) as xpdev's reader takes
// them: fgets into 2048 bytes, so that the rest of a longer line is read as a
// line of its own; its CR and LF dropped; the data ends at a 0x1A; and each
// line is a C string, which a NUL ends.
#ifndef OVX2BBS_TARGETS_INI_LINES_H_
#define OVX2BBS_TARGETS_INI_LINES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/input_file.h"
#include "text/text_format.h"

// The most bytes of a line that one read takes: the reader (strListReadFile)
// reads with fgets into INI_MAX_LINE_LEN + 1 bytes.
constexpr size_t kIniLineMax = 2048;

// Reads a file's lines from where it stands. A byte-order mark at its start
// is bytes of the first line to Synchronet, as to this reader (where the
// first window holds more than the mark: the file passes over one that fills
// it). A line is handed out where it lies in the file's window, and copied
// only when the window's end cuts it.
class IniLines {
 public:
  explicit IniLines(InputFile& file);

  // The next line, valid until the next call; false at the data's end, and
  // after a failure of reading, which the file's status() then tells.
  bool Next(std::string_view* line);
  // How the first line that a LF ends ends: kUnknown while none has.
  LineEnd first_end() const { return first_end_; }

 private:
  void MarkWindow();
  std::string_view EndedByLf(std::string_view line);

  InputFile& file_;
  // The bytes of a line that the window's end cuts, gathered.
  std::string held_;
  LineEnd first_end_ = LineEnd::kUnknown;
  bool ended_ = false;  // at a 0x1A
  // The window the marks are for, by where it stands in the file; in it,
  // where the data ends (its 0x1A, or its end) and the next NUL (or its end)
  // from where the last line began.
  int64_t marked_window_ = -1;
  size_t data_end_ = 0;
  size_t next_nul_ = 0;
};

#endif  // OVX2BBS_TARGETS_INI_LINES_H_
