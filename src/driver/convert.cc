#include "driver/convert.h"

#include "targets/maximus.h"
#include "targets/tornado.h"
#include "text/words.h"

namespace {

// Medium and light shade in code pages 437 and 866.
constexpr unsigned char kMarkAdded = 0xB1;
constexpr unsigned char kMarkPresent = 0xB0;

struct AreaEntry {
  ShortString Name;
  ShortString Path;
};

bool EndsDescription(const ShortString& word) {
  return FoldsTo(word, "AREA") || FoldsTo(word, "LINKS");
}

// The description after "DESC", up to "AREA", "LINKS" or the end of the input;
// the word that ended it is left in CurrentWord. Empty when no word follows
// "DESC".
ShortString ReadDescription(TextFile& source, ShortString& CurrentWord) {
  ShortString Gathered;
  int64_t WordCount = 0;
  for (ReadWordInto(source, CurrentWord); !CurrentWord.empty();
       ReadWordInto(source, CurrentWord)) {
    if (EndsDescription(CurrentWord)) break;
    ++WordCount;
    if (WordCount > 1) AppendShort(Gathered, " ");
    AppendShort(Gathered, CurrentWord);
  }
  // A name cut right after a blank would be read back from the target without
  // it and never match, so the area would be appended on every run.
  if (Gathered.size() == kShortMax && Gathered.back() == ' ') {
    Gathered.pop_back();
  }
  return Gathered;
}

void WriteMark(TextFile& console, bool added) {
  if (console.utf8_terminal) {
    WriteText(console, added ? "\u2592" : "\u2591");
  } else {
    WriteChar(console, added ? kMarkAdded : kMarkPresent);
  }
}

// What the selected target holds, for the whole run.
struct TargetIndex {
  TornadoIndex tornado;
  MaximusIndex maximus;
};

// Hands one area to the selected target: appended when the target lacks it.
void ConvertArea(RunState& run, const AreaEntry& Entry, TargetIndex& index) {
  int64_t MatchCount;
  if (run.Kind == TargetKind::kTornado) {
    MatchCount = CheckTornadoArea(run.TargetFile, index.tornado, Entry.Name);
  } else {
    MatchCount = CheckMaximusArea(run.TargetFile, index.maximus, Entry.Name);
  }
  if (MatchCount == 0) {
    if (run.Kind == TargetKind::kTornado) {
      WriteTornadoArea(run.TargetFile, index.tornado, Entry.Name, Entry.Path);
    } else {
      WriteMaximusArea(run.TargetFile, index.maximus, Entry.Name, Entry.Path);
    }
    ++run.NewAreaCount;
  }
  WriteMark(run.Console, MatchCount == 0);
}

}  // namespace

// Keywords are tested on the words as read, folded in the comparison; only the
// tag and the path are kept folded.
void ConvertAreas(RunState& run) {
  TextFile& source = run.SourceFile;
  TargetIndex index;
  ShortString CurrentWord;
  AreaEntry Entry;
  do {
    ReadWordInto(source, CurrentWord);
    while (FoldsTo(CurrentWord, "AREA")) {
      Entry.Name = UpperCase(ReadWord(source));
      Entry.Path = UpperCase(ReadWord(source));
      // The input ended inside "AREA tag path": there is no area to convert.
      if (Entry.Path.empty()) return;
      do {
        ReadWordInto(source, CurrentWord);
      } while (!CurrentWord.empty() && !EndsDescription(CurrentWord) &&
               !FoldsTo(CurrentWord, "DESC"));
      if (FoldsTo(CurrentWord, "DESC")) {
        ShortString description = ReadDescription(source, CurrentWord);
        // "DESC" with nothing after it keeps the tag: an empty name would stand
        // for every later area without a description.
        if (!description.empty()) Entry.Name = description;
      }
      ConvertArea(run, Entry, index);
      // An "AREA" that ended this definition (the StopWord, still in
      // CurrentWord) begins the next one.
    }
  } while (!AtEnd(source));
}
