#include "text/textfile.h"

#include <algorithm>
#include <utility>

#include "text/file_state.h"
#include "text/platform.h"

namespace text_state {
bool io_failed = false;
}  // namespace text_state

namespace {

using text_state::io_failed;

constexpr size_t kReadWindow = 64 * 1024;
constexpr size_t kConsoleBuffer = 64 * 1024;

IoFailure first_failure;

// Keeps the first failure only: the one that stopped the run is the one worth
// telling.
void Fail(const TextFile* f, const char* action, int err) {
  if (io_failed) return;
  FailWith(std::string(action) + " " + f->role, f->name, PlatformReason(err));
}

TextFile* NewFile(const std::string& name, const char* role, PlatformHandle h) {
  TextFile* f = new TextFile;
  f->name = name;
  f->role = role;
  f->handle = h;
  f->kind = PlatformKind(h);
  f->terminal = PlatformIsTerminal(h);
  return f;
}

// True when the bytes are valid UTF-8 holding a multi-byte sequence; a
// sequence cut off at the end counts as valid when more may follow.
bool LooksLikeUtf8(const unsigned char* p, size_t n, bool more) {
  bool multi = false;
  for (size_t i = 0; i < n;) {
    unsigned char c = p[i];
    size_t len = c < 0x80                 ? 1
                 : c >= 0xC2 && c <= 0xDF ? 2
                 : c >= 0xE0 && c <= 0xEF ? 3
                 : c >= 0xF0 && c <= 0xF4 ? 4
                                          : 0;
    if (len == 0) return false;
    if (i + len > n) return more && multi;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
    }
    multi = multi || len > 1;
    i += len;
  }
  return multi;
}

// The file's first window tells its charset; a byte-order mark is passed over.
void SniffStart(TextFile* f) {
  f->start_seen = true;
  const unsigned char* p = f->in.data();
  if (f->in_len >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    f->charset = Charset::kUtf8;
    f->in_pos = 3;
  } else if (LooksLikeUtf8(p, f->in_len, f->in_len == f->in.size())) {
    f->charset = Charset::kUtf8;
  }
}

// Refills the read window once it is used up; false when no byte is left.
bool Fill(TextFile* f) {
  if (f->in_pos < f->in_len) return true;
  if (f->in_drained) return false;
  f->in_base += static_cast<int64_t>(f->in_len);
  f->in_pos = f->in_len = 0;
  int err = 0;
  long got = PlatformRead(f->handle, f->in.data(), f->in.size(), &err);
  if (got <= 0) {
    if (got < 0) Fail(f, "cannot read", err);
    f->in_drained = true;
    return false;
  }
  f->in_len = static_cast<size_t>(got);
  if (!f->start_seen) {
    SniffStart(f);
    if (f->in_pos == f->in_len) return Fill(f);
  }
  return true;
}

// The failed state, or a file that is not open for reading (which sets it).
bool CannotRead(TextFile* f) {
  if (io_failed) return true;
  if (!f->readable) {
    Fail(f, "cannot read", kErrNotOpen);
    return true;
  }
  return false;
}

bool CannotWrite(TextFile* f) {
  if (io_failed) return true;
  if (f->handle == kNoHandle && !f->discard) {
    Fail(f, "cannot write", kErrNotOpen);
    return true;
  }
  return false;
}

void Queue(TextFile* f, std::string_view bytes) {
  if (bytes.empty()) return;
  f->out.append(bytes.data(), bytes.size());
  f->line_open = bytes.back() != '\n';
  if (f->out.size() >= f->flush_at) FlushFile(f);
}

// Writes out all pending output; 0, or the host's error.
int WriteOut(const TextFile* f) {
  int err = 0;
  return PlatformWriteAll(f->handle, f->out.data(), f->out.size(), &err)
             ? 0
             : (err != 0 ? err : kErrShortWrite);
}

