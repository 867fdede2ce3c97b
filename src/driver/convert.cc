#include "driver/convert.h"

#include <string>
#include <string_view>
#include <vector>

#include "text/words.h"

namespace {

// Medium and light shade in code pages 437 and 866.
constexpr unsigned char kMarkAdded = 0xB1;
constexpr unsigned char kMarkPresent = 0xB0;

bool EndsDescription(const ShortString& word) {
  return FoldsTo(word, "AREA") || FoldsTo(word, "LINKS");
}

// The description after "DESC", up to "AREA", "LINKS" or the end of the input;
// the word that ended it is left in CurrentWord. Empty when no word follows
// "DESC".
ShortString ReadDescription(TextFile* source, Charset charset,
                            ShortString& CurrentWord) {
  ShortString Gathered;
  int64_t WordCount = 0;
  bool cut = false;
  for (ReadWordInto(source, CurrentWord); !CurrentWord.empty();
       ReadWordInto(source, CurrentWord)) {
    if (EndsDescription(CurrentWord)) break;
    ++WordCount;
    if (WordCount > 1) cut = AppendShort(Gathered, " ", charset) || cut;
    cut = AppendShort(Gathered, CurrentWord, charset) || cut;
  }
  // A name cut right after a blank would be read back from the target without
  // it and never match, so the area would be appended on every run.
  if (cut && !Gathered.empty() && Gathered.back() == ' ') Gathered.pop_back();
  return Gathered;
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
    mark = added ? "\xB1" : "\xB0";
  }
  if (added) held.block_marks.push_back(held.marks.size());
  held.marks.append(mark.data(), mark.size());
  if (PendingAreaBytes(run.TargetFile) >= kBlockBatch ||
      IsTerminal(run.Console) || held.marks.size() >= kBlockBatch) {
    ReleaseMarks(run, held);
  }
}

// Hands one area to the selected target: appended when the target lacks it.
void ConvertArea(RunState& run, const AreaEntry& Entry, HeldMarks& held) {
  bool added = AddArea(run.TargetFile, Entry);
  if (added) ++run.NewAreaCount;
  ShowMark(run, held, added);
}

}  // namespace

// Keywords are tested on the words as read, folded in the comparison; only the
// tag and the path are kept folded.
void ConvertAreas(RunState& run) {
  TextFile* source = run.SourceFile;
  const Charset charset = TextCharset(source);
  HeldMarks held;
  ShortString CurrentWord;
  AreaEntry Entry;
  do {
    ReadWordInto(source, CurrentWord);
    while (FoldsTo(CurrentWord, "AREA")) {
      Entry.Name = UpperCase(ReadWord(source), charset);
      Entry.Path = ReadWord(source);
      // A Unix path names its directory in its own letter case.
      if (!IsUnixPath(Entry.Path)) Entry.Path = UpperCase(Entry.Path, charset);
      // The input ended inside "AREA tag path": there is no area to convert.
      if (Entry.Path.empty()) break;
      do {
        ReadWordInto(source, CurrentWord);
      } while (!CurrentWord.empty() && !EndsDescription(CurrentWord) &&
               !FoldsTo(CurrentWord, "DESC"));
      if (FoldsTo(CurrentWord, "DESC")) {
        ShortString description = ReadDescription(source, charset, CurrentWord);
        // "DESC" with nothing after it keeps the tag: an empty name would stand
        // for every later area without a description.
        if (!description.empty()) Entry.Name = description;
      }
      ConvertArea(run, Entry, held);
      // An "AREA" that ended this definition (the StopWord, still in
      // CurrentWord) begins the next one.
    }
  } while (!AtEnd(source));
  ReleaseMarks(run, held);
}
