// The file-area file as the text layer keeps it: opened once for the whole run
// (created empty when missing, never truncated), read from its start when it
// is a disk file, and then only ever appended to, a batch of whole blocks at a
// time. Devices and pipes are written to, never read.
//
// Before its first append to a disk file, a run writes beside it, durably, an
// undo record (<file>.ovx2bbs-undo): the file's length, a sum of its last
// bytes, and the tail the first append cuts off. Sync removes it once the
// blocks are on the disk whole; a run the host ends on the way (a crash,
// SIGKILL, a power cut) leaves it for the next, whose Repair takes back what
// that run appended.
#ifndef OVX2BBS_TEXT_TARGET_FILE_H_
#define OVX2BBS_TEXT_TARGET_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/input_file.h"
#include "text/status.h"

struct PlatformPlace;

// A 0x1A further than this from the end of a file survives the cut that the
// first append makes.
constexpr int64_t kCutTail = 128;

class TargetFile {
 public:
  TargetFile();
  ~TargetFile();
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  // Opens the file (see PlatformOpenTarget): as root, a file that another
  // user controls is refused. A file this user may not write still opens;
  // the first batch to append fails.
  //
  // A dry run opens the file only when it is a disk file, creates nothing and
  // never writes: blocks count as written (unless the host would have refused
  // the write, which fails as it would have), and a missing file reads as
  // empty.
  Status Open(const std::string& name, bool dry);

  const std::string& name() const { return name_; }
  // A plain disk file, open: its data is read, and what is appended reads
  // back.
  bool IsDisk() const { return disk_; }
  // The disk file standard output, or standard error, goes to.
  bool IsStdout() const;
  bool IsStderr() const;
  // The list is this very file, under whatever name.
  Status SameFileAs(const InputFile& list, bool* same) const;

  // Takes the exclusive lock, held until the file is closed: a disk file's or
  // a pipe's, not a device's, whose reads and writes need none. kBusy when
  // another run holds it (WaitForLock then waits); kNoLocks when the file
  // system has no locks: then nothing keeps a second run out.
  enum class Lock { kTaken, kBusy, kNoLocks };
  Status TryLock(Lock* answer);
  Status WaitForLock();
  // The name still leads to this file, as it did when it was opened (a device
  // or a pipe always does): false when it was replaced, moved or removed
  // since, or can no longer be opened.
  bool StillNamed() const;

  // What an earlier run that died while appending left, taken back (see the
  // file comment). *cut_bytes is what was cut off (-1: nothing to repair),
  // *tail_bytes what was put back after it. A dry run changes nothing, and
  // tells what a real run would cut. A file that changed before that point
  // since is refused.
  Status Repair(int64_t* cut_bytes, size_t* tail_bytes);

  // Reading, a disk file only, from its start.
  InputFile& input() { return input_; }
  // Reading again from the start.
  Status Rewind();

  // Looks at the file's last 128 bytes for the cut that the first append
  // makes, and at the byte the appended text will follow. Nothing is cut yet.
  Status ReadTail();
  // The byte that the next text written will follow: the last of pending
  // output, of what this run appended, or of the file's data (before the 0x1A
  // that the first append cuts away); -1 when there is none or the file is
  // not a disk file. For a disk file, after ReadTail.
  int LastByte() const;

  // Text of a block, pending until FlushBlocks; EndBlock ends the block.
  void Append(std::string_view text) { out_.append(text.data(), text.size()); }
  void EndBlock();
  size_t PendingBytes() const { return out_.size(); }
  // Writes out the pending blocks; *landed tells how many reached the file:
  // all of them, or those before the first that could not be written whole.
  // That one is cut off the file again, nothing after it is written. The
  // first batch cuts the file at the first 0x1A among its last 128 bytes, and
  // puts that tail back when its first block does not reach the file.
  Status FlushBlocks(size_t* landed);
  // Writes out what is pending and, when anything was appended to a disk
  // file, makes it durable on the disk, the folder of a new file too; then
  // removes the undo record.
  Status Sync();
  // This run appended to the file.
  bool AppendedAny() const { return appended_; }

 private:
  struct AppendFailure;
  Status Fail(const char* action, int err) const;
  Status FailAppend(const AppendFailure& failure) const;
  bool AppendOut(size_t from, size_t to, AppendFailure* failure);
  Status CutTail();
  void PutTailBack(AppendFailure* failure);
  Status MakeUndoRecord();
  Status RemoveUndoRecord();
  Status WriteBlocks(size_t* landed);

  std::string name_;
  intptr_t handle_ = -1;
  bool disk_ = false;    // a plain disk file, open
  bool device_ = false;  // a character device, a socket: not locked
  std::unique_ptr<PlatformPlace> place_;
  // Why the host would not let this file be written, told at the first
  // write; 0 when it would.
  int write_refused_ = 0;
  bool discard_ = false;  // a dry run: what is written goes nowhere
  InputFile input_;

  // Pending output, and where each pending block ends in it.
  std::string out_;
  std::vector<size_t> block_ends_;

  // The tail: the length the file is to have before the first append (its
  // data, less a 0x1A among its last 128 bytes and what follows it), those
  // bytes, and the file's length as this run left it.
  bool tail_read_ = false;
  int64_t appended_from_ = 0;
  std::string cut_tail_;
  int64_t length_ = 0;
  int last_byte_ = -1;
  bool tail_cut_ = false;  // the cut was made and nothing appended yet
  bool appended_ = false;
  bool record_made_ = false;   // this run's undo record is beside the file
  bool partial_left_ = false;  // the file may end in part of a block
};

#endif  // OVX2BBS_TEXT_TARGET_FILE_H_
