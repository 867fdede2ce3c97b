#include "text/input_file.h"

#include <algorithm>
#include <cstring>

#include "text/byte_classes.h"
#include "text/byte_runs.h"
#include "text/charset.h"
#include "text/platform.h"

namespace {

// What the bytes say of UTF-8, as far as they go.
enum class Utf8Verdict { kInvalid, kAsciiSoFar, kValid };

// more: the bytes may go on past n. A character cut off there tells nothing,
// neither for UTF-8 nor against it, and *cut tells where it begins (n when
// none is); cut off by the file's end it is broken.
Utf8Verdict JudgeUtf8(const unsigned char* p, size_t n, bool more,
                      size_t* cut = nullptr) {
  bool multi = false;
  if (cut != nullptr) *cut = n;
  for (size_t i = 0; i < n;) {
    uint32_t code_point = 0;
    size_t len = 1;
    Utf8Found found = DecodeUtf8(p + i, n - i, &code_point, &len);
    if (found == Utf8Found::kInvalid) return Utf8Verdict::kInvalid;
    if (found == Utf8Found::kCutOff) {
      if (!more) return Utf8Verdict::kInvalid;
      if (cut != nullptr) *cut = i;
      break;
    }
    multi = multi || len > 1;
    i += len;
  }
  return multi ? Utf8Verdict::kValid : Utf8Verdict::kAsciiSoFar;
}

// The room past a window for the bytes read on through a character its end
// cuts off: the rest of a UTF-8 character, and a byte held back before it.
constexpr size_t kReadOnRoom = 4;

// The bytes of a no-break space in UTF-8.
constexpr unsigned char kNoBreakLead = 0xC2;
constexpr unsigned char kNoBreakTrail = 0xA0;

bool StartsWithByteOrderMark(const unsigned char* p, size_t n) {
  return n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
}

// True when the first bytes of a file, n of them so far, already tell its
// charset, however the rest of its first window reads.
bool CharsetTold(const unsigned char* p, size_t n) {
  return StartsWithByteOrderMark(p, n) ||
         JudgeUtf8(p, n, true) == Utf8Verdict::kInvalid;
}

// What the first window, len bytes of it, says of UTF-8 as far as it goes.
// more: the file may go on past it. *cut tells where a character its end
// cuts off begins, and *ended that an end-of-file mark ends its data first.
Utf8Verdict JudgeStart(const unsigned char* p, size_t len, bool more,
                       size_t* cut, bool* ended) {
  // Bytes after an end-of-file mark are no data (the first append cuts them
  // off): they tell no charset.
  const void* mark = std::memchr(p, kEndOfFileMark, len);
  *ended = mark != nullptr;
  const size_t data =
      *ended ? static_cast<size_t>(static_cast<const unsigned char*>(mark) - p)
             : len;
  return JudgeUtf8(p, data, more && !*ended, cut);
}

// The first byte above 0x7F from p on, or end. A page at a time has its
// words ORed together, a loop without a branch in it that the compiler makes
// wide; only the page that holds one is looked through.
const unsigned char* FirstHighByte(const unsigned char* p,
                                   const unsigned char* end) {
  constexpr size_t kPage = 4096;
  while (static_cast<size_t>(end - p) >= kPage) {
    uint64_t any = 0;
    for (size_t i = 0; i < kPage; i += 8) any |= LoadEight(p + i);
    if ((any & kEightHighs) != 0) break;
    p += kPage;
  }
  while (p < end && *p < 0x80) ++p;
  return p;
}

// Finds the first line of a file's data that is neither blank nor a
// remark, a byte at a time.
class TextLineFinder {
 public:
  // spaces: in UTF-8 a no-break space separates words, so a lead byte that
  // may begin one at a line's start waits for the byte after it.
  TextLineFinder(std::string_view remark_starts, bool spaces)
      : remark_starts_(remark_starts), spaces_(spaces) {}

