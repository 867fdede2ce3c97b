#include "text/target_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "text/platform.h"

namespace {

// ---- The undo record, kept beside the file while a run appends:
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

// The FNV-1a sum of the n bytes before at; false when they cannot all be read.
bool SumBefore(PlatformHandle h, int64_t at, int64_t n, uint64_t* sum,
               int* err) {
  std::vector<unsigned char> bytes(static_cast<size_t>(n));
  long got =
      n == 0 ? 0 : PlatformReadAt(h, at - n, bytes.data(), bytes.size(), err);
  if (got != n) return false;
  uint64_t h64 = 14695981039346656037ull;
  for (unsigned char c : bytes) h64 = (h64 ^ c) * 1099511628211ull;
  *sum = h64;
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

std::string UndoText(const UndoRecord& record) {
  char sum[17];
  std::snprintf(sum, sizeof sum, "%016llx",
                static_cast<unsigned long long>(record.sum));
  return std::string(kUndoHead) + "\nlength " + std::to_string(record.length) +
         "\ncut " + std::to_string(record.cut) + "\nsum " +
         std::to_string(record.summed) + " " + sum + "\ntail " +
         Hex(record.tail) + "\n";
}

bool ParseUndo(const std::string& text, UndoRecord* record) {
  char head[32] = {};
  char sum[17] = {};
  char tail[2 * kCutTail + 1] = {};
  long long length = 0, cut = 0, summed = 0;
  int fields = std::sscanf(text.c_str(),
                           "%31[^\n]\nlength %lld\ncut %lld\nsum %lld "
                           "%16[0-9a-f]\ntail %256[0-9a-f]",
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

}  // namespace

// How an append failed.
struct TargetFile::AppendFailure {
  int err = 0;
  bool cut_back = true;  // what part of it got into the file was cut off again
  int cut_err = 0;
  bool tail_lost = false;  // the cut tail could not be put back
  int tail_err = 0;
};

TargetFile::TargetFile() = default;

TargetFile::~TargetFile() {
  // The undo record outlives only a run that died.
  if (record_made_) static_cast<void>(Sync());
  int ignored = 0;
  if (handle_ != kNoHandle) PlatformClose(handle_, &ignored);
  if (place_) PlatformClosePlace(place_.get());
}

Status TargetFile::Fail(const char* action, int err) const {
  return Status::Failure(std::string(action) + " target file", name_,
                         PlatformReason(err));
}

Status TargetFile::Open(const std::string& name, bool dry) {
  name_ = name;
  discard_ = dry;
  place_ = std::make_unique<PlatformPlace>();
  int err = 0;
  std::string unsafe;
  handle_ =
      PlatformOpenTarget(name, dry ? TargetMode::kDry : TargetMode::kAppend,
                         place_.get(), &write_refused_, &err, &unsafe);
  if (handle_ == kNoHandle && dry && err == 0) return Status();
  if (handle_ == kNoHandle) {
    if (err == kErrUnsafe) {
      return Status::Failure("target file is not safe for root to append to",
                             name, unsafe);
    }
    return Fail("cannot open", err);
  }
  HandleKind kind = HandleKind::kDevice;
  if (!PlatformKind(handle_, &kind, &err)) return Fail("cannot open", err);
  disk_ = kind == HandleKind::kDisk;
  device_ = kind == HandleKind::kDevice;
  // A device or a pipe is never read: it may never end, and what is written
  // to it does not come back.
  if (disk_) input_.Borrow(handle_, name, "target file");
  return Status();
}

bool TargetFile::IsStdout() const {
  bool same = false;
  return disk_ && PlatformIsDiskFile(PlatformStdout()) &&
         PlatformSameFile(handle_, PlatformStdout(), &same) && same;
}

bool TargetFile::IsStderr() const {
  bool same = false;
  return disk_ && PlatformIsDiskFile(PlatformStderr()) &&
         PlatformSameFile(handle_, PlatformStderr(), &same) && same;
}

Status TargetFile::SameFileAs(const InputFile& list, bool* same) const {
  *same = false;
  if (!disk_) return Status();
  int err = 0;
  if (!PlatformSameFile(handle_, list.handle_, same, &err)) {
    return Status::Failure("cannot tell whether the list is the target file",
                           name_, PlatformReason(err));
  }
  return Status();
}

Status TargetFile::TryLock(Lock* answer) {
  *answer = Lock::kTaken;
  // Nothing is read back from a device and each write goes to it whole, so a
  // lock would only make unrelated runs into /dev/null wait for each other.
  if (handle_ == kNoHandle || device_) return Status();
  int err = 0;
  switch (PlatformLock(handle_, false, &err)) {
    case LockAnswer::kLocked:
      return Status();
    case LockAnswer::kBusy:
      *answer = Lock::kBusy;
      return Status();
    case LockAnswer::kNoLocks:
      *answer = Lock::kNoLocks;
      return Status();
    case LockAnswer::kFailed:
      break;
  }
  return Fail("cannot lock", err);
}

Status TargetFile::WaitForLock() {
  int err = 0;
  if (PlatformLock(handle_, true, &err) == LockAnswer::kFailed) {
    return Fail("cannot lock", err);
  }
  return Status();
}

bool TargetFile::StillNamed() const {
  if (!disk_) return true;
  int err = 0;
  int write_err = 0;
  std::string unsafe;
  PlatformPlace place;
  PlatformHandle h = PlatformOpenTarget(name_, TargetMode::kProbe, &place,
                                        &write_err, &err, &unsafe);
  if (h == kNoHandle) return false;
  bool same = false;
  bool told = PlatformSameFile(h, handle_, &same, &err);
  PlatformClose(h, &err);
  PlatformClosePlace(&place);
  return told && same;
}

Status TargetFile::Repair(int64_t* cut_bytes, size_t* tail_bytes) {
  *cut_bytes = -1;
  *tail_bytes = 0;
  if (!disk_ || !place_->room_beside) return Status();
  const std::string record_name = name_ + kUndoSuffix;
  int err = 0;
  PlatformHandle h = PlatformOpenBeside(*place_, kUndoSuffix, &err);
  if (h == kNoHandle) {
    if (err == 0) return Status();
    return Status::Failure("cannot read the undo record of target file",
                           record_name, PlatformReason(err));
  }
  char bytes[1024];
  long got = PlatformRead(h, bytes, sizeof bytes - 1, &err);
  PlatformClose(h, &err);
  UndoRecord record;
  if (got < 0 ||
      !ParseUndo(std::string(bytes, static_cast<size_t>(std::max(got, 0L))),
                 &record)) {
    return Status::Failure(
        "target file has an undo record that cannot be read", record_name, "",
        "(check the end of " + name_ + ", then remove the record)");
  }
  int64_t length = 0;
  uint64_t sum = 0;
  if (!PlatformLength(handle_, &length, &err) || length < record.cut ||
      !SumBefore(handle_, record.cut, record.summed, &sum, &err) ||
      sum != record.sum) {
    return Status::Failure(
        "target file changed after a run was stopped while appending", name_,
        "its end no longer matches " + record_name,
        "(check the end of the file, then remove the record)");
  }
  std::string after(static_cast<size_t>(length - record.cut), '\0');
  bool untouched =
      length == record.length &&
      PlatformReadAt(handle_, record.cut, after.data(), after.size(), &err) ==
          static_cast<long>(after.size()) &&
      after == record.tail;
  if (!untouched) {
    *cut_bytes = length - record.cut;
    *tail_bytes = record.tail.size();
  }
  if (discard_) return Status();
  if (!untouched &&
      (!PlatformTruncate(handle_, record.cut, &err) ||
       !PlatformWriteAll(handle_, record.tail.data(), record.tail.size(),
                         &err) ||
       !PlatformSync(handle_, &err) || !PlatformRewind(handle_, &err))) {
    return Fail("cannot write", err);
  }
  if (!PlatformRemoveBeside(*place_, kUndoSuffix, &err) ||
      !PlatformSyncFolder(*place_, &err)) {
    return Status::Failure("cannot remove the undo record of target file",
                           record_name, PlatformReason(err));
  }
  return Status();
}

Status TargetFile::Rewind() {
  int err = 0;
  if (!PlatformRewind(handle_, &err)) return Fail("cannot read", err);
  input_.Borrow(handle_, name_, "target file");
  return Status();
}

Status TargetFile::ReadTail() {
  if (!disk_ || tail_read_) return Status();
  int err = 0;
  int64_t length = 0;
  if (!PlatformLength(handle_, &length, &err)) return Fail("cannot read", err);
  int64_t from = std::max<int64_t>(0, length - kCutTail);
  unsigned char tail[kCutTail];
  long got = PlatformReadAt(handle_, from, tail, sizeof tail, &err);
  if (got < 0) return Fail("cannot read", err);
  auto mark = std::find(tail, tail + got, kEndOfFileMark);
  length_ = length;
  appended_from_ = mark == tail + got ? length : from + (mark - tail);
  cut_tail_.assign(
      reinterpret_cast<const char*>(tail) + (appended_from_ - from),
      static_cast<size_t>(length - appended_from_));
  last_byte_ = -1;
  if (appended_from_ > from) {
    last_byte_ = tail[appended_from_ - 1 - from];
  } else if (appended_from_ > 0) {
    // The cut falls on the tail's first byte: the byte before it stands
    // further back.
    unsigned char last;
    long one = PlatformReadAt(handle_, appended_from_ - 1, &last, 1, &err);
    if (one != 1) return Fail("cannot read", one < 0 ? err : kErrShortWrite);
    last_byte_ = last;
  }
  tail_read_ = true;
  return Status();
}

int TargetFile::LastByte() const {
  if (!out_.empty()) return static_cast<unsigned char>(out_.back());
  return disk_ ? last_byte_ : -1;
}

void TargetFile::EndBlock() {
  if (out_.size() > (block_ends_.empty() ? 0 : block_ends_.back())) {
    block_ends_.push_back(out_.size());
  }
}

// Keeps the failure of an append, saying so when the part of a block that did
// get into the file could not be cut off again, or the tail cut before it could
// not be put back. Either is left to the next run, which finds the undo
// record.
Status TargetFile::FailAppend(const AppendFailure& failure) const {
  std::string reason = PlatformReason(failure.err);
  if (!failure.cut_back) {
    reason +=
        "; the file may end in part of a block, which could not be cut off: " +
        PlatformReason(failure.cut_err);
  } else if (failure.tail_lost) {
    reason += "; the bytes after its end-of-file mark could not be put back: " +
              PlatformReason(failure.tail_err);
  }
  return Status::Failure("cannot write target file", name_, reason);
}

// Writes out_[from..to) at the end of the file; a disk file that took part of
// it is cut back to where it stood.
bool TargetFile::AppendOut(size_t from, size_t to, AppendFailure* failure) {
  if (PlatformWriteAll(handle_, out_.data() + from, to - from, &failure->err)) {
    length_ += static_cast<int64_t>(to - from);
    appended_ = true;
    tail_cut_ = false;
    if (to > from) last_byte_ = static_cast<unsigned char>(out_[to - 1]);
    return true;
  }
  failure->cut_back =
      disk_ && PlatformTruncate(handle_, length_, &failure->cut_err);
  return false;
}

// The cut that the first append makes: a 0x1A among the file's last 128 bytes
// and everything after it go.
Status TargetFile::CutTail() {
  if (!disk_ || appended_ || appended_from_ == length_) return Status();
  int err = 0;
  if (!PlatformTruncate(handle_, appended_from_, &err)) {
    return Fail("cannot write", err);
  }
  length_ = appended_from_;
  tail_cut_ = true;
  return Status();
}

// After a first block that did not reach the file: the tail the cut took off
// goes back, so the file is as it was.
void TargetFile::PutTailBack(AppendFailure* failure) {
  int err = 0;
  if (PlatformTruncate(handle_, appended_from_, &err) &&
      PlatformWriteAll(handle_, cut_tail_.data(), cut_tail_.size(), &err)) {
    length_ = appended_from_ + static_cast<int64_t>(cut_tail_.size());
    tail_cut_ = false;
    return;
  }
  failure->tail_lost = true;
  failure->tail_err = err;
}

// Writes the record of this run, durably, before its first append.
Status TargetFile::MakeUndoRecord() {
  // Without a folder to keep it in, the run appends as it would without one.
  if (record_made_ || !place_->room_beside) return Status();
  UndoRecord record;
  record.length = length_;
  record.cut = appended_from_;
  record.summed = std::min(record.cut, kSummedBytes);
  record.tail = cut_tail_;
  int err = 0;
  if (!SumBefore(handle_, record.cut, record.summed, &record.sum, &err)) {
    return Fail("cannot read", err != 0 ? err : kErrShortWrite);
  }
  std::string text = UndoText(record);
  PlatformHandle h = PlatformCreateBeside(*place_, kUndoSuffix, &err);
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
  ok = ok && PlatformSyncFolder(*place_, &err);
  if (!ok) {
    if (h != kNoHandle) {
      int ignored = 0;
      PlatformRemoveBeside(*place_, kUndoSuffix, &ignored);
    }
    return Status::Failure("cannot make the undo record of target file",
                           name_ + kUndoSuffix, PlatformReason(err));
  }
  record_made_ = true;
  PlatformRemoveAtStop(place_.get(), handle_, kUndoSuffix);
  return Status();
}

// Once the blocks are durable, the record goes, durably too: found by the next
// run, it would take them back.
Status TargetFile::RemoveUndoRecord() {
  PlatformRemoveAtStop(nullptr, kNoHandle, kUndoSuffix);
  int err = 0;
  if (!PlatformRemoveBeside(*place_, kUndoSuffix, &err) ||
      !PlatformSyncFolder(*place_, &err)) {
    return Status::Failure(
        "cannot remove the undo record of target file", name_ + kUndoSuffix,
        PlatformReason(err),
        "(remove it by hand: the next run would take this run's blocks back)");
  }
  record_made_ = false;
  return Status();
}

Status TargetFile::WriteBlocks(size_t* landed) {
  EndBlock();
  *landed = 0;
  size_t blocks = block_ends_.size();
  if (write_refused_ != 0) return Fail("cannot write", write_refused_);
  if (discard_) {
    *landed = blocks;
    return Status();
  }
  if (disk_ && !appended_) {
    Status s = ReadTail();
    if (s.ok()) s = MakeUndoRecord();
    if (s.ok()) s = CutTail();
    if (!s.ok()) return s;
  }
  AppendFailure failure;
  if (AppendOut(0, out_.size(), &failure)) {
    *landed = blocks;
    return Status();
  }
  // A device or a pipe keeps whatever part it took: no block counts as
  // written. A disk file was cut back, so it is tried again block by block, to
  // keep those before the one that fails and to meet that one's failure.
  if (!disk_) return Fail("cannot write", failure.err);
  size_t from = 0;
  bool failed = !failure.cut_back;
  for (size_t end : block_ends_) {
    if (failed) break;
    if (!AppendOut(from, end, &failure)) {
      failed = true;
      break;
    }
    ++*landed;
    from = end;
  }
  if (!failed) return Status();
  if (failure.cut_back && tail_cut_) PutTailBack(&failure);
  partial_left_ = !failure.cut_back || failure.tail_lost;
  return FailAppend(failure);
}

Status TargetFile::FlushBlocks(size_t* landed) {
  *landed = 0;
  if (out_.empty()) return Status();
  PlatformHoldStop();
  Status s = WriteBlocks(landed);
  PlatformReleaseStop();
  out_.clear();
  block_ends_.clear();
  return s;
}

Status TargetFile::Sync() {
  size_t landed = 0;
  Status s = FlushBlocks(&landed);
  if (!disk_ || discard_) return s;
  int err = 0;
  // Left in place when the blocks may not be durable or whole: the next run
  // then takes this run's blocks back.
  if (appended_ && !PlatformSync(handle_, &err)) {
    return s.ok() ? Fail("cannot write", err) : s;
  }
  Status removed;
  if (record_made_ && !partial_left_) {
    removed = RemoveUndoRecord();
  } else if (place_->created && !PlatformSyncFolder(*place_, &err)) {
    removed = Fail("cannot write", err);
  }
  return s.ok() ? removed : s;
}
