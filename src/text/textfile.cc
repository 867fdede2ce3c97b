#include "text/textfile.h"

#include <algorithm>
#include <utility>

namespace textfile_internal {
bool io_failed = false;
}  // namespace textfile_internal

namespace {

using textfile_internal::io_failed;

constexpr size_t kReadWindow = 64 * 1024;
constexpr size_t kConsoleBuffer = 64 * 1024;

IoFailure first_failure;

// Keeps the first failure only: the one that stopped the run is the one worth
// telling.
void Fail(const TextFile& f, const char* action, int err) {
  if (io_failed) return;
  FailWith(std::string(action) + " " + f.role, f.name, PlatformReason(err));
}

void ResetState(TextFile& f, FileMode mode) {
  f.mode = mode;
  f.in.clear();
  f.in_pos = f.in_len = 0;
  f.in_base = 0;
  f.in_drained = false;
  f.out.clear();
  f.pieces.clear();
  f.flushed_length = 0;
  f.flush_at = SIZE_MAX;
  f.line_end = "\r\n";
  f.line_fresh = true;
  f.word_began_line = false;
  f.first_line_end = LineEnd::kUnknown;
  f.last_byte = -1;
}

void CloseIfOpen(TextFile& f) {
  if (f.mode != FileMode::kClosed) CloseFile(f);
}

// Refills the read window once it is used up; false when no byte is left.
bool Fill(TextFile& f) {
  if (f.in_pos < f.in_len) return true;
  if (f.in_drained) return false;
  f.in_base += static_cast<int64_t>(f.in_len);
  f.in_pos = f.in_len = 0;
  int err = 0;
  long got = PlatformRead(f.handle, f.in.data(), f.in.size(), &err);
  if (got < 0) {
    Fail(f, "cannot read", err);
    f.in_drained = true;
    return false;
  }
  if (got == 0) {
    f.in_drained = true;
    return false;
  }
  f.in_len = static_cast<size_t>(got);
  return true;
}

// The failed state, or a file that is not open for reading (which sets it).
bool CannotRead(TextFile& f) {
  if (io_failed) return true;
  if (f.mode != FileMode::kReading) {
    Fail(f, "cannot read", kErrNotOpen);
    return true;
  }
  return false;
}

bool CannotWrite(TextFile& f) {
  if (io_failed) return true;
  if (f.mode != FileMode::kWriting) {
    Fail(f, "cannot write", kErrNotOpen);
    return true;
  }
  return false;
}

void Queue(TextFile& f, std::string_view bytes) {
  f.out.append(bytes.data(), bytes.size());
  if (f.out.size() >= f.flush_at) FlushFile(f);
}

// Cuts a disk file at its first 0x1A among the last 128 bytes and leaves it
// positioned at its end; false after a failure, which is recorded.
bool CutAtTailMark(TextFile& f) {
  int err = 0;
  int64_t length = 0;
  if (!PlatformLength(f.handle, &length, &err)) {
    Fail(f, "cannot open", err);
    return false;
  }
  int64_t from = std::max<int64_t>(0, length - kCutTail);
  unsigned char tail[kCutTail];
  long got = PlatformReadAt(f.handle, from, tail, sizeof tail, &err);
  if (got < 0) {
    Fail(f, "cannot read", err);
    return false;
  }
  auto mark = std::find(tail, tail + got, kEndMark);
  if (mark != tail + got) {
    length = from + (mark - tail);
    if (!PlatformTruncate(f.handle, length, &err)) {
      Fail(f, "cannot write", err);
      return false;
    }
  }
  if (length > 0) {
    // The byte before the cut: inside the tail unless the cut fell on its first
    // byte.
    if (length > from) {
      f.last_byte = tail[length - 1 - from];
    } else {
      unsigned char last;
      if (PlatformReadAt(f.handle, length - 1, &last, 1, &err) != 1) {
        Fail(f, "cannot read", err);
        return false;
      }
      f.last_byte = last;
    }
  }
  if (!PlatformSeekEnd(f.handle, &err)) {
    Fail(f, "cannot open", err);
    return false;
  }
  f.flushed_length = length;
  return true;
}

}  // namespace

