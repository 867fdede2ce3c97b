#include "text/target_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "text/platform.h"

namespace {

// ---- The undo record, kept beside the file while a run appends:
//
//   ovx2bbs undo record 2
//   file <volume> <index> <birth>
//   length <the file's length before the run>
//   cut <where the run's first block goes: the length less a cut tail>
//   sum <n> <FNV-1a of the n bytes before the cut, in hexadecimal>
//   tail <the bytes the cut takes off, in hexadecimal>
//   batch <its first bytes, in hexadecimal> <n>:<sum>[+<sum>...]...
//
// where each <n>:<sum> is a block of the batch: its length and its BlockSum,
// in hexadecimal; each +<sum> after it the BlockSum of its bytes up to a
// multiple of kPageBytes of the file's length that falls within it, in order.
// Part of a block is shown to be the run's only by those or by the batch's
// first bytes: Linux stops a write that a SIGKILL meets on its way at such a
// multiple, and a power cut leaves a file's length at one or where a write
// ended. Part of a block ending anywhere else may as well be bytes added by
// hand right after the run's last whole block.
// The file is told by PlatformIdOf (a record of the build before has no
// birth). A batch line goes in before its batch is
// appended: the first with the record, which is written aside, synced and
// renamed into place; the others unsynced, which the host keeps in order
// short of a power cut. A line without its line end was cut short by a crash
// and its batch never began.
//
// The version before wrote "ovx2bbs undo record 1", with no file and no batch
// lines: such a record can show that the file is as that run found it, never
// that bytes after the cut are that run's.

constexpr char kUndoSuffix[] = ".ovx2bbs-undo";
constexpr char kDraftSuffix[] = ".ovx2bbs-undo.tmp";
constexpr char kUndoHead[] = "ovx2bbs undo record 2";
constexpr char kOldUndoHead[] = "ovx2bbs undo record 1";
constexpr int64_t kSummedBytes = 4096;
// Enough for the whole first block of a batch, as a rule: a file cut short
// within its first block is checked against these.
constexpr size_t kFirstBytes = 256;
// The page of the file's cache: a multiple of its size is one of this.
constexpr int64_t kPageBytes = 4096;
// The longest name a folder takes (NAME_MAX of Linux's file systems, and of
// NTFS in UTF-16 units, which a byte of the ANSI code page never exceeds).
constexpr size_t kMostNameBytes = 255;
constexpr char kMayComeBack[] = "(it is gone, but the disk may not keep that)";
// A record line longer than this is no record of this program's.
constexpr size_t kMostLineBytes = 16 << 20;

struct UndoRecord {
  bool old = false;  // of the version before: no file, no batches
  PlatformFileId file;
  int64_t length = 0;
  int64_t cut = 0;
  int64_t summed = 0;
  uint64_t sum = 0;
  std::string tail;
};

struct BatchLine {
  std::string first;
  struct Block {
    int64_t bytes = 0;
    uint32_t sum = 0;
    // Of its bytes up to each multiple of kPageBytes of the file's length
    // within it; none in a record of the build before.
    std::vector<uint32_t> pages;
  };
  std::vector<Block> blocks;
};

// A birth that one side does not know tells nothing.
// Where both births are known, they and the inode tell the file: the number
// of its device may change at a reboot (Btrfs numbers a volume anew at each
// mount, device-mapper and disks by the order they are found in).
bool SameFile(const PlatformFileId& a, const PlatformFileId& b) {
  if (a.index != b.index) return false;
  if (a.birth != 0 && b.birth != 0) return a.birth == b.birth;
  return a.volume == b.volume;
}

uint64_t Fnv(const unsigned char* bytes, size_t n, uint64_t h64) {
  for (size_t i = 0; i < n; ++i) h64 = (h64 ^ bytes[i]) * 1099511628211ull;
  return h64;
}

constexpr uint64_t kFnvStart = 14695981039346656037ull;

// The FNV-1a sum of the n bytes before at; false when they cannot all be read.
bool SumBefore(PlatformHandle h, int64_t at, int64_t n, uint64_t* sum,
               int* err) {
  std::vector<unsigned char> bytes(static_cast<size_t>(n));
  long got =
      n == 0 ? 0 : PlatformReadAt(h, at - n, bytes.data(), bytes.size(), err);
  if (got != n) return false;
  *sum = Fnv(bytes.data(), bytes.size(), kFnvStart);
  return true;
}

// A sum of a block, a 64-bit word at a time in four lanes, so that summing
// costs little beside writing; the same however its bytes are fed.
class BlockSum {
 public:
  void Add(const unsigned char* p, size_t n) {
    bytes_ += n;
    if (carried_ > 0) {
      size_t take = std::min(n, sizeof carry_ - carried_);
      std::memcpy(carry_ + carried_, p, take);
      carried_ += take;
      p += take;
      n -= take;
      if (carried_ < sizeof carry_) return;
      Mix(carry_);
      carried_ = 0;
    }
    for (; n >= sizeof carry_; p += sizeof carry_, n -= sizeof carry_) Mix(p);
    std::memcpy(carry_, p, n);
    carried_ = n;
  }
  uint32_t Value() const {
    BlockSum last = *this;
    // The bytes short of a whole 32, with zeros after them; the length tells
    // them from the zeros.
    std::memset(last.carry_ + carried_, 0, sizeof carry_ - carried_);
    last.Mix(last.carry_);
    uint64_t h = kFnvStart ^ bytes_;
    for (uint64_t lane : last.lanes_) h = (h ^ (lane ^ lane >> 29)) * kPrime;
    return static_cast<uint32_t>(h ^ h >> 32);
  }

