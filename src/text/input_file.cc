#include "text/input_file.h"

#include <algorithm>

#include "text/platform.h"

namespace {

// What the bytes say of UTF-8, as far as they go.
enum class Utf8Verdict { kInvalid, kAsciiSoFar, kValid };

// A sequence cut off at the end counts as valid when more may follow.
Utf8Verdict JudgeUtf8(const unsigned char* p, size_t n, bool more) {
  bool multi = false;
  for (size_t i = 0; i < n;) {
    unsigned char c = p[i];
    size_t len = c < 0x80                 ? 1
                 : c >= 0xC2 && c <= 0xDF ? 2
                 : c >= 0xE0 && c <= 0xEF ? 3
                 : c >= 0xF0 && c <= 0xF4 ? 4
                                          : 0;
    if (len == 0) return Utf8Verdict::kInvalid;
    // RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF,
    // all told by the second byte.
    unsigned char low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    unsigned char high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    if (len > 1 && i + 1 < n && (p[i + 1] < low || p[i + 1] > high)) {
      return Utf8Verdict::kInvalid;
    }
    for (size_t k = 1; k < len && i + k < n; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return Utf8Verdict::kInvalid;
    }
    if (i + len > n && !more) return Utf8Verdict::kInvalid;
    multi = multi || len > 1;
    i += len;
  }
  return multi ? Utf8Verdict::kValid : Utf8Verdict::kAsciiSoFar;
}

bool StartsWithByteOrderMark(const unsigned char* p, size_t n) {
  return n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
}

// True when the first bytes of a file, n of them so far, already tell its
// charset, however the rest of its first window reads.
bool CharsetTold(const unsigned char* p, size_t n) {
  return StartsWithByteOrderMark(p, n) ||
         JudgeUtf8(p, n, true) == Utf8Verdict::kInvalid;
}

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
  window_.resize(window_bytes_);
  return status_;
}

void InputFile::Borrow(intptr_t handle, const std::string& name,
                       const char* role) {
  name_ = name;
  role_ = role;
  handle_ = handle;
  owned_ = false;
  disk_ = true;
  window_.resize(window_bytes_);
  pos_ = len_ = 0;
  base_ = 0;
  drained_ = false;
  start_seen_ = false;
  charset_ = Charset::kCp866;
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

bool InputFile::FillSlow() {
  if (drained_ || !status_.ok() || handle_ == kNoHandle) return false;
  base_ += static_cast<int64_t>(len_);
  pos_ = len_ = 0;
  int err = 0;
  long got = PlatformRead(handle_, window_.data(), window_.size(), &err);
  // The charset is told by the whole first window, however a pipe hands the
  // bytes over; a list fed slowly still shows its progress marks early when
  // its first bytes tell.
  while (!start_seen_ && got > 0 &&
         len_ + static_cast<size_t>(got) < window_.size() &&
         !CharsetTold(window_.data(), len_ + static_cast<size_t>(got))) {
    len_ += static_cast<size_t>(got);
    got = PlatformRead(handle_, window_.data() + len_, window_.size() - len_,
                       &err);
  }
  if (got < 0) {
    Fail(err);
    return false;
  }
  len_ += static_cast<size_t>(got);
  if (len_ == 0) {
    drained_ = true;
    return false;
  }
  if (!start_seen_) {
    start_seen_ = true;
    Utf8Verdict verdict =
        JudgeUtf8(window_.data(), len_, len_ == window_.size());
    ascii_only_ = verdict == Utf8Verdict::kAsciiSoFar;
    if (StartsWithByteOrderMark(window_.data(), len_)) {
      charset_ = Charset::kUtf8;
      ascii_only_ = false;
      pos_ = 3;
    } else if (verdict == Utf8Verdict::kValid) {
      charset_ = Charset::kUtf8;
    }
    if (pos_ == len_) return FillSlow();
  }
  return true;
}

Charset InputFile::charset() {
  if (!start_seen_) Fill();
  return charset_;
}

bool InputFile::AsciiOnlyStart() {
  if (!start_seen_) Fill();
  return ascii_only_;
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
  int64_t number = 1;
  bool line_begun = false;  // a word or a remark stands on this line already
  bool after_cr = false;
  for (int64_t at = 0;;) {
    int err = 0;
    long got = PlatformReadAt(handle_, at, window.data(), window.size(), &err);
    if (got < 0) {
      Fail(err);
      return status_;
    }
    if (got == 0) return status_;
    size_t i = 0;
    // A byte-order mark is no text.
    if (at == 0 && StartsWithByteOrderMark(window.data(), got)) i = 3;
    for (; i < static_cast<size_t>(got); ++i) {
      unsigned char c = window[i];
      if (c == kEndOfFileMark) return status_;
      if (c == kCr || c == kLf) {
        if (c == kCr || !after_cr) ++number;
        after_cr = c == kCr;
        line_begun = false;
        continue;
      }
      after_cr = false;
      bool separator = c < 33 || c == 255 || c == '"';
      if (line_begun || separator) continue;
      if (remark_starts.find(static_cast<char>(c)) == std::string_view::npos) {
        *line = number;
        return status_;
      }
      line_begun = true;
    }
    at += got;
  }
}

Status ReadWholeFile(const std::string& name, const char* role,
                     size_t most_bytes, std::string* bytes) {
  InputFile file;
  Status s = file.Open(name, role);
  if (!s.ok()) return s;
  bytes->clear();
  while (file.Fill()) {
    bytes->append(reinterpret_cast<const char*>(file.window()) + file.pos(),
                  file.len() - file.pos());
    file.set_pos(file.len());
    if (bytes->size() > most_bytes) {
      return Status::Failure(
          std::string(role) + " is too long", name,
          "more than " + std::to_string(most_bytes) + " bytes");
    }
  }
  return file.status();
}