// Looks at the last 128 bytes of a disk file for the cut that the first
// append makes, and at the byte the appended text will follow. Nothing is cut
// yet. False after a failure, which is kept.
bool KnowTail(TextFile* f) {
  if (f->tail_known) return true;
  int err = 0;
  int64_t length = 0;
  if (!PlatformLength(f->handle, &length, &err)) {
    Fail(f, "cannot read", err);
    return false;
  }
  int64_t from = std::max<int64_t>(0, length - kCutTail);
  unsigned char tail[kCutTail];
  long got = PlatformReadAt(f->handle, from, tail, sizeof tail, &err);
  if (got < 0) {
    Fail(f, "cannot read", err);
    return false;
  }
  auto mark = std::find(tail, tail + got, kEndMark);
  f->length = length;
  f->appended_from = from + (mark - tail);
  if (mark == tail + got) f->appended_from = length;
  f->last_byte = -1;
  if (f->appended_from > from) {
    f->last_byte = tail[f->appended_from - 1 - from];
  } else if (f->appended_from > 0) {
    // The cut falls on the tail's first byte: the byte before it stands
    // further back.
    unsigned char last;
    long one = PlatformReadAt(f->handle, f->appended_from - 1, &last, 1, &err);
    if (one != 1) {
      Fail(f, "cannot read", one < 0 ? err : kErrShortWrite);
      return false;
    }
    f->last_byte = last;
  }
  f->tail_known = true;
  return true;
}

// How an append failed.
struct AppendFailure {
  int err = 0;
  bool cut_back = true;  // what part of it got into the file was cut off again
  int cut_err = 0;
};

// Keeps the failure of an append, saying so when the part of a block that did
// get into the file could not be cut off again.
void FailAppend(const TextFile* f, const AppendFailure& failure) {
  if (failure.cut_back) {
    Fail(f, "cannot write", failure.err);
  } else if (!io_failed) {
    FailWith("cannot write " + f->role, f->name,
             PlatformReason(failure.err) +
                 "; the file may end in part of a block, which could not be "
                 "cut off: " +
                 PlatformReason(failure.cut_err));
  }
}

// Writes out[from..to) at the end of the file; a disk file that took part of
// it is cut back to where it stood.
bool AppendOut(TextFile* f, size_t from, size_t to, AppendFailure* failure) {
  if (PlatformWriteAll(f->handle, f->out.data() + from, to - from,
                       &failure->err)) {
    f->length += static_cast<int64_t>(to - from);
    f->appended = true;
    if (to > from) f->last_byte = static_cast<unsigned char>(f->out[to - 1]);
    return true;
  }
  failure->cut_back = f->kind == HandleKind::kDisk &&
                      PlatformTruncate(f->handle, f->length, &failure->cut_err);
  return false;
}

// The cut that the first append makes: a 0x1A among the file's last 128 bytes
// and everything after it go.
bool CutTail(TextFile* f) {
  if (f->kind != HandleKind::kDisk || f->appended) return true;
  if (!KnowTail(f)) return false;
  if (f->appended_from == f->length) return true;
  int err = 0;
  if (!PlatformTruncate(f->handle, f->appended_from, &err)) {
    Fail(f, "cannot write", err);
    return false;
  }
  f->length = f->appended_from;
  return true;
}

size_t WriteBlocks(TextFile* f) {
  if (f->out.size() > (f->block_ends.empty() ? 0 : f->block_ends.back())) {
    f->block_ends.push_back(f->out.size());
  }
  size_t blocks = f->block_ends.size();
  if (f->write_refused != 0) {
    Fail(f, "cannot write", f->write_refused);
    return 0;
  }
  if (f->discard) return blocks;
  if (!CutTail(f)) return 0;
  AppendFailure failure;
  if (AppendOut(f, 0, f->out.size(), &failure)) return blocks;
  // A device or a pipe keeps whatever part it took: no block counts as
  // written. A disk file was cut back, so it is tried again block by block, to
  // keep those before the one that fails and to meet that one's failure.
  if (f->kind != HandleKind::kDisk) {
    Fail(f, "cannot write", failure.err);
    return 0;
  }
  if (!failure.cut_back) {
    FailAppend(f, failure);
    return 0;
  }
  size_t landed = 0;
  size_t from = 0;
  for (size_t end : f->block_ends) {
    if (!AppendOut(f, from, end, &failure)) {
      FailAppend(f, failure);
      break;
    }
    ++landed;
    from = end;
  }
  return landed;
}

}  // namespace

bool FillWindowSlow(TextFile* f) {
  return !CannotRead(f) && Fill(f) && !io_failed;
}

const IoFailure& IoError() { return first_failure; }

