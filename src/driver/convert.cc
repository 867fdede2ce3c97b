#include "driver/convert.h"

#include <string_view>

namespace {

constexpr size_t kBlockBatch = 64 * 1024;

// Progress marks wait on the console until their blocks are in the file, so
// that a mark shown always means its block is there, even after a break or a
// full disk.
struct HeldProgressMarks {
  std::string marks;
  // For each block waiting to be written, where its mark begins in marks.
  std::vector<size_t> block_marks;
};

// Writes the pending blocks out, then shows the marks of those that landed and
// of the areas present among them. The mark of a block that failed, and all
// after it, are never shown.
Status ReleaseProgressMarks(AreaFile& target, Console& console,
                            HeldProgressMarks& held, bool quiet) {
  size_t landed = 0;
  Status written = target.Flush(&landed);
  size_t shown = held.marks.size();
  if (landed < held.block_marks.size()) shown = held.block_marks[landed];
  // Shown even when the flush failed: those blocks are in the file.
  Status told =
      quiet ? Status()
            : console.Write(std::string_view(held.marks).substr(0, shown));
  held.marks.clear();
  held.block_marks.clear();
  return written.ok() ? told : written;
}

Status ShowProgressMark(AreaFile& target, Console& console,
                        HeldProgressMarks& held, bool added, bool quiet) {
  std::string_view mark;
  if (console.ShowsUtf8()) {
    mark = added ? "\u2592" : "\u2591";
  } else {
    mark = added ? "\xB1" : "\xB0";  // the same shades in code page 866
  }
  if (added) held.block_marks.push_back(held.marks.size());
  held.marks.append(mark.data(), mark.size());
  if (target.PendingBytes() >= kBlockBatch ||
      (console.IsTerminal() && !quiet) || held.marks.size() >= kBlockBatch) {
    return ReleaseProgressMarks(target, console, held, quiet);
  }
  return Status();
}

// Hands one area to the file: appended when the file lacks it.
Status ConvertArea(ListArea& area, AreaFile& target, Console& console,
                   Reporter& reporter, Conversion& run,
                   HeldProgressMarks& held) {
  if (run.reread_every_area) {
    // The marks of the blocks written out before the file is read again.
    Status s = ReleaseProgressMarks(target, console, held, run.quiet);
    if (s.ok()) s = target.Reindex();
    if (!s.ok()) return s;
  }
  AreaOutcome outcome = AreaOutcome::kPresent;
  int64_t number = 0;
  Status s = target.AddArea(area.entry, &outcome, &number);
  if (!s.ok()) return s;
  bool added = outcome == AreaOutcome::kAdded;
  if (added) {
    ++run.new_area_count;
    if (run.keep_added) {
      run.added.push_back({number, area.entry.name, area.entry.path});
    }
  }
  if (outcome == AreaOutcome::kRepeated) {
    reporter.Warning(run.list_name, area.line,
                     "area " + area.tag +
                         " is not added: an earlier area of this list has the "
                         "same name, \"" +
                         area.entry.name + "\"");
  }
  return ShowProgressMark(target, console, held, added, run.quiet);
}

}  // namespace

Status ConvertAreas(AreaListReader& list, AreaFile& target, Console& console,
                    Reporter& reporter, Conversion& run) {
  HeldProgressMarks held;
  ListArea area;
  std::vector<ListWarning> warnings;
  Status s;
  for (;;) {
    AreaListReader::Found found = list.Next(&area, &warnings);
    for (const ListWarning& w : warnings) {
      reporter.Warning(run.list_name, w.line, w.what);
    }
    warnings.clear();
    if (found == AreaListReader::Found::kEnd) break;
    if (found == AreaListReader::Found::kPassedOver) continue;
    s = ConvertArea(area, target, console, reporter, run, held);
    if (!s.ok()) break;
  }
  if (s.ok()) s = list.status();
  Status released = ReleaseProgressMarks(target, console, held, run.quiet);
  return s.ok() ? released : s;
}