namespace textfile_internal {

int ReadCharSlow(TextFile& f) {
  if (CannotRead(f) || !Fill(f)) return kEndMark;
  return f.in[f.in_pos++];
}

bool AtEndSlow(TextFile& f) {
  if (CannotRead(f) || !Fill(f)) return true;
  return f.in[f.in_pos] == kEndMark;
}

}  // namespace textfile_internal

bool FillWindow(TextFile& f) { return !CannotRead(f) && Fill(f) && !io_failed; }

const IoFailure& IoError() { return first_failure; }

void ResetIoError() {
  io_failed = false;
  first_failure = IoFailure();
}

void FailWith(std::string what, std::string file, std::string reason) {
  if (io_failed) return;
  io_failed = true;
  first_failure.failed = true;
  first_failure.what = std::move(what);
  first_failure.file = std::move(file);
  first_failure.reason = std::move(reason);
}

void InstallKeyboardBreak() { PlatformInstallBreak(); }

bool FileExists(const std::string& name) { return PlatformFileExists(name); }

bool IsDiskFile(const std::string& name) { return PlatformIsDiskFile(name); }

bool SameFile(const std::string& a, const std::string& b) {
  return PlatformSameFile(a, b);
}

void OpenRead(TextFile& f) {
  CloseIfOpen(f);
  int err = 0;
  PlatformHandle h = PlatformOpenRead(f.name, &err);
  if (h == kNoHandle) {
    Fail(f, "cannot open", err);
    return;
  }
  ResetState(f, FileMode::kReading);
  f.handle = h;
  f.regular = PlatformIsRegular(h);
  f.in.resize(kReadWindow);
}

void OpenCreate(TextFile& f) {
  CloseIfOpen(f);
  int err = 0;
  PlatformHandle h = PlatformOpenCreate(f.name, &err);
  if (h == kNoHandle) {
    Fail(f, "cannot create", err);
    return;
  }
  ResetState(f, FileMode::kWriting);
  f.handle = h;
  f.regular = PlatformIsRegular(h);
}

void OpenAppend(TextFile& f) {
  CloseIfOpen(f);
  int err = 0;
  PlatformHandle h = PlatformOpenUpdate(f.name, &err);
  if (h == kNoHandle) {
    Fail(f, "cannot open", err);
    return;
  }
  ResetState(f, FileMode::kWriting);
  f.handle = h;
  f.regular = PlatformIsRegular(h);
  // A device takes what is written as it comes: it has no end to cut or to
  // follow.
  if (f.regular && !CutAtTailMark(f)) {
    PlatformClose(h, &err);
    ResetState(f, FileMode::kClosed);
    f.handle = kNoHandle;
  }
}

namespace {

// Cuts a disk file back to what was written of it before the pending output.
void CutBack(TextFile& f) {
  int ignored = 0;
  if (f.regular && PlatformTruncate(f.handle, f.flushed_length, &ignored)) {
    PlatformSeekEnd(f.handle, &ignored);
  }
}

bool WriteOut(TextFile& f, size_t from, size_t to, int* err) {
  if (!PlatformWriteAll(f.handle, f.out.data() + from, to - from, err)) {
    CutBack(f);
    return false;
  }
  f.flushed_length += static_cast<int64_t>(to - from);
  return true;
}

// Takes back what the follower was told of pieces that did not land.
void CutFollower(TextFile& f, size_t pending) {
  if (f.follower && f.follower->out.size() > pending) {
    f.follower->out.resize(pending);
  }
}

// After the pending output failed to go out in one write: piece after piece, so
// that the pieces before the failing one are kept and the failure is the one
// that piece meets.
void WritePieces(TextFile& f) {
  if (f.out.size() > (f.pieces.empty() ? 0 : f.pieces.back().end)) {
    f.pieces.push_back({f.out.size(), f.follower ? f.follower->out.size() : 0});
  }
  size_t from = 0;
  for (const TextFile::Piece& piece : f.pieces) {
    int err = 0;
    if (!WriteOut(f, from, piece.end, &err)) {
      Fail(f, "cannot write", err);
      CutFollower(f, piece.follower_pending);
      return;
    }
    from = piece.end;
  }
}

}  // namespace

