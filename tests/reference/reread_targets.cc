// The file-area file as first designed, for the differential test: every area
// opens the file anew and reads it whole from its start for a fresh index,
// and every block is written out and the file closed again at once. Linked in
// place of the file-area file of the program into the reference program, so
// that the conversion loop, the layouts and the text layer are the same in
// both.
#include <algorithm>
#include <set>
#include <string>

#include "targets/areafile.h"

struct AreaFile {
  std::string name;
  const TargetLayout* layout = nullptr;
  TextFile* text = nullptr;  // open between OpenAreaFile and the first area
  Charset charset = Charset::kCp866;
  std::set<std::string> added;  // names of the blocks this run appended
  size_t unreported = 0;        // blocks written since the last FlushAreas
};

namespace {

void ReadFresh(TextFile* text, const TargetLayout& layout, AreaIndex& index) {
  ShortString scratch;
  std::string_view word = ReadWordView(text, scratch);
  while (!word.empty()) {
    if (WordBeganLine(text)) {
      index.tornado_blocks += UpperCase(word) == "[FILEAREA]";
      index.maximus_blocks += UpperCase(word) == "FILEAREA";
      layout.ReadLine(text, word, scratch, index);
    } else {
      word = ReadWordView(text, scratch);
    }
  }
  std::sort(index.used_numbers.begin(), index.used_numbers.end());
  index.line_end = FirstLineEnd(text);
}

}  // namespace

AreaFile* OpenAreaFile(const std::string& name, const TargetLayout& layout,
                       bool) {
  AreaFile* file = new AreaFile;
  file->name = name;
  file->layout = &layout;
  file->text = OpenTarget(name, "target file", false);
  return file;
}

void ReadAreaIndex(AreaFile* file, Charset charset) {
  file->charset = charset;
  if (file->text == nullptr || IoFailed() || !IsDiskFile(file->text)) return;
  AreaIndex first;
  ReadFresh(file->text, *file->layout, first);
  CheckShape(*file->layout, first, file->text);
  if (BytesAfterData(file->text) > kCutTail) {
    FailWith("target file has an end-of-file mark before its end", file->name,
             "");
  }
}

const TextFile* AreaText(const AreaFile* file) { return file->text; }

AreaOutcome AddArea(AreaFile* file, AreaEntry& fitted, int64_t* number) {
  *number = 0;
  if (IoFailed()) return AreaOutcome::kPresent;
  CloseFile(file->text);
  file->text = OpenTarget(file->name, "target file", false);
  if (file->text == nullptr) return AreaOutcome::kPresent;
  AreaIndex index;
  index.name_max = file->layout->name_max;
  index.charset = file->charset;
  if (IsDiskFile(file->text)) ReadFresh(file->text, *file->layout, index);
  CutName(fitted.Name, index.name_max, index.charset);
  if (IoFailed()) return AreaOutcome::kPresent;
  if (AddName(index.names, fitted.Name) != NameWas::kNew) {
    return file->added.count(fitted.Name) != 0 ? AreaOutcome::kRepeated
                                               : AreaOutcome::kPresent;
  }
  *number = file->layout->Write(file->text, index, fitted);
  file->added.insert(fitted.Name);
  EndBlock(file->text);
  file->unreported += FlushBlocks(file->text);
  CloseFile(file->text);
  file->text = nullptr;
  return AreaOutcome::kAdded;
}

size_t PendingAreaBytes(const AreaFile*) { return 0; }

size_t FlushAreas(AreaFile* file) {
  size_t landed = file->unreported;
  file->unreported = 0;
  return landed;
}

void CloseAreaFile(AreaFile* file) {
  CloseFile(file->text);
  delete file;
}