 private:
  static constexpr uint64_t kPrime = 1099511628211ull;
  void Mix(const unsigned char* p) {
    for (uint64_t& lane : lanes_) {
      uint64_t word;
      std::memcpy(&word, p, sizeof word);
      lane = (lane ^ word) * kPrime;
      p += sizeof word;
    }
  }
  uint64_t lanes_[4] = {kFnvStart, kFnvStart + 1, kFnvStart + 2, kFnvStart + 3};
  unsigned char carry_[32] = {};
  size_t carried_ = 0;
  uint64_t bytes_ = 0;
};

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

std::string Hex64(uint64_t n) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(n));
  return text;
}

bool FromHex(std::string_view hex, std::string* bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int value = 0;
    for (char c : hex.substr(i, 2)) {
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                         : -1;
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    bytes->push_back(static_cast<char>(value));
  }
  return true;
}

std::string UndoText(const UndoRecord& record) {
  return std::string(kUndoHead) + "\nfile " +
         std::to_string(record.file.volume) + " " +
         std::to_string(record.file.index) + " " +
         std::to_string(record.file.birth) + "\nlength " +
         std::to_string(record.length) + "\ncut " + std::to_string(record.cut) +
         "\nsum " + std::to_string(record.summed) + " " + Hex64(record.sum) +
         "\ntail " + Hex(record.tail) + "\n";
}

void AppendSum(char mark, uint32_t value, std::string* line) {
  static const char kDigits[] = "0123456789abcdef";
  char text[9] = {mark};
  for (int i = 1, shift = 28; shift >= 0; ++i, shift -= 4) {
    text[i] = kDigits[(value >> shift) & 15];
  }
  line->append(text, sizeof text);
}

// The line of a batch that goes into the file from offset start on.
std::string BatchText(std::string_view batch, const std::vector<size_t>& ends,
                      int64_t start) {
  std::string line = "batch " + Hex(batch.substr(0, kFirstBytes));
  line.reserve(line.size() + ends.size() * 16 + batch.size() / kPageBytes * 9 +
               1);
  const auto* bytes = reinterpret_cast<const unsigned char*>(batch.data());
  size_t from = 0;
  std::string pages;
  for (size_t end : ends) {
    BlockSum sum;
    pages.clear();
    // The block's bytes up to each page end within it, then the rest.
    size_t page_end = static_cast<size_t>((start + static_cast<int64_t>(from)) /
                                              kPageBytes * kPageBytes +
                                          kPageBytes - start);
    size_t summed = from;
    for (; page_end < end; page_end += kPageBytes) {
      sum.Add(bytes + summed, page_end - summed);
      summed = page_end;
      AppendSum('+', sum.Value(), &pages);
    }
    sum.Add(bytes + summed, end - summed);
    char text[22] = {' '};
    char* at = std::to_chars(text + 1, text + sizeof text, end - from).ptr;
    line.append(text, static_cast<size_t>(at - text));
    AppendSum(':', sum.Value(), &line);
    line += pages;
    from = end;
  }
  return line + "\n";
}

// The words of a line, split at blanks.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at <= line.size()) {
    size_t blank = line.find(' ', at);
    if (blank == std::string_view::npos) blank = line.size();
    fields.push_back(line.substr(at, blank - at));
    at = blank + 1;
  }
  return fields;
}