  // Passes over the next byte of the data: false once the line is found, or
  // the data ends at a mark (line() then tells 0).
  bool Pass(unsigned char c) {
    if (lead_waits_) {
      lead_waits_ = false;
      return c == kNoBreakTrail || Found();
    }
    if (c == kEndOfFileMark) return false;
    if (c == kCr || c == kLf) {
      EndLine(c);
      return true;
    }
    after_cr_ = false;
    if (line_begun_ || IsBlankByte(c)) return true;
    if (spaces_ && c == kNoBreakLead) {
      lead_waits_ = true;
      return true;
    }
    if (remark_starts_.find(static_cast<char>(c)) == std::string_view::npos) {
      return Found();
    }
    line_begun_ = true;
    return true;
  }
  // The line found when the file ends here: a lead byte left waiting is
  // text.
  int64_t AtEnd() const { return lead_waits_ ? number_ : 0; }
  int64_t line() const { return line_; }

 private:
  bool Found() {
    line_ = number_;
    return false;
  }
  void EndLine(unsigned char c) {
    if (c == kCr || !after_cr_) ++number_;
    after_cr_ = c == kCr;
    line_begun_ = false;
  }

  std::string_view remark_starts_;
  bool spaces_;
  int64_t number_ = 1;
  int64_t line_ = 0;
  bool line_begun_ = false;  // a word or a remark stands on this line already
  bool after_cr_ = false;
  bool lead_waits_ = false;
};

}  // namespace

InputFile::~InputFile() {
  int ignored = 0;
  if (owned_ && handle_ != kNoHandle) PlatformClose(handle_, &ignored);
}

Status InputFile::Open(const std::string& name, const char* role) {
  name_ = name;
  role_ = role;
  int err = 0;
  handle_ = PlatformOpenRead(name, &err);
  if (handle_ == kNoHandle) {
    status_ = Status::Failure(std::string("cannot open ") + role, name,
                              PlatformReason(err));
    return status_;
  }
  owned_ = true;
  HandleKind kind = HandleKind::kDevice;
  if (!PlatformKind(handle_, &kind, &err)) {
    status_ = Status::Failure(std::string("cannot open ") + role, name,
                              PlatformReason(err));
    return status_;
  }
  disk_ = kind == HandleKind::kDisk;
  window_.resize(window_bytes_ + kReadOnRoom);
  return status_;
}

void InputFile::OpenBytes(std::string_view bytes, const char* role) {
  name_ = role;
  role_ = role;
  window_.assign(bytes.begin(), bytes.end());
  pos_ = 0;
  len_ = window_.size();
  // Nothing more to read than what is in the window.
  drained_ = true;
  start_seen_ = true;
}

void InputFile::Borrow(intptr_t handle, const std::string& name,
                       const char* role) {
  name_ = name;
  role_ = role;
  handle_ = handle;
  owned_ = false;
  disk_ = true;
  window_.resize(window_bytes_ + kReadOnRoom);
  pos_ = len_ = 0;
  base_ = 0;
  drained_ = false;
  start_seen_ = false;
  lead_held_ = false;
  if (!charset_given_) charset_ = Charset::kCp866;
  ascii_only_ = true;
  status_ = Status();
}

void InputFile::Fail(int err) {
  if (status_.ok()) {
    status_ =
        Status::Failure("cannot read " + role_, name_, PlatformReason(err));
  }
  drained_ = true;
  pos_ = len_ = 0;
}

// The window's free room, filled as far as one read fills it.
long InputFile::ReadIn(int* err) {
  return PlatformRead(handle_, window_.data() + len_, window_bytes_ - len_,
                      err);
}

void InputFile::PutBackLead() {
  if (!lead_held_) return;
  window_[len_++] = kNoBreakLead;
  lead_held_ = false;
}

// Reads the window, false after a failure. The charset is told by the whole
// first window, however a pipe hands the bytes over; a list fed slowly still
// shows its progress marks early when its first bytes tell.
bool InputFile::ReadWindow() {
  int err = 0;
  long got = ReadIn(&err);
  while (!start_seen_ && got > 0 &&
         len_ + static_cast<size_t>(got) < window_bytes_ &&
         !CharsetTold(window_.data(), len_ + static_cast<size_t>(got))) {
    len_ += static_cast<size_t>(got);
    got = ReadIn(&err);
  }
  return TakeRead(got, err);
}

