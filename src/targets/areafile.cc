#include "targets/areafile.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "targets/block.h"

namespace {

bool KeyBefore(const NameHash& a, const NameHash& b) {
  return std::tie(a.high, a.low) < std::tie(b.high, b.low);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "/srv/x//" is the folder "/srv/x" is; a root keeps its separator, as "C:"
// is the drive's current folder, not its root.
std::string_view WithoutTrailingSeparators(std::string_view path) {
  size_t kept = path.size();
  while (kept > 0 && IsSeparator(path[kept - 1])) --kept;
  if (kept < path.size() && (kept == 0 || path[kept - 1] == ':')) ++kept;
  return path.substr(0, kept);
}

// Paths as the BBS's file system tells them apart: trailing separators do
// not count, and DOS paths are the same in any letter case and with either
// separator ("c:/files/x" is "C:\FILES\X" to DOS and Windows).
bool SamePath(std::string_view a, std::string_view b, Charset charset) {
  a = WithoutTrailingSeparators(a);
  b = WithoutTrailingSeparators(b);
  if (IsUnixPath(a) && IsUnixPath(b) && !IsDosStyle(a) && !IsDosStyle(b)) {
    return a == b;
  }
  std::string upper_a = UpperCase(a, charset);
  std::string upper_b = UpperCase(b, charset);
  std::replace(upper_a.begin(), upper_a.end(), '/', '\\');
  std::replace(upper_b.begin(), upper_b.end(), '/', '\\');
  return upper_a == upper_b;
}

}  // namespace

Status AreaFile::Open(const std::string& name, const TargetLayout& layout,
                      const BlockTemplate& plate, bool dry, bool read_only) {
  layout_ = &layout;
  plate_ = &plate;
  index_.name_max = plate.name_max;
  index_.named_by_tag = plate.named_by_tag;
  path_refusal_ = std::string(layout.title) + " keeps at most " +
                  std::to_string(plate.path_max) +
                  " bytes of a path where the template puts it";
  return file_.Open(name, dry, read_only);
}

Status AreaFile::ReadLines() {
  return ReadIndexLines(file_.input(), *layout_, index_);
}

// Refuses a file that is not of the layout (see ReadIndex).
Status AreaFile::CheckShape() {
  const std::string& name = file_.name();
  const TargetLayout& layout = *layout_;
  size_t own = LayoutNumber(layout);
  if (index_.open_block_line > 0) {
    return Status::Failure(
        "target file ends inside an area", name,
        "line " + std::to_string(index_.open_block_line) + " opens a " +
            layout.block_key + " that no End line closes",
        "(the blocks appended would be read as lines of it)");
  }
  if (index_.block_lines[own] > 0) return Status();
  const std::span<const TargetLayout* const> layouts = Layouts();
  for (size_t i = 0; i < layouts.size(); ++i) {
    if (index_.block_lines[i] == 0) continue;
    return Status::Failure(
        std::string("target file holds ") + layouts[i]->title + " areas, not " +
            layout.title + " ones",
        name, "", std::string("(use -") + layouts[i]->switches[0] + ")");
  }
  if (index_.name_lines > 0) {
    return Status::Failure(
        std::string("target file has ") + layout.name_key + " lines but no " +
            layout.block_key + " line, so it is not a " + layout.title +
            " file",
        name, "", "(an areas list? It is the first argument)");
  }
  // Blocks appended to any text file (a note, a script, a copy of another
  // program's settings) would spoil it.
  int64_t line = 0;
  Status s = file_.input().FirstLineOfText(layout.remark_starts, &line);
  if (!s.ok() || line == 0) return s;
  return Status::Failure(
      std::string("target file has no ") + layout.block_key +
          " line, so it is not a " + layout.title + " file",
      name, "line " + std::to_string(line) + " is neither blank nor a remark");
}

Status AreaFile::ReadIndex(Charset charset) {
  index_.charset = charset;
  if (!file_.IsDisk()) return Status();
  file_.input().ReadAs(charset);
  Status s = ReadLines();
  if (s.ok()) s = CheckShape();
  // A mark before the last 128 bytes survives the cut of the first append and
  // would hide every block appended after it, from the next run's reading too:
  // each run would add all areas again.
  int64_t after = 0;
  int64_t mark = 0;
  if (s.ok()) s = file_.input().BytesAfterData(&after, &mark);
  if (s.ok() && after > kCutTail) {
    s = Status::Failure(
        "target file has an end-of-file mark before its end", file_.name(),
        "the 0x1A at offset " + std::to_string(mark) + " hides the " +
            std::to_string(after - 1) + " bytes after it",
        "(remove that byte with an editor, or cut the file there if they are "
        "not wanted)");
  }
  if (s.ok()) s = file_.ReadTail();
  if (index_.present != nullptr) {
    const std::deque<PresentAreas::Area>& areas = present_.areas;
    for (uint32_t i = 0; i < areas.size(); ++i) {
      if (areas[i].has_name) by_key_.push_back(i);
    }
    std::stable_sort(by_key_.begin(), by_key_.end(),
                     [&](uint32_t a, uint32_t b) {
                       return KeyBefore(areas[a].key, areas[b].key);
                     });
  }
  return s;
}

// Every area of the file of that name is the list's; the path differs when
// none of them has the list's.
void AreaFile::ComparePath(const NameHash& hash, const AreaEntry& entry) {
  std::deque<PresentAreas::Area>& areas = present_.areas;
  auto [first, last] = std::equal_range(
      by_key_.begin(), by_key_.end(), hash, [&](const auto& a, const auto& b) {
        if constexpr (std::is_same_v<std::decay_t<decltype(a)>, uint32_t>) {
          return KeyBefore(areas[a].key, b);
        } else {
          return KeyBefore(a, areas[b].key);
        }
      });
  bool same = first == last;
  bool first_time = false;
  for (auto it = first; it != last; ++it) {
    PresentAreas::Area& area = areas[*it];
    first_time = first_time || !area.named;
    area.named = true;
    if (SamePath(present_.Path(area), entry.path, index_.charset)) same = true;
  }
  // A second area of the list of that name was not added, and is not
  // compared: a run would warn of it. A layout that tells no path line has
  // no path to differ.
  const bool paths_read =
      layout_->read_path != nullptr || layout_->read_index != nullptr;
  if (!same && first_time && paths_read) moved_.push_back({*first, entry.path});
}

Status AreaFile::Reindex() {
  if (!file_.IsDisk()) return Status();
  size_t landed = 0;
  Status s = file_.FlushBlocks(&landed);
  if (s.ok()) s = file_.Rewind();
  if (!s.ok()) return s;
  AreaIndex fresh;
  fresh.name_max = index_.name_max;
  fresh.charset = index_.charset;
  fresh.named_by_tag = index_.named_by_tag;
  index_ = std::move(fresh);
  reindexed_ = true;
  // Keys foreseen before are hashed under the old set's key.
  next_foreseen_ = foreseen_.size();
  s = ReadLines();
  if (s.ok()) s = file_.ReadTail();
  return s;
}

const char* AreaFile::MisreadValue(const AreaEntry& entry) const {
  const BlockTemplate& plate = *plate_;
  const char* why = nullptr;
  auto misread = layout_->misread_value;
  if (misread == nullptr) return nullptr;
  // What is written of the name: the cut drops only a blank or part of a
  // character beyond these bytes.
  std::string_view name = entry.name;
  name = name.substr(0, std::min(name.size(), index_.name_max));
  if (plate.bare_name && (why = misread(name)) != nullptr) return why;
  if (plate.bare_path && (why = misread(entry.path)) != nullptr) return why;
  if (plate.bare_tag && (why = misread(entry.tag)) != nullptr) return why;
  return nullptr;
}

const char* AreaFile::KeyOf(const AreaEntry& entry, std::string* key) const {
  if (const char* why = MisreadValue(entry)) {
    key->clear();
    return why;
  }
  // Cut, the path would name another folder.
  if (plate_->path_max > 0 && entry.path.size() > plate_->path_max) {
    key->clear();
    return path_refusal_.c_str();
  }
  if (plate_->named_by_tag) return layout_->block_name(entry.tag, key);
  key->assign(entry.name);
  CutName(*key, index_.name_max, index_.charset);
  return nullptr;
}

AreaOutcome AreaFile::OutcomeOf(NameWas was) const {
  if (was == NameWas::kOurs) return AreaOutcome::kRepeated;
  return reindexed_ && added_.count(key_) != 0 ? AreaOutcome::kRepeated
                                               : AreaOutcome::kPresent;
}

// The key of the entry's area into key_ and its hash, as Foresee made them
// when it looked at this entry, else made here; or why the BBS refuses the
// area.
const char* AreaFile::KeyAndHash(const AreaEntry& entry, NameHash* hash) {
  if (next_foreseen_ < foreseen_.size()) {
    ForeseenName& f = foreseen_[next_foreseen_++];
    key_.swap(f.name);
    *hash = f.hash;
    return f.why;
  }
  const char* why = KeyOf(entry, &key_);
  if (why == nullptr) *hash = HashName(index_.names, key_);
  return why;
}

Status AreaFile::AddArea(AreaEntry& entry, AreaAdded* added) {
  *added = AreaAdded();
  CutName(entry.name, index_.name_max, index_.charset);
  NameHash hash;
  if (const char* why = KeyAndHash(entry, &hash)) {
    added->outcome = AreaOutcome::kRefused;
    added->why = why;
    return Status();
  }
  NameWas was = LookUpHash(index_.names, hash);
  if (was != NameWas::kNew) {
    if (was == NameWas::kHeld && index_.present != nullptr) {
      ComparePath(hash, entry);
    }
    added->outcome = OutcomeOf(was);
    return Status();
  }
  // A line the BBS reads cut would hold another path, or its rest would be
  // read as a line of its own. A later area of the name may still be added.
  if (!plate_->measured.empty()) {
    int64_t next = plate_->measures_number && layout_->next_number != nullptr
                       ? layout_->next_number(index_)
                       : 0;
    added->why = MisreadLine(*plate_, {entry.name, entry.path, entry.tag, next},
                             *layout_);
    if (!added->why.empty()) {
      added->outcome = AreaOutcome::kRefused;
      return Status();
    }
  }
  // The block reads back as its key says: one more area of that key, the
  // run's own.
  AddHash(index_.names, hash, true);
  int64_t taken =
      layout_->take_number != nullptr ? layout_->take_number(index_) : 0;
  std::string_view eol = BlockLineEnd(index_.line_end, layout_->host_line_ends);
  block_.clear();
  BeginBlock(file_, eol, &block_);
  if (layout_->prepare_block != nullptr) {
    layout_->prepare_block(index_, *plate_, entry, eol, &extras_);
    block_.append(extras_.before);
  }
  if (ready_plate_.pieces.empty() || ready_eol_ != eol) {
    ready_plate_ = WithLineEnds(*plate_, eol);
    ready_eol_ = eol;
  }
  FillTemplate(ready_plate_,
               {entry.name, entry.path, entry.tag, taken, extras_.code,
                extras_.short_name},
               eol, &block_);
  file_.Append(block_);
  file_.EndBlock();
  // A block that names itself by its tag has no number to tell.
  added->number = plate_->numbered ? taken : 0;
  // Valid until the next area is added.
  added->code = extras_.code;
  added->outcome = AreaOutcome::kAdded;
  if (reindexed_) added_.insert(key_);
  return Status();
}

void AreaFile::Foresee(std::span<AreaEntry* const> entries) {
  foreseen_.resize(entries.size());
  hashes_.clear();
  for (size_t i = 0; i < entries.size(); ++i) {
    ForeseenName& f = foreseen_[i];
    AreaEntry& entry = *entries[i];
    // Cut as AddArea cuts it, which then finds it cut.
    CutName(entry.name, index_.name_max, index_.charset);
    f.why = KeyOf(entry, &f.name);
    // A key the BBS refuses is never looked for.
    if (f.why != nullptr) continue;
    f.hash = HashName(index_.names, f.name);
    hashes_.push_back(f.hash);
  }
  next_foreseen_ = 0;
  ::Foresee(index_.names, hashes_);
}

Status AreaFile::Close() {
  Status s = file_.Sync();
  // Blocks written to a file that is no longer under its name are lost to
  // the BBS: the run must not end as a success.
  if (s.ok() && file_.AppendedAny() && !file_.StillNamed()) {
    s = Status::Failure(
        "target file was replaced during the run", file_.name(), "",
        "(the blocks went to the file it replaced; run it again)");
  }
  Status closed = file_.Close();
  return s.ok() ? closed : s;
}
