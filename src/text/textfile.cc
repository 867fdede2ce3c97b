#include "text/textfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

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

bool StartsWithBom(const unsigned char* p, size_t n) {
  return n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
}

// True when the first bytes of a file, n of them so far, already tell its
// charset, however the rest of its first window reads.
bool CharsetTold(const unsigned char* p, size_t n) {
  return StartsWithBom(p, n) || JudgeUtf8(p, n, true) == Utf8Verdict::kInvalid;
}

// The file's first window tells its charset; a byte-order mark is passed over.
void SniffStart(TextFile* f) {
  f->start_seen = true;
  const unsigned char* p = f->in.data();
  if (StartsWithBom(p, f->in_len)) {
    f->charset = Charset::kUtf8;
    f->in_pos = 3;
  } else if (JudgeUtf8(p, f->in_len, f->in_len == f->in.size()) ==
             Utf8Verdict::kValid) {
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
  // The charset is told by the whole first window, however a pipe hands the
  // bytes over; a list fed slowly still shows its marks early when its first
  // bytes tell.
  while (!f->start_seen && got > 0 &&
         f->in_len + static_cast<size_t>(got) < f->in.size() &&
         !CharsetTold(f->in.data(), f->in_len + static_cast<size_t>(got))) {
    f->in_len += static_cast<size_t>(got);
    got = PlatformRead(f->handle, f->in.data() + f->in_len,
                       f->in.size() - f->in_len, &err);
  }
  if (got < 0) {
    Fail(f, "cannot read", err);
    f->in_drained = true;
    return false;
  }
  f->in_len += static_cast<size_t>(got);
  if (f->in_len == 0) {
    f->in_drained = true;
    return false;
  }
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
  f->cut_tail.assign(
      reinterpret_cast<const char*>(tail) + (f->appended_from - from),
      static_cast<size_t>(length - f->appended_from));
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
  bool tail_lost = false;  // the cut tail could not be put back
  int tail_err = 0;
};

// Keeps the failure of an append, saying so when the part of a block that did
// get into the file could not be cut off again, or the tail cut before it could
// not be put back. Either is left to the next run, which finds the undo
// record.
void FailAppend(const TextFile* f, const AppendFailure& failure) {
  if (io_failed) return;
  std::string reason = PlatformReason(failure.err);
  if (!failure.cut_back) {
    reason +=
        "; the file may end in part of a block, which could not be cut off: " +
        PlatformReason(failure.cut_err);
  } else if (failure.tail_lost) {
    reason += "; the bytes after its end-of-file mark could not be put back: " +
              PlatformReason(failure.tail_err);
  }
  FailWith("cannot write " + f->role, f->name, reason);
}

// ---- The undo record: how to take back what a run appends, kept beside the
// file while it appends, so that the next run can undo what a crash left.
//
//   ovx2bbs undo record 1
//   length <the file's length before the run>
//   cut <where the run's first block goes: the length less a cut tail>
//   sum <n> <FNV-1a of the n bytes before the cut, in hexadecimal>
//   tail <the bytes the cut takes off, in hexadecimal>

constexpr char kUndoSuffix[] = ".ovx2bbs-undo";
constexpr char kUndoHead[] = "ovx2bbs undo record 1";
constexpr int64_t kSummedBytes = 4096;

struct UndoRecord {
  int64_t length = 0;
  int64_t cut = 0;
  int64_t summed = 0;
  uint64_t sum = 0;
  std::string tail;
};

std::string UndoName(const TextFile* f) { return f->name + kUndoSuffix; }

// The FNV-1a sum of the n bytes before at; false when they cannot all be read.
bool SumBefore(const TextFile* f, int64_t at, int64_t n, uint64_t* sum,
               int* err) {
  std::vector<unsigned char> bytes(static_cast<size_t>(n));
  long got = n == 0 ? 0
                    : PlatformReadAt(f->handle, at - n, bytes.data(),
                                     bytes.size(), err);
  if (got != n) return false;
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  *sum = h;
  return true;
}

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

bool ParseUndo(const std::string& text, UndoRecord* record) {
  char head[32] = {};
  char sum[17] = {};
  char tail[2 * kCutTail + 1] = {};
  long long length = 0, cut = 0, summed = 0;
  int fields =
      std::sscanf(text.c_str(),
                  "%31[^\n]\nlength %lld\ncut %lld\nsum %lld %16[0-9a-f]"
                  "\ntail %256[0-9a-f]",
                  head, &length, &cut, &summed, sum, tail);
  if (fields < 5 || std::string(head) != kUndoHead || cut < 0 || length < cut ||
      length - cut > kCutTail || summed < 0 ||
      summed > std::min<long long>(cut, kSummedBytes)) {
    return false;
  }
  record->length = length;
  record->cut = cut;
  record->summed = summed;
  record->sum = std::strtoull(sum, nullptr, 16);
  std::string hex = fields == 6 ? tail : "";
  if (static_cast<int64_t>(hex.size()) != 2 * (length - cut)) return false;
  record->tail.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    record->tail += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return true;
}

// Writes the record of this run, durably, before its first append; false
// after a failure, which is kept.
bool MakeUndoRecord(TextFile* f) {
  // Without a folder to keep it in, the run appends as it would without one.
  if (f->record_made || !f->place.room_beside) return true;
  UndoRecord record;
  record.length = f->length;
  record.cut = f->appended_from;
  record.summed = std::min(record.cut, kSummedBytes);
  int err = 0;
  if (!SumBefore(f, record.cut, record.summed, &record.sum, &err)) {
    Fail(f, "cannot read", err != 0 ? err : kErrShortWrite);
    return false;
  }
  char sum[17];
  std::snprintf(sum, sizeof sum, "%016llx",
                static_cast<unsigned long long>(record.sum));
  std::string text = std::string(kUndoHead) + "\nlength " +
                     std::to_string(record.length) + "\ncut " +
                     std::to_string(record.cut) + "\nsum " +
                     std::to_string(record.summed) + " " + sum + "\ntail " +
                     Hex(f->cut_tail) + "\n";
  PlatformHandle h = PlatformCreateBeside(f->place, kUndoSuffix, &err);
  bool ok = h != kNoHandle;
  ok = ok && PlatformWriteAll(h, text.data(), text.size(), &err) &&
       PlatformSync(h, &err);
  if (h != kNoHandle) {
    int close_err = 0;
    if (!PlatformClose(h, &close_err) && ok) {
      ok = false;
      err = close_err;
    }
  }
  ok = ok && PlatformSyncFolder(f->place, &err);
  if (!ok) {
    if (h != kNoHandle) {
      int ignored = 0;
      PlatformRemoveBeside(f->place, kUndoSuffix, &ignored);
    }
    FailWith("cannot make the undo record of " + f->role, UndoName(f),
             PlatformReason(err));
    return false;
  }
  f->record_made = true;
  PlatformRemoveAtStop(&f->place, f->handle, kUndoSuffix);
  return true;
}

// Once the blocks are durable, the record goes, durably too: found by the next
// run, it would take them back.
void RemoveUndoRecord(TextFile* f) {
  PlatformRemoveAtStop(nullptr, kNoHandle, kUndoSuffix);
  int err = 0;
  if (!PlatformRemoveBeside(f->place, kUndoSuffix, &err) ||
      !PlatformSyncFolder(f->place, &err)) {
    FailWith("cannot remove the undo record of " + f->role, UndoName(f),
             PlatformReason(err),
             "(remove it by hand: the next run would take this run's blocks "
             "back)");
    return;
  }
  f->record_made = false;
}

// After a first block that did not reach the file: the tail the cut took off
// goes back, so the file is as it was.
void PutTailBack(TextFile* f, AppendFailure* failure) {
  int err = 0;
  if (PlatformTruncate(f->handle, f->appended_from, &err) &&
      PlatformWriteAll(f->handle, f->cut_tail.data(), f->cut_tail.size(),
                       &err)) {
    f->length = f->appended_from + static_cast<int64_t>(f->cut_tail.size());
    f->tail_cut = false;
    return;
  }
  failure->tail_lost = true;
  failure->tail_err = err;
}

// Writes out[from..to) at the end of the file; a disk file that took part of
// it is cut back to where it stood.
bool AppendOut(TextFile* f, size_t from, size_t to, AppendFailure* failure) {
  if (PlatformWriteAll(f->handle, f->out.data() + from, to - from,
                       &failure->err)) {
    f->length += static_cast<int64_t>(to - from);
    f->appended = true;
    f->tail_cut = false;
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
  f->tail_cut = true;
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
  if (f->kind == HandleKind::kDisk && !f->appended &&
      (!KnowTail(f) || !MakeUndoRecord(f))) {
    return 0;
  }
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
  size_t landed = 0;
  size_t from = 0;
  bool failed = !failure.cut_back;
  for (size_t end : f->block_ends) {
    if (failed) break;
    if (!AppendOut(f, from, end, &failure)) {
      failed = true;
      break;
    }
    ++landed;
    from = end;
  }
  if (!failed) return landed;
  if (failure.cut_back && f->tail_cut) PutTailBack(f, &failure);
  f->partial_left = !failure.cut_back || failure.tail_lost;
  FailAppend(f, failure);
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

namespace {
ErrorLines error_lines = ErrorLines::kStderr;
}  // namespace

void WriteErrorLine(std::string_view text) {
  if (error_lines == ErrorLines::kNowhere) return;
  PlatformWriteLine(
      error_lines == ErrorLines::kStdout ? PlatformStdout() : PlatformStderr(),
      "ovx2bbs: " + std::string(text));
}

void DivertErrorLines(ErrorLines to) { error_lines = to; }

void InstallStopHandling() { PlatformInstallStop(); }

uint64_t UnguessableNumber() { return PlatformRandom(); }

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
  std::string unsafe;
  PlatformPlace place;
  PlatformHandle h =
      PlatformOpenTarget(name, dry ? TargetMode::kDry : TargetMode::kAppend,
                         &place, &write_err, &err, &unsafe);
  if (h == kNoHandle && dry && err == 0) {
    TextFile* f = NewFile(name, role, kNoHandle);
    f->discard = true;
    return f;
  }
  if (h == kNoHandle) {
    if (err == kErrUnsafe) {
      FailWith(std::string(role) + " is not safe for root to append to", name,
               unsafe);
    } else {
      FailWith(std::string("cannot open ") + role, name, PlatformReason(err));
    }
    return nullptr;
  }
  TextFile* f = NewFile(name, role, h);
  f->place = place;
  // A device or a pipe is never read: it may never end, and what is written
  // to it does not come back.
  f->readable = f->kind == HandleKind::kDisk;
  f->write_refused = write_err;
  f->discard = dry;
  if (f->readable) f->in.resize(kReadWindow);
  return f;
}

bool StillNamed(const TextFile* f) {
  if (f->kind != HandleKind::kDisk) return true;
  int err = 0;
  int write_err = 0;
  std::string unsafe;
  PlatformPlace place;
  PlatformHandle h = PlatformOpenTarget(f->name, TargetMode::kProbe, &place,
                                        &write_err, &err, &unsafe);
  if (h == kNoHandle) return false;
  bool same = PlatformSameFile(h, f->handle);
  PlatformClose(h, &err);
  PlatformClosePlace(&place);
  return same;
}

TextFile* OpenConsole() {
  TextFile* f = NewFile("standard output", "console", PlatformStdout());
  f->flush_at = f->terminal ? 0 : kConsoleBuffer;
  f->utf8_terminal = PlatformConsoleIsUtf8();
  return f;
}

void CloseFile(TextFile* f) {
  if (f == nullptr) return;
  if (f->record_made) {
    SyncFile(f);  // the undo record outlives only a run that died
  } else if (f->block_ends.empty()) {
    FlushFile(f);
  } else {
    FlushBlocks(f);
  }
  // Standard output belongs to the caller; it is closed at the process's end.
  if (f->handle != PlatformStdout() && f->handle != kNoHandle) {
    int err = 0;
    if (!PlatformClose(f->handle, &err)) Fail(f, "cannot close", err);
  }
  PlatformClosePlace(&f->place);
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

bool IsStderrFile(const TextFile* f) {
  PlatformHandle err = PlatformStderr();
  return f->kind == HandleKind::kDisk &&
         PlatformKind(err) == HandleKind::kDisk &&
         PlatformSameFile(f->handle, err);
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

int64_t FirstLineOfText(TextFile* f, std::string_view remark_starts) {
  if (f->kind != HandleKind::kDisk || !f->readable || io_failed) return 0;
  std::vector<unsigned char> window(kReadWindow);
  int64_t line = 1;
  bool line_begun = false;  // a word or a remark stands on this line already
  bool after_cr = false;
  int64_t at = 0;
  for (;;) {
    int err = 0;
    long got =
        PlatformReadAt(f->handle, at, window.data(), window.size(), &err);
    if (got < 0) {
      Fail(f, "cannot read", err);
      return 0;
    }
    if (got == 0) return 0;
    size_t i = 0;
    // A byte-order mark is no text.
    if (at == 0 && got >= 3 && window[0] == 0xEF && window[1] == 0xBB &&
        window[2] == 0xBF) {
      i = 3;
    }
    for (; i < static_cast<size_t>(got); ++i) {
      unsigned char c = window[i];
      if (c == kEndMark) return 0;
      if (c == kCr || c == kLf) {
        if (c == kCr || !after_cr) ++line;
        after_cr = c == kCr;
        line_begun = false;
        continue;
      }
      after_cr = false;
      bool separator = c < 33 || c == 255 || c == '"';
      if (line_begun || separator) continue;
      if (remark_starts.find(static_cast<char>(c)) == std::string_view::npos) {
        return line;
      }
      line_begun = true;
    }
    at += got;
  }
}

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

bool AppendedAny(const TextFile* f) { return f->appended; }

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
  if (f->kind != HandleKind::kDisk || f->discard) return;
  int err = 0;
  // Left in place when the blocks may not be durable or whole: the next run
  // then takes this run's blocks back.
  if (f->appended && !PlatformSync(f->handle, &err)) {
    Fail(f, "cannot write", err);
    return;
  }
  if (f->record_made && !f->partial_left) {
    RemoveUndoRecord(f);
  } else if (f->place.created && !PlatformSyncFolder(f->place, &err)) {
    Fail(f, "cannot write", err);
  }
}

void RepairInterruptedAppend(TextFile* f) {
  if (f->kind != HandleKind::kDisk || !f->place.room_beside || io_failed) {
    return;
  }
  int err = 0;
  PlatformHandle h = PlatformOpenBeside(f->place, kUndoSuffix, &err);
  if (h == kNoHandle) {
    if (err != 0) {
      FailWith("cannot read the undo record of " + f->role, UndoName(f),
               PlatformReason(err));
    }
    return;
  }
  char bytes[1024];
  long got = PlatformRead(h, bytes, sizeof bytes - 1, &err);
  PlatformClose(h, &err);
  UndoRecord record;
  if (got < 0 ||
      !ParseUndo(std::string(bytes, static_cast<size_t>(std::max(got, 0L))),
                 &record)) {
    FailWith(f->role + " has an undo record that cannot be read", UndoName(f),
             "", "(check the end of " + f->name + ", then remove the record)");
    return;
  }
  int64_t length = 0;
  uint64_t sum = 0;
  if (!PlatformLength(f->handle, &length, &err) || length < record.cut ||
      !SumBefore(f, record.cut, record.summed, &sum, &err) ||
      sum != record.sum) {
    FailWith(f->role + " changed after a run was stopped while appending",
             f->name, "its end no longer matches " + UndoName(f),
             "(check the end of the file, then remove the record)");
    return;
  }
  std::string after(static_cast<size_t>(length - record.cut), '\0');
  bool untouched =
      length == record.length &&
      PlatformReadAt(f->handle, record.cut, after.data(), after.size(), &err) ==
          static_cast<long>(after.size()) &&
      after == record.tail;
  if (f->discard) {
    if (!untouched) {
      WriteErrorLine("warning: " + f->name +
                     ": a run was stopped while appending; a run without -n "
                     "first cuts off the " +
                     std::to_string(length - record.cut) + " bytes it left");
    }
    return;
  }
  if (!untouched) {
    if (!PlatformTruncate(f->handle, record.cut, &err) ||
        !PlatformWriteAll(f->handle, record.tail.data(), record.tail.size(),
                          &err) ||
        !PlatformSync(f->handle, &err) || !PlatformRewind(f->handle, &err)) {
      Fail(f, "cannot write", err);
      return;
    }
    std::string put_back =
        record.tail.empty()
            ? ""
            : ", and the " + std::to_string(record.tail.size()) +
                  " bytes from its end-of-file mark on put back";
    WriteErrorLine("repaired " + f->role + ": " + f->name +
                   ": a run was stopped while appending; the " +
                   std::to_string(length - record.cut) +
                   " bytes it left were cut off" + put_back);
  }
  if (!PlatformRemoveBeside(f->place, kUndoSuffix, &err) ||
      !PlatformSyncFolder(f->place, &err)) {
    FailWith("cannot remove the undo record of " + f->role, UndoName(f),
             PlatformReason(err));
  }
}