// Takes the got bytes of the last read into the window, or its failure err.
// A last byte that may begin a no-break space waits for the next window, so
// that the space always lies in one; alone in the window it is read on from.
bool InputFile::TakeRead(long got, int err) {
  for (;;) {
    if (got < 0) {
      Fail(err);
      return false;
    }
    len_ += static_cast<size_t>(got);
    if (got == 0 || window_[len_ - 1] != kNoBreakLead) return true;
    if (len_ > 1) {
      --len_;
      lead_held_ = true;
      return true;
    }
    got = ReadIn(&err);
  }
}

// Tells the charset by the first window, just read; false after a failure.
bool InputFile::ReadStart() {
  start_seen_ = true;
  const bool marked = StartsWithByteOrderMark(window_.data(), len_);
  size_t cut = 0;
  bool ended = false;
  Utf8Verdict verdict = JudgeStart(
      window_.data(), len_, lead_held_ || len_ == window_bytes_, &cut, &ended);
  if (!marked && !ended && verdict == Utf8Verdict::kAsciiSoFar &&
      (cut < len_ || lead_held_)) {
    verdict = ReadOnThroughCharacter(cut) ? Utf8Verdict::kValid
                                          : Utf8Verdict::kInvalid;
    if (!status_.ok()) return false;
  }
  ascii_only_ = !marked && verdict == Utf8Verdict::kAsciiSoFar;
  if (marked) pos_ = 3;
  if (!charset_given_ && (marked || verdict == Utf8Verdict::kValid)) {
    charset_ = Charset::kUtf8;
  }
  return true;
}

bool InputFile::FillSlow() {
  if (drained_ || !status_.ok() || handle_ == kNoHandle) return false;
  base_ += static_cast<int64_t>(len_);
  pos_ = len_ = 0;
  PutBackLead();
  if (!ReadWindow()) return false;
  if (len_ == 0) {
    drained_ = true;
    return false;
  }
  if (!start_seen_) {
    if (!ReadStart()) return false;
    if (pos_ == len_) return FillSlow();
  }
  BlankNoBreakSpaces();
  return true;
}

// The first window holds nothing above 0x7F but a character its end cuts
// off, from window_[cut] on (or the byte held back): it would tell no
// charset, and a code page 866 file would take a UTF-8 list's. The bytes
// after it are read on into the window's spare room, one at a time, until
// that character is whole or proven broken. True when it is whole.
bool InputFile::ReadOnThroughCharacter(size_t cut) {
  PutBackLead();
  bool whole = false;
  for (;;) {
    uint32_t code_point = 0;
    size_t length = 1;
    Utf8Found found =
        DecodeUtf8(window_.data() + cut, len_ - cut, &code_point, &length);
    if (found != Utf8Found::kCutOff || len_ == window_.size()) {
      whole = found == Utf8Found::kChar;
      break;
    }
    int err = 0;
    long got = PlatformRead(handle_, window_.data() + len_, 1, &err);
    if (got < 0) {
      Fail(err);
      return false;
    }
    // Cut off by the file's end, it is broken.
    if (got == 0) break;
    ++len_;
  }
  // A lead of a no-break space read on waits for the next window, as at the
  // end of any.
  if (len_ > 1 && window_[len_ - 1] == kNoBreakLead) {
    --len_;
    lead_held_ = true;
  }
  return whole;
}

void InputFile::BlankNoBreakSpaces() {
  if (!words_ || charset_ != Charset::kUtf8) return;
  unsigned char* p = window_.data() + pos_;
  unsigned char* end = window_.data() + len_;
  while ((p = static_cast<unsigned char*>(std::memchr(
              p, kNoBreakLead, static_cast<size_t>(end - p)))) != nullptr &&
         end - p >= 2) {
    if (p[1] == kNoBreakTrail) p[0] = p[1] = ' ';
    ++p;
  }
}

