// The file-area file as the text layer keeps it: opened once for the whole run
// (created empty when missing, never truncated), read from its start when it
// is a disk file, and then only ever appended to, a batch of whole blocks at a
// time. Devices and pipes are written to, never read.
//
// Before its first append to a disk file, a run writes beside it, durably
// (aside, then renamed into place), an undo record (<file>.ovx2bbs-undo):
// which file it is, its length, a sum of its last bytes, the tail the first
// append cuts off, and for each batch, before it is appended, its first bytes
// and the length and a sum of each of its blocks. Sync removes the record once
// the blocks are on the disk whole; a run the host ends on the way (a crash,
// SIGKILL, a power cut) leaves it for the next, whose Repair takes back what
// that run appended, and only that.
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
  // Only lets go of the handles: a run that did not reach Close failed, and
  // its undo record stays for the next run.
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
  // empty. Read only (a check), it is opened for reading alone, as a dry
  // run's otherwise, never fails as a write would, and its lock is a shared
  // one.
  Status Open(const std::string& name, bool dry, bool read_only = false);

  const std::string& name() const { return name_; }
  // A plain disk file, open: its data is read, and what is appended reads
  // back.
  bool IsDisk() const { return disk_; }
  // The disk file standard output, or standard error, goes to.
  bool IsStdout() const;
  bool IsStderr() const;
  // The list is this very file, under whatever name.
  Status SameFileAs(const InputFile& list, bool* same) const;

  // Takes the exclusive lock (read only: the shared one), held until the file
  // is closed: a disk file's or a pipe's, not a device's, whose reads and
  // writes need none. kBusy when another run holds it (WaitForLock then waits);
  // kNoLocks when the file system has no locks: then nothing keeps a second run
  // out.
  enum class Lock { kTaken, kBusy, kNoLocks };
  Status TryLock(Lock* answer);
  Status WaitForLock();
  // The name still leads to this file, as it did when it was opened (a device
  // or a pipe always does): false when it was replaced, moved or removed
  // since, or can no longer be opened.
  bool StillNamed() const;

  // What an earlier run that died while appending left, taken back (see the
  // file comment). A dry run changes nothing, and tells what a real run would
  // cut. A file that does not hold exactly what that run found and appended
  // (another file under the name, bytes changed before the point it appended
  // at, bytes after it that it did not write or that end in part of a block
  // not shown to be its own) is refused untouched, the record kept, and so is
  // one with a record of the version before that shows bytes appended, which
  // it cannot tell as that run's. A record left beside
  // the file under another of its names (renamed since, a second link) is
  // found by the file it names, and serves the same way.
  struct Repaired {
    int64_t cut_bytes = -1;    // taken off the end; -1: nothing to repair
    int64_t whole_blocks = 0;  // whole blocks among them
    bool part_block = false;   // and part of one more
    size_t tail_bytes = 0;     // put back after the cut
  };
  Status Repair(Repaired* repaired);
  // The undo record's name, as the file's name leads to it.
  std::string RecordName() const;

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
  // removes the undo record. Done once: a failed fsync is never tried again
  // (the pages it could not write may be gone, and a second one that
  // succeeds proves nothing), and the record then stays.
  Status Sync();
  // Syncs, unless that was done, and closes the file.
  Status Close();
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
  Status RecordBatch();
  Status RemoveUndoRecord();
  Status FailRecord(const char* action, int err) const;
  Status FailRecordOf(const std::string& beside, const char* action,
                      int err) const;
  std::string NameBeside(const std::string& beside) const;
  intptr_t OpenRecordUnderAnotherName(std::string* beside) const;
  Status SyncFailed(Status failure);
  Status WriteBlocks(size_t* landed);

  std::string name_;
  intptr_t handle_ = -1;
  bool disk_ = false;    // a plain disk file, open
  bool device_ = false;  // a character device, a socket: not locked
  std::unique_ptr<PlatformPlace> place_;
  // Why the host would not let this file be written, told at the first
  // write; 0 when it would.
  int write_refused_ = 0;
  bool discard_ = false;    // a dry run: what is written goes nowhere
  bool read_only_ = false;  // a check: opened for reading, a shared lock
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
  // The undo record's name beside the file, its name while it is written,
  // and its handle, open while the run appends.
  std::string record_;
  std::string record_draft_;
  intptr_t record_handle_ = -1;
  bool synced_ = false;
  Status sync_status_;
  // The first fsync that failed: after it nothing is synced again, and the
  // undo record stays.
  Status sync_failed_;
};

#endif  // OVX2BBS_TEXT_TARGET_FILE_H_
