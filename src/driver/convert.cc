#include "driver/convert.h"

#include <string>
#include <string_view>
#include <vector>

#include "text/words.h"

namespace {

bool EndsDescription(std::string_view word) {
  return FoldsTo(word, "AREA") || FoldsTo(word, "LINKS");
}

// The description after "DESC", up to "AREA", "LINKS" or the end of the input,
// into Gathered; the word that ended it is left in CurrentWord. Empty when no
// word follows "DESC".
void ReadDescription(TextFile* source, Charset charset,
                     std::string_view& CurrentWord, ShortString& scratch,
                     ShortString& Gathered) {
  Gathered.clear();
  int64_t WordCount = 0;
  for (CurrentWord = ReadWordView(source, scratch); !CurrentWord.empty();
       CurrentWord = ReadWordView(source, scratch)) {
    if (EndsDescription(CurrentWord)) break;
    ++WordCount;
    if (WordCount > 1) AppendShort(Gathered, " ", charset);
    AppendShort(Gathered, CurrentWord, charset);
  }
  // A blank left at the 255-byte cut needs no care here: every layout keeps
  // fewer bytes of a name, and its own cut drops a blank left there.
}

constexpr size_t kBlockBatch = 64 * 1024;

// Marks wait on the console until their blocks are in the file, so that a mark
// shown always means its block is there, even after a break or a full disk.
struct HeldMarks {
  std::string marks;
  // For each block waiting to be written, where its mark begins in marks.
  std::vector<size_t> block_marks;
};

// Writes the pending blocks out, then shows the marks of those that landed and
// of the areas present among them. The mark of a block that failed, and all
// after it, are never shown.
void ReleaseMarks(RunState& run, HeldMarks& held) {
  size_t landed = FlushAreas(run.TargetFile);
  size_t shown = held.marks.size();
  if (landed < held.block_marks.size()) shown = held.block_marks[landed];
  // Shown even when the flush failed: those blocks are in the file.
  WriteAnyway(run.Console, std::string_view(held.marks).substr(0, shown));
  held.marks.clear();
  held.block_marks.clear();
}

void ShowMark(RunState& run, HeldMarks& held, bool added) {
  std::string_view mark;
  if (ShowsUtf8(run.Console)) {
    mark = added ? "\u2592" : "\u2591";
  } else {
    mark = added ? "\xB1" : "\xB0";  // the same shades in code page 866
  }
  if (added) held.block_marks.push_back(held.marks.size());
  held.marks.append(mark.data(), mark.size());
  if (PendingAreaBytes(run.TargetFile) >= kBlockBatch ||
      IsTerminal(run.Console) || held.marks.size() >= kBlockBatch) {
    ReleaseMarks(run, held);
  }
}

// Hands one area to the selected target: appended when the target lacks it.
void ConvertArea(RunState& run, AreaEntry& Entry, const ShortString& tag,
                 int64_t area_line, HeldMarks& held) {
  int64_t number = 0;
  AreaOutcome outcome = AddArea(run.TargetFile, Entry, &number);
  bool added = outcome == AreaOutcome::kAdded;
  if (added) {
    ++run.NewAreaCount;
    if (run.Verbose) run.Added.push_back({number, Entry.Name, Entry.Path});
  }
  if (outcome == AreaOutcome::kRepeated) {
    Warn(run, area_line,
         "area " + tag +
             " is not added: an earlier area of this list has the "
             "same name, \"" +
             Entry.Name + "\"");
  }
  ShowMark(run, held, added);
}

bool IsKeyword(std::string_view word) {
  return FoldsTo(word, "AREA") || FoldsTo(word, "DESC") ||
         FoldsTo(word, "LINKS");
}

// A directory has a separator or a drive in it.
bool LooksLikeDirectory(const ShortString& path) {
  return path.find_first_of("\\/:") != std::string::npos;
}

}  // namespace

// Keywords are tested on the words as read, folded in the comparison; only the
// tag and the path are kept folded.
void ConvertAreas(RunState& run) {
  TextFile* source = run.SourceFile;
  const Charset charset = TextCharset(source);
  HeldMarks held;
  // The word in hand, where the reader has it: valid until the next read of
  // the list.
  std::string_view CurrentWord;
  ShortString scratch;
  AreaEntry Entry;
  // The area being read began inside the description of the one before it.
  bool began_in_description = false;
  ShortString previous_tag;
  // Kept across areas, so that a long list does not allocate for every area.
  ShortString tag;
  ShortString path;
  ShortString description;
  do {
    CurrentWord = ReadWordView(source, scratch);
    while (FoldsTo(CurrentWord, "AREA")) {
      int64_t area_line = WordLine(source);
      if (began_in_description) {
        Warn(run, area_line,
             "\"" + std::string(CurrentWord) +
                 "\" in the description of area " + previous_tag +
                 " began a new area: a description cannot hold the word "
                 "\"area\"");
        began_in_description = false;
      }
      // A forgotten tag or path: the keyword in its place is read again as
      // what it is, so the next area stays whole.
      ReadWordInto(source, tag);
      if (tag.empty()) {
        Warn(run, area_line, "the list ends right after AREA");
        break;
      }
      if (IsKeyword(tag)) {
        Warn(run, area_line,
             "AREA is followed by " + tag +
                 " instead of a tag and a path; the area is passed over");
        CurrentWord = tag;
        continue;
      }
      ReadWordInto(source, path);
      if (path.empty()) {
        Warn(run, area_line,
             "the list ends before the path of area " +
                 UpperCase(tag, charset) + "; the area is passed over");
        break;
      }
      if (IsKeyword(path)) {
        Warn(run, area_line,
             "area " + UpperCase(tag, charset) + " has no path (" + path +
                 " follows its tag); the area is passed over");
        CurrentWord = path;
        continue;
      }
      FoldInto(Entry.Name, tag, charset);
      // A Unix path names its directory in its own letter case.
      if (IsUnixPath(path)) {
        Entry.Path = path;
      } else {
        FoldInto(Entry.Path, path, charset);
      }
      if (!LooksLikeDirectory(path)) {
        Warn(run, area_line,
             "the path " + path + " of area " + Entry.Name +
                 " does not look like a directory (no \\, / or :)");
      }
      do {
        CurrentWord = ReadWordView(source, scratch);
      } while (!CurrentWord.empty() && !EndsDescription(CurrentWord) &&
               !FoldsTo(CurrentWord, "DESC"));
      if (FoldsTo(CurrentWord, "DESC")) {
        ReadDescription(source, charset, CurrentWord, scratch, description);
        began_in_description =
            FoldsTo(CurrentWord, "AREA") && !WordBeganLine(source);
        // "DESC" with nothing after it keeps the tag: an empty name would stand
        // for every later area without a description.
        if (!description.empty()) Entry.Name.swap(description);
      }
      FoldInto(previous_tag, tag, charset);
      ConvertArea(run, Entry, previous_tag, area_line, held);
      // An "AREA" that ended this definition (the StopWord, still in
      // CurrentWord) begins the next one.
    }
  } while (!AtEnd(source));
  ReleaseMarks(run, held);
}
