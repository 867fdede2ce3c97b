#include "driver/convert.h"

#include <string_view>

namespace {

// Blocks are written a quarter megabyte at a time: fewer, larger writes cost
// the system less for each byte.
constexpr size_t kBlockBatch = 256 * 1024;
constexpr size_t kMarkBatch = 64 * 1024;
constexpr size_t kAreaBatch = 32;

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
  if (!quiet) console.Write(std::string_view(held.marks).substr(0, shown));
  const Status& told = console.status();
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
      (console.IsTerminal() && !quiet) || held.marks.size() >= kMarkBatch) {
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
  AreaAdded result;
  Status s = target.AddArea(area.entry, &result);
  if (!s.ok()) return s;
  bool added = result.outcome == AreaOutcome::kAdded;
  if (added) {
    // Said on the run that appends it only: a rerun finds the area as
    // written, substitutes and all.
    if (!area.substituted.empty()) {
      reporter.Warning(run.list_name, area.line, area.substituted);
    }
    ++run.new_area_count;
    if (run.check) {
      run.added.AddTagged(area.tag, area.entry.name, area.entry.path);
    } else if (run.keep_added) {
      run.added.Add(result.number, result.code, area.entry.name,
                    area.entry.path);
    }
  }
  if (result.outcome == AreaOutcome::kRepeated) {
    reporter.Warning(run.list_name, area.line,
                     "area " + area.tag +
                         " is not added: an earlier area of this list has " +
                         (target.NamedByTag()
                              ? std::string("the same tag")
                              : "the same name, \"" + area.entry.name + "\""));
  }
  if (result.outcome == AreaOutcome::kRefused) {
    reporter.Warning(run.list_name, area.line,
                     "area " + area.tag + " is passed over: " + result.why);
    // Neither added nor present: no mark.
    return Status();
  }
  return ShowProgressMark(target, console, held, added, run.quiet);
}

}  // namespace

Status ConvertAreas(AreaListReader& list, AreaFile& target, Console& console,
                    Reporter& reporter, Conversion& run) {
  HeldProgressMarks held;
  // Areas are read a batch at a time, so that the file looks for their names
  // together; each is then handed over as if read alone, its warnings first.
  // One at a time where each mark is shown as it comes, or the file is read
  // again for every area.
  const size_t batch =
      run.reread_every_area || (console.IsTerminal() && !run.quiet)
          ? 1
          : kAreaBatch;
  std::vector<ListArea> areas(batch);
  std::vector<AreaEntry*> entries(batch);
  std::vector<ListWarning> warnings;
  // warnings[0 .. warnings_up_to[i]) were found by the time areas[i] was
  // read.
  std::vector<size_t> warnings_up_to(batch);
  Status s;
  bool ended = false;
  while (!ended && s.ok()) {
    size_t read = 0;
    // Warnings wait no longer than areas do: a list of nothing but areas
    // passed over needs no memory for them.
    while (read < batch && warnings.size() < batch) {
      AreaListReader::Found found = list.Next(&areas[read], &warnings);
      if (found == AreaListReader::Found::kEnd) {
        ended = true;
        break;
      }
      if (found == AreaListReader::Found::kArea) {
        warnings_up_to[read] = warnings.size();
        entries[read] = &areas[read].entry;
        ++read;
      }
    }
    if (read > 1) target.Foresee(std::span(entries.data(), read));
    size_t told = 0;
    for (size_t i = 0; i < read && s.ok(); ++i) {
      for (; told < warnings_up_to[i]; ++told) {
        reporter.Warning(run.list_name, warnings[told].line,
                         warnings[told].what);
      }
      s = ConvertArea(areas[i], target, console, reporter, run, held);
    }
    // What was found after the last area.
    for (; s.ok() && told < warnings.size(); ++told) {
      reporter.Warning(run.list_name, warnings[told].line, warnings[told].what);
    }
    warnings.clear();
  }
  if (s.ok()) s = list.status();
  Status released = ReleaseProgressMarks(target, console, held, run.quiet);
  return s.ok() ? released : s;
}