// A number in decimal digits only, whole.
template <typename Int>
bool Number(std::string_view text, Int* n) {
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, *n);
  return !text.empty() && text[0] != '-' && ec == std::errc() && stop == end;
}

bool Hex64Of(std::string_view text, uint64_t* n) {
  std::string bytes;
  if (text.size() != 16 || !FromHex(text, &bytes)) return false;
  *n = 0;
  for (unsigned char c : bytes) *n = *n << 8 | c;
  return true;
}

// The record's lines, read as they come: a record of a long run holds a line
// for each of its batches.
class RecordLines {
 public:
  explicit RecordLines(PlatformHandle h) : h_(h) {}
  // The next whole line, without its line end; false at the end (a last line
  // without its line end counts as never written), on a line too long, or
  // when the record cannot be read (*err then set).
  bool Next(std::string* line, int* err) {
    for (;;) {
      size_t end = buffer_.find('\n', pos_);
      if (end != std::string::npos) {
        line->assign(buffer_, pos_, end - pos_);
        pos_ = end + 1;
        return true;
      }
      buffer_.erase(0, pos_);
      pos_ = 0;
      if (ended_ || buffer_.size() > kMostLineBytes) return false;
      char bytes[65536];
      long got = PlatformRead(h_, bytes, sizeof bytes, err);
      if (got < 0) {
        failed_ = true;
        return false;
      }
      if (got == 0) ended_ = true;
      buffer_.append(bytes, static_cast<size_t>(got));
    }
  }
  bool failed() const { return failed_; }

 private:
  PlatformHandle h_;
  std::string buffer_;
  size_t pos_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

// One of the head's lines after its first, the i-th of "file", "length",
// "cut", "sum" and "tail", split into its fields.
bool ReadHeadField(int i, const std::vector<std::string_view>& f,
                   UndoRecord* record) {
  switch (i) {
    case 0:
      return (f.size() == 3 || f.size() == 4) &&
             Number(f[1], &record->file.volume) &&
             Number(f[2], &record->file.index) &&
             (f.size() == 3 || Number(f[3], &record->file.birth));
    case 1:
      return f.size() == 2 && Number(f[1], &record->length);
    case 2:
      return f.size() == 2 && Number(f[1], &record->cut);
    case 3:
      return f.size() == 3 && Number(f[1], &record->summed) &&
             Hex64Of(f[2], &record->sum);
    default:
      return f.size() <= 2 && FromHex(f.size() == 2 ? f[1] : "", &record->tail);
  }
}

// The record's lines up to its batches.
bool ReadHead(RecordLines& lines, UndoRecord* record, int* err) {
  std::string line;
  if (!lines.Next(&line, err)) return false;
  record->old = line == kOldUndoHead;
  if (line != kUndoHead && !record->old) return false;
  const char* const keys[] = {"file", "length", "cut", "sum", "tail"};
  for (int i = record->old ? 1 : 0; i < 5; ++i) {
    if (!lines.Next(&line, err)) return false;
    std::vector<std::string_view> f = Fields(line);
    if (f[0] != keys[i] || !ReadHeadField(i, f, record)) return false;
  }
  return record->length >= record->cut &&
         record->length - record->cut <= kCutTail &&
         record->summed <= std::min(record->cut, kSummedBytes) &&
         static_cast<int64_t>(record->tail.size()) ==
             record->length - record->cut;
}

// A block of a batch line: its length, ":" and its sum, then "+" and the sum
// of each of its pages, each sum eight hex digits.
bool ParseBlock(std::string_view field, BatchLine::Block* block) {
  size_t colon = field.find(':');
  if (colon == std::string_view::npos ||
      !Number(field.substr(0, colon), &block->bytes) || block->bytes == 0) {
    return false;
  }
  std::string_view sums = field.substr(colon);
  if (sums.size() % 9 != 0) return false;
  for (size_t at = 0; at < sums.size(); at += 9) {
    std::string sum;
    if (sums[at] != (at == 0 ? ':' : '+') ||
        !FromHex(sums.substr(at + 1, 8), &sum)) {
      return false;
    }
    uint32_t value = 0;
    for (unsigned char c : sum) value = value << 8 | c;
    if (at == 0) {
      block->sum = value;
    } else {
      block->pages.push_back(value);
    }
  }
  return true;
}

bool ParseBatch(const std::string& line, BatchLine* batch) {
  std::vector<std::string_view> f = Fields(line);
  if (f.size() < 3 || f[0] != "batch" || !FromHex(f[1], &batch->first)) {
    return false;
  }
  batch->blocks.clear();
  int64_t total = 0;
  for (size_t i = 2; i < f.size(); ++i) {
    BatchLine::Block block;
    if (!ParseBlock(f[i], &block)) return false;
    // No file holds more than an int64_t counts.
    if (block.bytes > INT64_MAX - total) return false;
    total += block.bytes;
    batch->blocks.push_back(std::move(block));
  }
  return batch->first.size() ==
         std::min<size_t>(static_cast<size_t>(total), kFirstBytes);
}

// The file's bytes from an offset on, read in order a window at a time.
class FileBytes {
 public:
  FileBytes(PlatformHandle h, int64_t at) : h_(h), at_(at) {}
  // The sum of the next n bytes; false when they cannot all be read.
  bool Sum(int64_t n, uint32_t* sum, int* err) {
    BlockSum block;
    while (n > 0) {
      if (pos_ == window_.size() && !Fill(err)) return false;
      size_t take =
          static_cast<size_t>(std::min<int64_t>(n, window_.size() - pos_));
      block.Add(window_.data() + pos_, take);
      pos_ += take;
      n -= static_cast<int64_t>(take);
    }
    *sum = block.Value();
    return true;
  }