void FlushFile(TextFile& f) {
  if (f.leader != nullptr) FlushFile(*f.leader);
  if (f.mode != FileMode::kWriting || f.out.empty()) return;
  int err = 0;
  PlatformHoldBreak();
  if (!WriteOut(f, 0, f.out.size(), &err)) {
    // Only a disk file can be tried again piece by piece: it was cut back,
    // while a device or a pipe keeps whatever part of the output it took.
    if (f.regular && !f.pieces.empty()) {
      WritePieces(f);
    } else {
      Fail(f, "cannot write", err);
      // Nothing tells how much of it a device took: no piece counts as written.
      if (!f.pieces.empty()) CutFollower(f, f.pieces.front().follower_pending);
    }
  }
  PlatformReleaseBreak();
  f.out.clear();
  f.pieces.clear();
}

void EndPiece(TextFile& f) {
  if (f.mode != FileMode::kWriting) return;
  f.pieces.push_back({f.out.size(), f.follower ? f.follower->out.size() : 0});
  if (f.out.size() >= f.piece_batch) FlushFile(f);
}

void CloseFile(TextFile& f) {
  if (f.mode == FileMode::kClosed) {
    Fail(f, "cannot close", kErrNotOpen);
    return;
  }
  FlushFile(f);
  int err = 0;
  if (!PlatformClose(f.handle, &err)) Fail(f, "cannot close", err);
  ResetState(f, FileMode::kClosed);
  f.in.shrink_to_fit();
  f.out.shrink_to_fit();
  f.handle = kNoHandle;
}

void OpenConsole(TextFile& f) {
  ResetState(f, FileMode::kWriting);
  f.handle = PlatformStdout();
  // Never cut back: whatever stdout is redirected to belongs to the caller.
  f.regular = false;
  f.flush_at = PlatformIsTerminal(f.handle) ? 0 : kConsoleBuffer;
  f.utf8_terminal = PlatformConsoleIsUtf8();
}

void SkipLine(TextFile& f) {
  if (CannotRead(f)) return;
  while (Fill(f) && !io_failed) {
    unsigned char c = f.in[f.in_pos];
    if (c == kEndMark) return;
    f.in_pos++;
    if (c == kLf || c == kCr) {
      if (f.first_line_end == LineEnd::kUnknown) {
        f.first_line_end = c == kLf ? LineEnd::kLf : LineEnd::kCrLf;
      }
      f.line_fresh = true;
      if (c == kCr && Fill(f) && !io_failed && f.in[f.in_pos] == kLf) {
        f.in_pos++;
      }
      return;
    }
  }
}

int64_t BytesAfterData(TextFile& f) {
  if (CannotRead(f)) return -1;
  while (Fill(f) && !io_failed) {
    auto* window = f.in.data();
    auto* mark = std::find(window + f.in_pos, window + f.in_len, kEndMark);
    f.in_pos = static_cast<size_t>(mark - window);
    if (f.in_pos < f.in_len) break;
  }
  if (io_failed || !f.regular) return -1;
  int err = 0;
  int64_t length = 0;
  if (!PlatformLength(f.handle, &length, &err)) {
    Fail(f, "cannot read", err);
    return -1;
  }
  return length - (f.in_base + static_cast<int64_t>(f.in_pos));
}

void WriteText(TextFile& f, std::string_view s) {
  if (CannotWrite(f)) return;
  Queue(f, s);
}

void WriteChar(TextFile& f, unsigned char c) {
  if (CannotWrite(f)) return;
  char b = static_cast<char>(c);
  Queue(f, std::string_view(&b, 1));
}

void WriteNumber(TextFile& f, int64_t n) {
  if (CannotWrite(f)) return;
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  // Works on the magnitude as unsigned, so the most negative value prints too.
  uint64_t m = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  do {
    *--p = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (n < 0) *--p = '-';
  Queue(f, std::string_view(p, static_cast<size_t>(end - p)));
}

void EndLine(TextFile& f) {
  if (CannotWrite(f)) return;
  Queue(f, f.line_end);
}
