#include "targets/areafile.h"

#include <algorithm>

struct AreaFile {
  TextFile* text = nullptr;
  const TargetLayout* layout = nullptr;
  AreaIndex index;
};

namespace {

// Only a key that opens its line counts: the layouts' ReadLine is handed the
// first word of every line.
void ReadIndex(AreaFile* file) {
  TextFile* text = file->text;
  ShortString scratch;
  std::string_view word = ReadWordView(text, scratch);
  AreaIndex& index = file->index;
  while (!word.empty()) {
    if (WordBeganLine(text)) {
      index.tornado_blocks += FoldsTo(word, "[FILEAREA]");
      index.maximus_blocks += FoldsTo(word, "FILEAREA");
      file->layout->ReadLine(text, word, scratch, index);
    } else {
      word = ReadWordView(text, scratch);
    }
  }
  std::sort(file->index.used_numbers.begin(), file->index.used_numbers.end());
  file->index.line_end = FirstLineEnd(text);
}

}  // namespace

// Opens of a name that keeps leading to another file before the run gives up.
constexpr int kMostOpens = 16;

AreaFile* OpenAreaFile(const std::string& name, const TargetLayout& layout,
                       bool dry) {
  AreaFile* file = new AreaFile;
  file->layout = &layout;
  file->index.name_max = layout.name_max;
  for (int attempt = 0; attempt < kMostOpens; ++attempt) {
    file->text = OpenTarget(name, "target file", dry);
    TextFile* text = file->text;
    if (text == nullptr) return file;
    // Written through two offsets at once, the console text would overwrite
    // the blocks; the warnings would land between them. Refused before
    // anything is written to either.
    bool to_stdout = IsStdoutFile(text);
    if (IsStderrFile(text)) {
      DivertErrorLines(to_stdout ? ErrorLines::kNowhere : ErrorLines::kStdout);
      FailWith(to_stdout ? "target file is the standard output and error"
                         : "target file is the standard error",
               name, "");
      return file;
    }
    if (to_stdout) {
      FailWith("target file is the standard output", name, "");
      return file;
    }
    if (!TryLock(text)) {
      if (attempt == 0) {
        WriteErrorLine("waiting for another run to finish with " + name);
      }
      WaitForLock(text);
    }
    // While this run waited, the name may have come to lead to another file
    // (an editor saves a new copy and renames it over the old): the blocks
    // belong in that one.
    if (IoFailed() || StillNamed(text)) {
      RepairInterruptedAppend(text);
      return file;
    }
    CloseFile(text);
    file->text = nullptr;
  }
  FailWith("cannot open target file", name,
           "it was replaced again and again while this run waited for it");
  return file;
}

void ReadAreaIndex(AreaFile* file, Charset charset) {
  file->index.charset = charset;
  TextFile* text = file->text;
  if (text == nullptr || IoFailed() || !IsDiskFile(text)) return;
  ReadIndex(file);
  CheckShape(*file->layout, file->index, text);
  // A mark before the last 128 bytes survives the cut of the first append and
  // would hide every block appended after it, from the next run's reading too:
  // each run would add all areas again.
  if (BytesAfterData(text) > kCutTail) {
    FailWith("target file has an end-of-file mark before its end",
             FileName(text), "");
  }
}

const TextFile* AreaText(const AreaFile* file) { return file->text; }

AreaOutcome AddArea(AreaFile* file, AreaEntry& fitted, int64_t* number) {
  *number = 0;
  if (file->text == nullptr || IoFailed()) return AreaOutcome::kPresent;
  CutName(fitted.Name, file->index.name_max, file->index.charset);
  // The block reads back as its name says: one more area of this name, the
  // run's own.
  switch (AddName(file->index.names, fitted.Name, true)) {
    case NameWas::kHeld:
      return AreaOutcome::kPresent;
    case NameWas::kOurs:
      return AreaOutcome::kRepeated;
    case NameWas::kNew:
      break;
  }
  *number = file->layout->Write(file->text, file->index, fitted);
  EndBlock(file->text);
  return AreaOutcome::kAdded;
}

size_t PendingAreaBytes(const AreaFile* file) {
  return file->text == nullptr ? 0 : PendingBytes(file->text);
}

size_t FlushAreas(AreaFile* file) {
  return file->text == nullptr ? 0 : FlushBlocks(file->text);
}

void CloseAreaFile(AreaFile* file) {
  if (file->text != nullptr) {
    SyncFile(file->text);
    // Blocks written to a file that is no longer under its name are lost to
    // the BBS: the run must not end as a success.
    if (!IoFailed() && AppendedAny(file->text) && !StillNamed(file->text)) {
      FailWith("target file was replaced during the run", FileName(file->text),
               "", "(the blocks went to the file it replaced; run it again)");
    }
    CloseFile(file->text);
  }
  delete file;
}