void InputFile::ReadAs(Charset charset) {
  charset_ = charset;
  charset_given_ = true;
  BlankNoBreakSpaces();
}

void InputFile::SeparateNoBreakSpaces() {
  words_ = true;
  BlankNoBreakSpaces();
}

Charset InputFile::charset() {
  if (!start_seen_) Fill();
  return charset_;
}

bool InputFile::AsciiOnlyStart() {
  if (!start_seen_) Fill();
  return ascii_only_;
}

long InputFile::ReadAt(int64_t at, std::vector<unsigned char>& window) {
  int err = 0;
  long got = PlatformReadAt(handle_, at, window.data(), window.size(), &err);
  if (got < 0) Fail(err);
  return got;
}

Status InputFile::CharsetPastStart(bool* told, Charset* charset) {
  *told = false;
  // Read in long runs: an ASCII file is read to its end once more.
  std::vector<unsigned char> scan(16 * kWindowBytes);
  for (int64_t at = 0;;) {
    long got = ReadAt(at, scan);
    if (got <= 0) return status_;
    const unsigned char* p = scan.data();
    const unsigned char* end = p + got;
    // Bytes after a 0x1A are no data.
    const void* mark = std::memchr(p, kEndOfFileMark, static_cast<size_t>(got));
    const unsigned char* data_end =
        mark != nullptr ? static_cast<const unsigned char*>(mark) : end;
    const unsigned char* high = FirstHighByte(p, data_end);
    if (high == data_end) {
      if (mark != nullptr) return status_;
      at += got;
      continue;
    }
    // The window from that byte on, judged as a start is.
    std::vector<unsigned char> window(kWindowBytes);
    got = ReadAt(at + (high - p), window);
    if (got < 0) return status_;
    size_t n = static_cast<size_t>(
        std::find(window.data(), window.data() + got, kEndOfFileMark) -
        window.data());
    *told = true;
    *charset =
        JudgeUtf8(window.data(), n, n == window.size()) == Utf8Verdict::kValid
            ? Charset::kUtf8
            : Charset::kCp866;
    return status_;
  }
}

Status InputFile::BytesAfterData(int64_t* after, int64_t* data_end) {
  while (Fill()) {
    const unsigned char* mark =
        std::find(window() + pos_, window() + len_, kEndOfFileMark);
    pos_ = static_cast<size_t>(mark - window());
    if (pos_ < len_) break;
  }
  if (!status_.ok()) return status_;
  int err = 0;
  int64_t length = 0;
  if (!PlatformLength(handle_, &length, &err)) {
    Fail(err);
    return status_;
  }
  int64_t end = base_ + static_cast<int64_t>(pos_);
  *after = length - end;
  if (data_end != nullptr) *data_end = end;
  return status_;
}

Status InputFile::FirstLineOfText(std::string_view remark_starts,
                                  int64_t* line) {
  *line = 0;
  std::vector<unsigned char> window(kWindowBytes);
  TextLineFinder finder(remark_starts, charset_ == Charset::kUtf8);
  for (int64_t at = 0;;) {
    long got = ReadAt(at, window);
    if (got < 0) return status_;
    if (got == 0) {
      *line = finder.AtEnd();
      return status_;
    }
    size_t i = 0;
    // A byte-order mark is no text.
    if (at == 0 && StartsWithByteOrderMark(window.data(), got)) i = 3;
    for (; i < static_cast<size_t>(got); ++i) {
      if (!finder.Pass(window[i])) {
        *line = finder.line();
        return status_;
      }
    }
    at += got;
  }
}

Status ReadFileStart(const std::string& name, const char* role,
                     size_t most_bytes, std::string* bytes) {
  InputFile file;
  Status s = file.Open(name, role);
  if (!s.ok()) return s;
  bytes->clear();
  while (bytes->size() <= most_bytes && file.Fill()) {
    bytes->append(reinterpret_cast<const char*>(file.window()) + file.pos(),
                  file.len() - file.pos());
    file.set_pos(file.len());
  }
  return file.status();
}
