#include "targets/tornado.h"

#include "targets/block.h"

namespace {

// The most bytes of a name Tornado keeps.
constexpr size_t kTornadoNameMax = 72;

// The name is all the rest of the line, so a name holding "DLPath", or a key
// standing in some value, cannot mislead. Tornado names an area with "Name";
// files that earlier runs of this program wrote say "Area", and stay as they
// are.
void ReadTornadoLine(TextFile* file, ShortString& word, AreaIndex& index) {
  if (FoldsTo(word, "NAME") || FoldsTo(word, "AREA")) {
    AddIndexName(index, ReadRestOfLine(file, word));
  } else {
    SkipRestOfLine(file);
    ReadWordInto(file, word);
  }
}

int64_t CheckTornadoArea(const AreaIndex& index, const ShortString& name) {
  return HasName(index.names, name) ? 1 : 0;
}

int64_t WriteTornadoArea(TextFile* file, AreaIndex& index,
                         const AreaEntry& entry) {
  const ShortString& path = entry.Path;
  BeginBlock(file, index.line_end);
  WriteBlockLine(file, "[FileArea]", "");
  WriteText(file, "Name           \"");
  WriteText(file, entry.Name);
  WriteBlockLine(file, "\"", "");
  WriteBlockLine(file, "DLPath         ", path);
  // Written whole: a long path must not lose the end of its file-list name.
  // The list always lies inside the directory, whatever the path ends with.
  WriteText(file, "FileList       ");
  WriteText(file, path);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') {
    WriteText(file, IsUnixPath(path) ? "/" : "\\");
  }
  WriteBlockLine(file, "FILES.BBS", "");
  WriteBlockLine(file, "ULPath         ", path);
  WriteBlockLine(file, "Scan_NewFiles  Yes", "");
  WriteBlockLine(file, "DL_Security    0", "");
  WriteBlockLine(file, "UL_Security    0", "");
  WriteBlockLine(file, "List_Security  0", "");
  WriteBlockLine(file, "Show_Security  0", "");
  WriteBlockLine(file, "Group          ALL", "");
  WriteBlockLine(file, ";", "");
  // The block reads back as its "Name" line says: one more area of this name.
  AddName(index.names, entry.Name, true);
  return 0;
}

}  // namespace

const TargetLayout kTornadoLayout = {
    "Tornado",       "Area",          "[FileArea]",     "Maximus",       "-M",
    kTornadoNameMax, ReadTornadoLine, CheckTornadoArea, WriteTornadoArea};
