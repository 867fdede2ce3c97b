#include "targets/tornado.h"

#include "targets/block.h"

namespace {

void ReadTornadoIndex(TextFile& target, TornadoIndex& index) {
  if (!BeginIndexRead(target, index.shape)) return;
  // Only a key that opens its line counts, and the name is all the rest of that
  // line: so a name holding "DLPath", or a key standing in some value, cannot
  // mislead.
  ShortString word;
  ReadWordInto(target, word);
  while (!word.empty()) {
    if (WordBeganLine(target) && FoldsTo(word, "AREA")) {
      AddName(index.Names, ReadRestOfLine(target, word));
    } else {
      ReadWordInto(target, word);
    }
  }
  EndIndexRead(target, index.shape);
}

}  // namespace

int64_t CheckTornadoArea(TextFile& target, TornadoIndex& index,
                         const ShortString& name) {
  if (!index.shape.ready) ReadTornadoIndex(target, index);
  return IoFailed() ? 0 : CountName(index.Names, name);
}

void WriteTornadoArea(TextFile& target, TornadoIndex& index,
                      const ShortString& name, const ShortString& path) {
  BeginBlock(target, index.shape.line_end);
  WriteBlockLine(target, "[FileArea]", "");
  WriteText(target, "Area          \"");
  WriteText(target, name);
  WriteBlockLine(target, "\"", "");
  WriteBlockLine(target, "DLPath         ", path);
  // Written whole: a long path must not lose the end of its file-list name.
  WriteText(target, "FileList       ");
  WriteBlockLine(target, path, "FILES.BBS");
  WriteBlockLine(target, "ULPath         ", path);
  WriteBlockLine(target, "Scan_NewFiles  Yes", "");
  WriteBlockLine(target, "DL_Security    0", "");
  WriteBlockLine(target, "UL_Security    0", "");
  WriteBlockLine(target, "List_Security  0", "");
  WriteBlockLine(target, "Show_Security  0", "");
  WriteBlockLine(target, "Group          ALL", "");
  WriteBlockLine(target, ";", "");
  EndBlock(target);
  // The block reads back as its "Area" line says: one more area of this name.
  if (index.shape.grows && !IoFailed()) {
    AddName(index.Names, name);
  }
}