bool IoFailed() { return io_failed; }

void ResetIoError() {
  io_failed = false;
  first_failure = IoFailure();
}

void FailWith(std::string what, std::string file, std::string reason,
              std::string hint) {
  if (io_failed) return;
  io_failed = true;
  first_failure.failed = true;
  first_failure.what = std::move(what);
  first_failure.file = std::move(file);
  first_failure.reason = std::move(reason);
  first_failure.hint = std::move(hint);
}

void WriteErrorLine(std::string_view text) {
  PlatformWriteError("ovx2bbs: " + std::string(text));
}

void InstallStopHandling() { PlatformInstallStop(); }

void ClaimStandardHandles() { PlatformClaimStandardHandles(); }

TextFile* OpenRead(const std::string& name, const char* role) {
  int err = 0;
  PlatformHandle h = PlatformOpenRead(name, &err);
  if (h == kNoHandle) {
    if (!io_failed) {
      FailWith(std::string("cannot open ") + role, name, PlatformReason(err));
    }
    return nullptr;
  }
  TextFile* f = NewFile(name, role, h);
  f->readable = true;
  f->in.resize(kReadWindow);
  return f;
}

TextFile* OpenTarget(const std::string& name, const char* role, bool dry) {
  int err = 0;
  int write_err = 0;
  PlatformHandle h = PlatformOpenTarget(name, !dry, &write_err, &err);
  if (h == kNoHandle && dry && err == 0) {
    TextFile* f = NewFile(name, role, kNoHandle);
    f->discard = true;
    return f;
  }
  if (h == kNoHandle) {
    if (!io_failed) {
      FailWith(std::string("cannot open ") + role, name, PlatformReason(err));
    }
    return nullptr;
  }
  TextFile* f = NewFile(name, role, h);
  // A device or a pipe is never read: it may never end, and what is written
  // to it does not come back.
  f->readable = f->kind == HandleKind::kDisk;
  f->write_refused = write_err;
  f->discard = dry;
  if (f->readable) f->in.resize(kReadWindow);
  return f;
}

TextFile* OpenConsole() {
  TextFile* f = NewFile("standard output", "console", PlatformStdout());
  f->flush_at = f->terminal ? 0 : kConsoleBuffer;
  f->utf8_terminal = PlatformConsoleIsUtf8();
  return f;
}

void CloseFile(TextFile* f) {
  if (f == nullptr) return;
  if (f->block_ends.empty()) {
    FlushFile(f);
  } else {
    FlushBlocks(f);
  }
  // Standard output belongs to the caller; it is closed at the process's end.
  if (f->handle != PlatformStdout() && f->handle != kNoHandle) {
    int err = 0;
    if (!PlatformClose(f->handle, &err)) Fail(f, "cannot close", err);
  }
  delete f;
}

const std::string& FileName(const TextFile* f) { return f->name; }

bool IsDiskFile(const TextFile* f) { return f->kind == HandleKind::kDisk; }

bool IsTerminal(const TextFile* f) { return f->terminal; }

bool ErrorsOnTerminal() { return PlatformStderrIsTerminal(); }

bool LineOpen(const TextFile* f) { return f->line_open; }

bool ShowsUtf8(const TextFile* f) { return f->utf8_terminal; }

bool SameFile(const TextFile* a, const TextFile* b) {
  return PlatformSameFile(a->handle, b->handle);
}

bool IsStdoutFile(const TextFile* f) {
  PlatformHandle out = PlatformStdout();
  return f->kind == HandleKind::kDisk &&
         PlatformKind(out) == HandleKind::kDisk &&
         PlatformSameFile(f->handle, out);
}

bool TryLock(TextFile* f) {
  // Nothing is read back from a device and each write goes to it whole, so a
  // lock would only make unrelated runs into /dev/null wait for each other.
  if (f->handle == kNoHandle || f->kind == HandleKind::kDevice) return true;
  int err = 0;
  if (PlatformLock(f->handle, false, &err)) return true;
  if (err == 0) return false;
  Fail(f, "cannot lock", err);
  return true;
}

void WaitForLock(TextFile* f) {
  int err = 0;
  if (!PlatformLock(f->handle, true, &err)) Fail(f, "cannot lock", err);
}

