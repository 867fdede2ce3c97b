// The file-area file, owned by one object for the whole run: opened once and
// locked, read once for the index of the areas it holds, and then only ever
// appended to. The layout (layout.h) plugs into it with its table entry.
#ifndef OVX2BBS_TARGETS_AREAFILE_H_
#define OVX2BBS_TARGETS_AREAFILE_H_

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "targets/layout.h"
#include "targets/template.h"
#include "text/status.h"
#include "text/target_file.h"

// What became of an area.
enum class AreaOutcome {
  kAdded,
  kPresent,   // the file held it before this run
  kRepeated,  // an earlier area of the same list added it
  kRefused,   // the BBS would refuse the name its block gives it, or read
              // a value of it as more than text
};

// An area of the file whose path differs from the list's: where it stands
// in the file's areas (PresentAreas), and the list's path.
struct PathDiffers {
  uint32_t area = 0;
  std::string list_path;
};

struct AreaAdded {
  AreaOutcome outcome = AreaOutcome::kPresent;
  int64_t number = 0;  // of the block appended; 0 for a layout without numbers
  std::string_view code;  // of the block appended, for a layout with codes
  std::string why;        // why it was refused
};

class AreaFile {
 public:
  // Opens the file (see TargetFile::Open; read only for a check), not locked
  // yet; its blocks are made from plate, a template of the layout.
  Status Open(const std::string& name, const TargetLayout& layout,
              const BlockTemplate& plate, bool dry, bool read_only = false);
  // The file, for the steps of opening it: the lock, the standard handles,
  // the repair of a run that died.
  TargetFile& file() { return file_; }

  // For a check, before ReadIndex: keep the name and path of each area the
  // file holds, and compare the path of each area of the list found there
  // (AddArea) with its own.
  void KeepPresent() { index_.present = &present_; }
  const PresentAreas& present() const { return present_; }
  const std::vector<PathDiffers>& moved() const { return moved_; }

  // Reads the index of the areas the file holds, their names cut on the
  // list's characters. A file whose data ends at a 0x1A before its last 128
  // bytes is refused untouched, and so is one that is not of the layout: one
  // holding only another layout's blocks, naming areas the layout's way with
  // no block line at all (an areas list given as the target), or holding any
  // line but blank ones and remarks with no block line of any layout (a text
  // file given by mistake). An empty file, or one of remarks only, is one of
  // any layout.
  Status ReadIndex(Charset charset);
  // Forgets the index and reads it again from the file as it now is, the
  // blocks this run appended included (written out first); names this run
  // added stay its own. For the reference program, which reads the file
  // again for every area.
  Status Reindex();

  // Appends the area's block unless the file holds an area of that name (of
  // that tag, for a block named by its tag, which the BBS must take as an
  // area's name); the entry's name is cut first to what the BBS reads of the
  // template's name line. An area the file lacks whose block would hold a
  // line longer than the BBS reads (a long path) is refused. The block is
  // pending until Flush.
  Status AddArea(AreaEntry& entry, AreaAdded* added);
  // Looks ahead at the areas AddArea is to be handed next, in this order:
  // their names are cut and looked for together, so that a long list waits
  // for memory once for many areas instead of once for each. Their keys are
  // made here once: the entries must reach AddArea in this order, unchanged
  // in between, and before the next Foresee or Reindex. AddArea does with
  // them as it does without.
  void Foresee(std::span<AreaEntry* const> entries);
  // Its areas are told apart by their tags, not their names.
  bool NamedByTag() const { return plate_->named_by_tag; }
  size_t PendingBytes() const { return file_.PendingBytes(); }
  // Writes out the pending blocks; *landed tells how many reached the file,
  // all but a failing one and those after it.
  Status Flush(size_t* landed) { return file_.FlushBlocks(landed); }
  // Writes out what is pending, makes it durable on the disk and closes the
  // file. Fails when the name no longer leads to the file the blocks went to.
  Status Close();

 private:
  Status ReadLines();
  void ComparePath(const NameHash& hash, const AreaEntry& entry);
  Status CheckShape();
  // What the file tells the entry's area by: its name, cut, or its tag as
  // the BBS compares them; null, or why the BBS refuses the tag or would read
  // a value of its block as more than text.
  const char* KeyOf(const AreaEntry& entry, std::string* key) const;
  const char* KeyAndHash(const AreaEntry& entry, NameHash* hash);
  // Why the BBS would read a value of the entry's block as more than text
  // (layout.h), or null.
  const char* MisreadValue(const AreaEntry& entry) const;
  // A key the file held before the area came, as the name set knew it.
  AreaOutcome OutcomeOf(NameWas was) const;

  TargetFile file_;
  const TargetLayout* layout_ = nullptr;
  const BlockTemplate* plate_ = nullptr;
  // The template with the line ends of the blocks this file gets.
  BlockTemplate ready_plate_;
  std::string ready_eol_;
  std::string block_;  // kept, so that a long list does not allocate for each
  AreaIndex index_;
  // The keys Foresee made, with their hashes (or why the BBS refuses the
  // area), and the next one AddArea takes.
  struct ForeseenName {
    std::string name;
    NameHash hash;
    const char* why = nullptr;
  };
  std::vector<ForeseenName> foreseen_;
  size_t next_foreseen_ = 0;
  std::vector<NameHash> hashes_;
  bool reindexed_ = false;
  std::string key_;  // kept, so that a long list does not allocate for each
  BlockExtras extras_;
  std::string path_refusal_;
  std::set<std::string> added_;  // only once reindexed: this run's keys
  // A check's: the file's areas, those of them in the order of their keys,
  // and those whose path differs from the list's.
  PresentAreas present_;
  std::vector<uint32_t> by_key_;
  std::vector<PathDiffers> moved_;
};

#endif  // OVX2BBS_TARGETS_AREAFILE_H_
