// A DOS text file read from its start: through a window of 64 KiB, up to its
// end-of-file mark (0x1A) or its end. Its charset is told by its first window.
// The word reader (words.h) works on the window directly.
#ifndef OVX2BBS_TEXT_INPUT_FILE_H_
#define OVX2BBS_TEXT_INPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/status.h"
#include "text/text_format.h"

// How many bytes of a file are read at a time.
constexpr size_t kWindowBytes = 64 * 1024;

class InputFile {
 public:
  // A window of another size only for tests: every run of bytes that a
  // reader passes over at once then straddles windows.
  explicit InputFile(size_t window_bytes = kWindowBytes)
      : window_bytes_(window_bytes) {}
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens an existing file for reading only; names are used whole, as given.
  // role names the file in error lines: "source file".
  Status Open(const std::string& name, const char* role);
  // Reads bytes held in memory as the whole of a file: a block about to be
  // written, read back as the next run will read it. Code page 866.
  void OpenBytes(std::string_view bytes, const char* role);

  const std::string& name() const { return name_; }
  // A plain disk file: it has an end, and a length.
  bool IsDisk() const { return disk_; }

  // Refills the window once it is used up: false at the end of the file and
  // after a failure, which status() then tells.
  bool Fill() { return pos_ < len_ || FillSlow(); }
  const unsigned char* window() const { return window_.data(); }
  size_t pos() const { return pos_; }
  size_t len() const { return len_; }
  void set_pos(size_t pos) { pos_ = pos; }
  // Where window()[0] stands in the file.
  int64_t window_offset() const { return base_; }
  // The first failure of reading; once failed, the file reads as ended.
  const Status& status() const { return status_; }

  // UTF-8 after a UTF-8 byte-order mark (which is passed over and never read
  // as data), or when the first window is valid UTF-8 (RFC 3629) holding a
  // multi-byte sequence; code page 866 otherwise; or as ReadAs said. A
  // character cut off by the window's end tells nothing. Reads the first
  // window when nothing was read yet.
  Charset charset();
  // The first window holds no byte above 0x7F (and no byte-order mark) but
  // for a character its end cuts off: it tells no charset, and code page 866
  // is only a guess. Reads it when nothing was read yet.
  bool AsciiOnlyStart();
  // For a disk file whose start tells no charset (AsciiOnlyStart): the
  // charset told as a start tells it by the window that begins at its first
  // byte above 0x7F, so that a file whose first blocks fill more than a window
  // with ASCII is still of the charset of the names after them. *told is
  // false when its data holds no such byte. Leaves the reading where it was.
  Status CharsetPastStart(bool* told, Charset* charset);
  // The text is read as charset from now on, whatever its start tells (the
  // charset the run holds a file-area file to).
  void ReadAs(Charset charset);
  // For readers of words: in UTF-8 text the window holds each no-break space
  // (U+00A0) as two blanks, a separator as its byte 0xFF is in code page 866.
  // Off by default, so that a file read whole keeps its bytes.
  void SeparateNoBreakSpaces();

  // Once the data was read to its end: how many bytes of the file stand after
  // it, 0 when the data runs to the end and more when it ends at a 0x1A, and
  // the offset where it ends. Reads the rest of the data when it was not read
  // yet. A disk file only.
  Status BytesAfterData(int64_t* after, int64_t* data_end = nullptr);
  // The number of the first line of the data that is neither blank nor a
  // remark (whose first byte but separators is one of remark_starts), 0 when
  // there is none. Reads the file again from its start, leaving the reading
  // where it was. A disk file only.
  Status FirstLineOfText(std::string_view remark_starts, int64_t* line);

 private:
  friend class TargetFile;
  // Reads through a handle that the caller keeps open, from where the handle
  // stands, as a file not read yet.
  void Borrow(intptr_t handle, const std::string& name, const char* role);
  bool FillSlow();
  bool ReadStart();
  long ReadIn(int* err);
  bool ReadWindow();
  bool TakeRead(long got, int err);
  // The 0xC2 held back from the last window begins this one.
  void PutBackLead();
  bool ReadOnThroughCharacter(size_t cut);
  void BlankNoBreakSpaces();
  void Fail(int err);
  // Reads the window's size of bytes at the offset, where the reading does
  // not stand: how many it read, or -1 after a failure, failing the file.
  long ReadAt(int64_t at, std::vector<unsigned char>& window);

  std::string name_;
  std::string role_;
  intptr_t handle_ = -1;
  bool owned_ = false;
  bool disk_ = false;
  size_t window_bytes_;
  std::vector<unsigned char> window_;
  size_t pos_ = 0;  // window_[pos_..len_) not yet consumed
  size_t len_ = 0;
  int64_t base_ = 0;  // the file offset of window_[0]
  bool drained_ = false;
  bool start_seen_ = false;
  Charset charset_ = Charset::kCp866;
  bool charset_given_ = false;
  bool words_ = false;
  // The window's last byte, 0xC2, was kept back for the next one.
  bool lead_held_ = false;
  bool ascii_only_ = true;
  Status status_;
};

// The start of a small file, the whole of it when it holds at most
// most_bytes: more bytes read than that tell a longer file. Fails only when it
// cannot be opened or read.
Status ReadFileStart(const std::string& name, const char* role,
                     size_t most_bytes, std::string* bytes);

#endif  // OVX2BBS_TEXT_INPUT_FILE_H_