bool AtEnd(TextFile* f) {
  if (CannotRead(f) || !Fill(f)) return true;
  return f->in[f->in_pos] == kEndMark;
}

void SkipLine(TextFile* f) {
  if (CannotRead(f)) return;
  while (Fill(f) && !io_failed) {
    unsigned char c = f->in[f->in_pos];
    if (c == kEndMark) return;
    f->in_pos++;
    if (c == kLf || c == kCr) {
      if (f->first_line_end == LineEnd::kUnknown) {
        f->first_line_end = c == kLf ? LineEnd::kLf : LineEnd::kCrLf;
      }
      f->line_fresh = true;
      ++f->line;
      f->after_cr = false;
      if (c == kCr && Fill(f) && !io_failed && f->in[f->in_pos] == kLf) {
        f->in_pos++;
      }
      return;
    }
  }
}

int64_t BytesAfterData(TextFile* f) {
  if (CannotRead(f)) return -1;
  while (Fill(f) && !io_failed) {
    auto* window = f->in.data();
    auto* mark = std::find(window + f->in_pos, window + f->in_len, kEndMark);
    f->in_pos = static_cast<size_t>(mark - window);
    if (f->in_pos < f->in_len) break;
  }
  if (io_failed || f->kind != HandleKind::kDisk) return -1;
  int err = 0;
  int64_t length = 0;
  if (!PlatformLength(f->handle, &length, &err)) {
    Fail(f, "cannot read", err);
    return -1;
  }
  return length - (f->in_base + static_cast<int64_t>(f->in_pos));
}

LineEnd FirstLineEnd(const TextFile* f) { return f->first_line_end; }

Charset TextCharset(TextFile* f) {
  if (!f->start_seen && f->readable && !io_failed) Fill(f);
  return f->charset;
}

LineEnd HostLineEnd() {
  return PlatformLinesEndCrLf() ? LineEnd::kCrLf : LineEnd::kLf;
}

void WriteText(TextFile* f, std::string_view s) {
  if (CannotWrite(f)) return;
  Queue(f, s);
}

void WriteAnyway(TextFile* f, std::string_view s) {
  if (f->handle != kNoHandle) Queue(f, s);
}

std::string_view DecimalText(int64_t n, char (&digits)[kDecimalMax]) {
  char* end = digits + kDecimalMax;
  char* p = end;
  // Works on the magnitude as unsigned, so the most negative value prints too.
  uint64_t m = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  do {
    *--p = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (n < 0) *--p = '-';
  return std::string_view(p, static_cast<size_t>(end - p));
}

void WriteNumber(TextFile* f, int64_t n) {
  if (CannotWrite(f)) return;
  char digits[kDecimalMax];
  Queue(f, DecimalText(n, digits));
}

void EndLine(TextFile* f) {
  if (CannotWrite(f)) return;
  Queue(f, "\r\n");
}

void FlushFile(TextFile* f) {
  if (f->out.empty()) return;
  if (f->discard) {
    f->out.clear();
    return;
  }
  // Pending output was written before any failure, so it goes out whatever
  // the failed state: the console's does at the end of a run.
  int err = WriteOut(f);
  f->out.clear();
  if (err != 0) Fail(f, "cannot write", err);
}

int LastByte(TextFile* f) {
  if (!f->out.empty()) return static_cast<unsigned char>(f->out.back());
  if (f->kind != HandleKind::kDisk || !f->readable) return -1;
  if (!f->appended && !KnowTail(f)) return -1;
  return f->last_byte;
}

void EndBlock(TextFile* f) {
  if (f->out.size() > (f->block_ends.empty() ? 0 : f->block_ends.back())) {
    f->block_ends.push_back(f->out.size());
  }
}

size_t PendingBytes(const TextFile* f) { return f->out.size(); }

size_t FlushBlocks(TextFile* f) {
  if (f->out.empty()) return 0;
  PlatformHoldStop();
  size_t landed = WriteBlocks(f);
  PlatformReleaseStop();
  f->out.clear();
  f->block_ends.clear();
  return landed;
}

void SyncFile(TextFile* f) {
  FlushBlocks(f);
  if (!f->appended || f->kind != HandleKind::kDisk) return;
  int err = 0;
  if (!PlatformSync(f->handle, &err)) Fail(f, "cannot write", err);
}
