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

AreaFile* OpenAreaFile(const std::string& name, const TargetLayout& layout,
                       bool dry) {
  AreaFile* file = new AreaFile;
  file->layout = &layout;
  file->text = OpenTarget(name, "target file", dry);
  TextFile* text = file->text;
  if (text == nullptr) return file;
  // Written through two offsets at once, the console text would overwrite
  // the blocks.
  if (IsStdoutFile(text)) {
    FailWith("target file is the standard output", name, "");
    return file;
  }
  if (!TryLock(text)) {
    WriteErrorLine("waiting for another run to finish with " + name);
    WaitForLock(text);
  }
  file->index.name_max = layout.name_max;
  return file;
}

void ReadAreaIndex(AreaFile* file, Charset charset) {
  file->index.charset = charset;
  TextFile* text = file->text;
  if (text == nullptr || IoFailed() || !IsDiskFile(text)) return;
  ReadIndex(file);
  CheckShape(*file->layout, file->index, FileName(text));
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
    CloseFile(file->text);
  }
  delete file;
}