 private:
  bool Fill(int* err) {
    window_.resize(1 << 16);
    long got = PlatformReadAt(h_, at_, window_.data(), window_.size(), err);
    if (got <= 0) {
      if (got == 0) *err = kErrShortWrite;
      return false;
    }
    window_.resize(static_cast<size_t>(got));
    at_ += got;
    pos_ = 0;
    return true;
  }
  PlatformHandle h_;
  int64_t at_;
  std::vector<unsigned char> window_;
  size_t pos_ = 0;
};

// The name of a file beside one of this base name: the base with the suffix,
// or where that is longer than a folder takes, the base's first bytes (those
// before any byte above 0x7F, so that no character is cut), a "~" and a sum of
// the whole base in hexadecimal.
std::string BesideName(const std::string& base, const char* suffix) {
  std::string suffixed = base + suffix;
  if (suffixed.size() <= kMostNameBytes) return suffixed;
  size_t room = kMostNameBytes - std::strlen(suffix) - 17;
  size_t keep = 0;
  while (keep < room && keep < base.size() &&
         static_cast<unsigned char>(base[keep]) < 0x80) {
    ++keep;
  }
  uint64_t sum = Fnv(reinterpret_cast<const unsigned char*>(base.data()),
                     base.size(), kFnvStart);
  return base.substr(0, keep) + "~" + Hex64(sum) + suffix;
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
  int ignored = 0;
  if (record_handle_ != kNoHandle) PlatformClose(record_handle_, &ignored);
  if (handle_ != kNoHandle) PlatformClose(handle_, &ignored);
  if (place_) PlatformClosePlace(place_.get());
}

Status TargetFile::Fail(const char* action, int err) const {
  return Status::Failure(std::string(action) + " target file", name_,
                         PlatformReason(err));
}

Status TargetFile::Open(const std::string& name, bool dry, bool read_only) {
  name_ = name;
  discard_ = dry || read_only;
  read_only_ = read_only;
  place_ = std::make_unique<PlatformPlace>();
  int err = 0;
  std::string unsafe;
  TargetMode mode = read_only ? TargetMode::kCheck
                    : dry     ? TargetMode::kDry
                              : TargetMode::kAppend;
  handle_ = PlatformOpenTarget(name, mode, place_.get(), &write_refused_, &err,
                               &unsafe);
  // Nothing is written, so nothing can be refused.
  if (read_only) write_refused_ = 0;
  if (handle_ == kNoHandle && discard_ && err == 0) return Status();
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
  record_ = BesideName(place_->base, kUndoSuffix);
  record_draft_ = BesideName(place_->base, kDraftSuffix);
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
  switch (PlatformLock(handle_, false, &err, read_only_)) {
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
  if (PlatformLock(handle_, true, &err, read_only_) == LockAnswer::kFailed) {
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

std::string TargetFile::RecordName() const { return NameBeside(record_); }

std::string TargetFile::NameBeside(const std::string& beside) const {
  const std::string& base = place_->base;
  if (name_.size() >= base.size() &&
      name_.compare(name_.size() - base.size(), base.size(), base) == 0) {
    return name_.substr(0, name_.size() - base.size()) + beside;
  }
  // Reached through a link: the record is beside the file it leads to.
  return place_->folder_name + "/" + beside;
}

namespace {

// What a record tells of the file as it is now.
enum class Finding {
  kUntouched,      // as the run found it: nothing to cut
  kPartOfTheTail,  // a repair put back only part of the tail: the rest goes
  kOwn,            // holds that run's bytes after the cut, and only those
  kOtherFile,      // another file is under the name now
  kChangedBefore,  // the bytes before the cut are not what that run found
  kChangedAfter,   // from at on, bytes that run did not write
  kUnshownPart,    // from at on, part of a block not shown to be that run's
  kUnprovable,     // an old record, and bytes after the cut
  kUnreadable,     // no record of this program's
};

struct Judgement {
  Finding finding = Finding::kOwn;
  int64_t length = 0;  // the file's
  int64_t at = 0;      // where it stops holding that run's bytes
};

// Part of a block, from pos to the file's end at length, is the run's: within
// the first bytes of its batch, which were compared, or up to a page end whose
// sum the record holds. False when the record holds no such sum, or the file
// cannot be read (*err then set).
bool PartShown(PlatformHandle h, const BatchLine& batch,
               const BatchLine::Block& block, int64_t batch_start, int64_t pos,
               int64_t length, bool* shown, int* err) {
  *shown = length - batch_start <= static_cast<int64_t>(batch.first.size());
  if (*shown || length % kPageBytes != 0) return true;
  int64_t first_page_end = pos / kPageBytes * kPageBytes + kPageBytes;
  size_t page = static_cast<size_t>((length - first_page_end) / kPageBytes);
  if (page >= block.pages.size()) return true;
  FileBytes file(h, pos);
  uint32_t sum = 0;
  if (!file.Sum(length - pos, &sum, err)) return false;
  *shown = sum == block.pages[page];
  return true;
}

// Checks the file against the record's batches, from the cut on: each batch
// begins with its first bytes (those the file holds), each block the file
// holds whole sums as written, and no byte stands beyond them but part of the
// block that follows, shown to be the run's (PartShown). *at is where the file
// stops holding that run's bytes, *unshown whether from there on it holds
// part of a block that is not shown to be.
bool CheckBatches(RecordLines& lines, PlatformHandle h, int64_t length,
                  int64_t cut, TargetFile::Repaired* repaired, int64_t* at,
                  bool* unshown, int* err) {
  int64_t pos = cut;
  std::string line;
  BatchLine batch;
  FileBytes file(h, cut);
  bool differs = false;
  while (!differs && pos < length && lines.Next(&line, err)) {
    if (!ParseBatch(line, &batch)) return false;
    const int64_t batch_start = pos;
    std::string first(
        static_cast<size_t>(std::min<int64_t>(
            length - pos, static_cast<int64_t>(batch.first.size()))),
        '\0');
    if (PlatformReadAt(h, pos, first.data(), first.size(), err) !=
        static_cast<long>(first.size())) {
      return false;
    }
    differs = batch.first.compare(0, first.size(), first) != 0;
    for (const BatchLine::Block& block : batch.blocks) {
      if (differs || pos == length) break;
      if (block.bytes > length - pos) {
        // The block the run was stopped in, or bytes someone added after
        // the last whole one.
        bool shown = false;
        if (!PartShown(h, batch, block, batch_start, pos, length, &shown,
                       err)) {
          return false;
        }
        if (!shown) {
          *unshown = true;
          break;
        }
        repaired->part_block = true;
        pos = length;
        break;
      }
      uint32_t sum = 0;
      if (!file.Sum(block.bytes, &sum, err)) return false;
      differs = sum != block.sum;
      if (differs) break;
      ++repaired->whole_blocks;
      pos += block.bytes;
    }
  }
  *at = pos;
  return !lines.failed();
}

// Tells what the record finds in the file. Each finding but kOwn and
// kUntouched leaves the file as it is: the bytes after the cut may be a backup
// put back in place (the same file, by cp), blocks added by hand, or a new
// copy saved over it. False when the file or the record cannot be read.
bool Judge(PlatformHandle h, RecordLines& lines, const UndoRecord& record,
           Judgement* judgement, TargetFile::Repaired* repaired, int* err) {
  Judgement& j = *judgement;
  j.at = record.cut;
  PlatformFileId id;
  if (!PlatformIdOf(h, &id, err) || !PlatformLength(h, &j.length, err)) {
    return false;
  }
  uint64_t sum = 0;
  std::string after(static_cast<size_t>(std::clamp<int64_t>(
                        j.length - record.cut, 0, kCutTail)),
                    '\0');
  if (!record.old && !SameFile(id, record.file)) {
    j.finding = Finding::kOtherFile;
  } else if (j.length < record.cut) {
    j.finding = Finding::kChangedBefore;
  } else if (!SumBefore(h, record.cut, record.summed, &sum, err) ||
             PlatformReadAt(h, record.cut, after.data(), after.size(), err) !=
                 static_cast<long>(after.size())) {
    return false;
  } else if (sum != record.sum) {
    j.finding = Finding::kChangedBefore;
  } else if (j.length == record.length && after == record.tail) {
    j.finding = Finding::kUntouched;
  } else if (j.length < record.length &&
             record.tail.compare(0, after.size(), after) == 0) {
    // No block begins with the end-of-file mark that a tail does.
    j.finding = Finding::kPartOfTheTail;
  } else if (j.length > record.cut && record.old) {
    j.finding = Finding::kUnprovable;
  } else if (j.length > record.cut) {
    bool unshown = false;
    if (!CheckBatches(lines, h, j.length, record.cut, repaired, &j.at, &unshown,
                      err)) {
      // A line that is no batch line of this program's, or a failed read.
      bool unreadable = !lines.failed() && *err == 0;
      if (unreadable) j.finding = Finding::kUnreadable;
      return unreadable;
    }
    if (j.at < j.length) {
      j.finding = unshown ? Finding::kUnshownPart : Finding::kChangedAfter;
    }
  }
  return true;
}

// The failure that leaves the file as it is, for a judgement that does.
Status Refusal(const Judgement& j, const UndoRecord& record,
               const std::string& name, const std::string& record_name) {
  const std::string cut_at = "offset " + std::to_string(record.cut);
  const std::string leave = "(check the file from " + cut_at +
                            " on; once it is as it should be, remove " +
                            record_name + ")";
  const char* const kChanged =
      "target file changed after a run was stopped while appending";
  switch (j.finding) {
    case Finding::kUntouched:
    case Finding::kOwn:
    case Finding::kPartOfTheTail:
      return Status();
    case Finding::kUnreadable:
      return Status::Failure(
          "target file has an undo record that cannot be read", record_name, "",
          "(check the end of " + name + ", then remove the record)");
    case Finding::kOtherFile:
      return Status::Failure(
          "target file is not the file of its undo record", name,
          record_name +
              " was left by a run stopped while appending to the file then "
              "under this name, from " +
              cut_at + " on, and this is another file",
          leave);
    case Finding::kChangedBefore:
      return Status::Failure(
          kChanged, name,
          "it no longer holds what that run found before " + cut_at +
              ", where it began to append",
          "(check the file; once it is as it should be, remove " + record_name +
              ")");
    case Finding::kChangedAfter:
    case Finding::kUnshownPart: {
      const std::string holds =
          j.finding == Finding::kChangedAfter
              ? "holds what it did not append"
              : "ends in bytes it cannot be shown to have appended";
      return Status::Failure(
          kChanged, name,
          j.at == record.cut
              ? "from " + cut_at + " on, where that run appended, the file " +
                    holds
              : "that run appended from " + cut_at + " on, and from offset " +
                    std::to_string(j.at) + " on the file " + holds,
          leave);
    }
    case Finding::kUnprovable:
      return Status::Failure(
          "target file has an undo record of an older version", name,
          record_name + " cannot tell whether the " +
              std::to_string(j.length - record.cut) + " bytes from " + cut_at +
              " on are what the run that was stopped appended",
          leave);
  }
  return Status();
}

}  // namespace

// After a failed fsync nothing is synced again, not even by a request to stop,
// which would then remove the record.
Status TargetFile::SyncFailed(Status failure) {
  PlatformRemoveAtStop(nullptr, kNoHandle, "");
  sync_failed_ = failure;
  return failure;
}

Status TargetFile::FailRecord(const char* action, int err) const {
  return FailRecordOf(record_, action, err);
}

Status TargetFile::FailRecordOf(const std::string& beside, const char* action,
                                int err) const {
  return Status::Failure(
      std::string(action) + " the undo record of target file",
      NameBeside(beside), PlatformReason(err));
}

// A record that a run left beside this file under another of its names (the
// file renamed since, or a second link to it), found by the file it names;
// its name in *beside. A record of the version before names no file, and
// what cannot be read as a record is another name's own business.
PlatformHandle TargetFile::OpenRecordUnderAnotherName(
    std::string* beside) const {
  int err = 0;
  PlatformFileId id;
  std::vector<std::string> names;
  if (!PlatformIdOf(handle_, &id, &err) ||
      !PlatformNamesBeside(*place_, kUndoSuffix, &names, &err)) {
    return kNoHandle;
  }
  for (const std::string& name : names) {
    if (name == record_) continue;
    PlatformHandle h = PlatformOpenBeside(*place_, name, &err);
    if (h == kNoHandle) continue;
    HandleKind kind = HandleKind::kDevice;
    RecordLines lines(h);
    UndoRecord record;
    bool of_this_file = PlatformKind(h, &kind, &err) &&
                        kind == HandleKind::kDisk &&
                        ReadHead(lines, &record, &err) && !record.old &&
                        SameFile(id, record.file) && PlatformRewind(h, &err);
    if (of_this_file) {
      *beside = name;
      return h;
    }
    PlatformClose(h, &err);
  }
  return kNoHandle;
}

Status TargetFile::Repair(Repaired* repaired) {
  *repaired = Repaired();
  if (!disk_ || !place_->room_beside) return Status();
  int err = 0;
  // A draft of a record, left by a run stopped while it wrote one, is none:
  // under the lock it goes. One that cannot go is in the way only of a run
  // that appends, which then says why.
  if (!discard_) PlatformRemoveBeside(*place_, record_draft_, &err);
  err = 0;
  std::string beside = record_;
  PlatformHandle h = PlatformOpenBeside(*place_, record_, &err);
  if (h == kNoHandle && err == 0) h = OpenRecordUnderAnotherName(&beside);
  if (h == kNoHandle) {
    return err == 0 ? Status() : FailRecordOf(beside, "cannot read", err);
  }
  RecordLines lines(h);
  UndoRecord record;
  Judgement judgement;
  bool judged = ReadHead(lines, &record, &err);
  if (!judged && !lines.failed()) judgement.finding = Finding::kUnreadable;
  judged = judged && Judge(handle_, lines, record, &judgement, repaired, &err);
  int ignored = 0;
  PlatformClose(h, &ignored);
  if (lines.failed()) return FailRecordOf(beside, "cannot read", err);
  if (!judged && judgement.finding != Finding::kUnreadable) {
    return Fail("cannot read", err);
  }
  Status refused = Refusal(judgement, record, name_, NameBeside(beside));
  if (!refused.ok()) return refused;
  bool own = judgement.finding == Finding::kOwn ||
             judgement.finding == Finding::kPartOfTheTail;
  if (own) {
    repaired->cut_bytes =
        judgement.finding == Finding::kOwn ? judgement.length - record.cut : 0;
    repaired->tail_bytes = record.tail.size();
  }
  if (discard_) return Status();
  if (own && (!PlatformTruncate(handle_, record.cut, &err) ||
              !PlatformWriteAll(handle_, record.tail.data(), record.tail.size(),
                                &err) ||
              !PlatformSync(handle_, &err) || !PlatformRewind(handle_, &err))) {
    return SyncFailed(Fail("cannot write", err));
  }
  if (!PlatformRemoveBeside(*place_, beside, &err)) {
    return FailRecordOf(beside, "cannot remove", err);
  }
  if (!PlatformSyncFolder(*place_, &err)) {
    return SyncFailed(
        Status::Failure("cannot remove the undo record of target file",
                        NameBeside(beside), PlatformReason(err), kMayComeBack));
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

// Writes the record of this run, with the line of its first batch, durably,
// before its first append. It is written aside and renamed into place, so
// that a run stopped while writing it leaves no record that could stop the
// next; what it leaves aside, the next run removes.
Status TargetFile::MakeUndoRecord() {
  // Without a folder to keep it in, the run appends as it would without one.
  if (!place_->room_beside) return Status();
  UndoRecord record;
  record.length = length_;
  record.cut = appended_from_;
  record.summed = std::min(record.cut, kSummedBytes);
  record.tail = cut_tail_;
  int err = 0;
  if (!PlatformIdOf(handle_, &record.file, &err) ||
      !SumBefore(handle_, record.cut, record.summed, &record.sum, &err)) {
    return Fail("cannot read", err != 0 ? err : kErrShortWrite);
  }
  std::string text =
      UndoText(record) + BatchText(out_, block_ends_, appended_from_);
  // What is in the way is the draft, which is what the failure names.
  if (!PlatformRemoveBeside(*place_, record_draft_, &err)) {
    return FailRecordOf(record_draft_, "cannot make", err);
  }
  PlatformHandle h = PlatformCreateBeside(*place_, record_draft_, &err);
  if (h == kNoHandle) return FailRecord("cannot make", err);
  record_handle_ = h;
  // Nothing is appended yet: what failed leaves the file as it was, and what
  // was written aside is no record.
  if (!PlatformWriteAll(h, text.data(), text.size(), &err)) {
    int ignored = 0;
    PlatformRemoveBeside(*place_, record_draft_, &ignored);
    return FailRecord("cannot make", err);
  }
  if (!PlatformSync(h, &err)) {
    int ignored = 0;
    PlatformRemoveBeside(*place_, record_draft_, &ignored);
    return SyncFailed(FailRecord("cannot make", err));
  }
  if (!PlatformRenameBeside(*place_, record_draft_, record_, &err)) {
    int ignored = 0;
    PlatformRemoveBeside(*place_, record_draft_, &ignored);
    return FailRecord("cannot make", err);
  }
  record_made_ = true;
  // Beside a file that has not changed, the record is harmless: the next run
  // removes it. So it stays when the folder cannot be synced.
  if (!PlatformSyncFolder(*place_, &err)) {
    return SyncFailed(FailRecord("cannot make", err));
  }
  PlatformRemoveAtStop(place_.get(), handle_, record_);
  return Status();
}

// The line of a batch after the first, before it is appended.
Status TargetFile::RecordBatch() {
  if (!record_made_) return Status();
  std::string line =
      BatchText(out_, block_ends_, appended_ ? length_ : appended_from_);
  int err = 0;
  if (!PlatformWriteAll(record_handle_, line.data(), line.size(), &err)) {
    return FailRecord("cannot write", err);
  }
  return Status();
}

// Once the blocks are durable, the record goes, durably too: found by the next
// run, it would take them back.
Status TargetFile::RemoveUndoRecord() {
  PlatformRemoveAtStop(nullptr, kNoHandle, record_);
  int err = 0;
  // Closed first, as Windows removes an open file only once it is closed;
  // what the close of a file about to go could say no longer matters.
  int ignored = 0;
  PlatformClose(record_handle_, &ignored);
  record_handle_ = kNoHandle;
  if (!PlatformRemoveBeside(*place_, record_, &err)) {
    return Status::Failure(
        "cannot remove the undo record of target file", RecordName(),
        PlatformReason(err),
        "(remove it by hand: the next run would take this run's blocks back)");
  }
  // Should the record come back after a power cut, the next run takes back
  // blocks that are this run's, and appends them again.
  if (!PlatformSyncFolder(*place_, &err)) {
    return SyncFailed(
        Status::Failure("cannot remove the undo record of target file",
                        RecordName(), PlatformReason(err), kMayComeBack));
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
    // The real run would stop at making the record before its first block.
    int err = 0;
    if (disk_ && place_->room_beside && !PlatformMayMakeBeside(*place_, &err)) {
      return FailRecord("cannot make", err);
    }
    *landed = blocks;
    return Status();
  }
  if (disk_ && !appended_ && !record_made_) {
    Status s = ReadTail();
    if (s.ok()) s = MakeUndoRecord();
    if (s.ok()) s = CutTail();
    if (!s.ok()) return s;
  } else if (disk_) {
    Status s = RecordBatch();
    if (s.ok() && !appended_) s = CutTail();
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
  if (synced_) return sync_status_;
  synced_ = true;
  size_t landed = 0;
  Status s = FlushBlocks(&landed);
  if (!disk_ || discard_) return sync_status_ = s;
  if (!sync_failed_.ok()) return sync_status_ = s.ok() ? sync_failed_ : s;
  int err = 0;
  // Left in place when the blocks may not be durable or whole: the next run
  // then takes this run's blocks back.
  if (appended_ && !PlatformSync(handle_, &err)) {
    Status failed = SyncFailed(Fail("cannot write", err));
    return sync_status_ = s.ok() ? failed : s;
  }
  Status removed;
  if (record_made_ && !partial_left_) {
    removed = RemoveUndoRecord();
  } else if (place_->created && !PlatformSyncFolder(*place_, &err)) {
    removed = SyncFailed(Fail("cannot write", err));
  }
  return sync_status_ = s.ok() ? removed : s;
}

Status TargetFile::Close() {
  Status s = Sync();
  int err = 0;
  if (record_handle_ != kNoHandle && !PlatformClose(record_handle_, &err) &&
      s.ok()) {
    s = FailRecord("cannot write", err);
  }
  record_handle_ = kNoHandle;
  if (handle_ != kNoHandle && !PlatformClose(handle_, &err) && s.ok()) {
    s = Fail("cannot write", err);
  }
  handle_ = kNoHandle;
  if (place_) PlatformClosePlace(place_.get());
  return s;
}
