#include "targets/tornado.h"

#include "targets/block.h"

namespace {

// The most bytes of a name Tornado keeps.
constexpr size_t kTornadoNameMax = 72;

// "[FileArea]" and "FileArea" open the blocks of either layout and are counted
// as well; "Name" and "Area" name an area.
constexpr LineStarts kTornadoKeyStarts = MakeLineStarts("[FNA");

// The name is all the rest of the line, so a name holding "DLPath", or a key
// standing in some value, cannot mislead. Tornado names an area with "Name";
// files that earlier runs of this program wrote say "Area", and stay as they
// are.
void ReadTornadoLine(TextFile* file, std::string_view& word,
                     ShortString& scratch, AreaIndex& index) {
  if (FoldsTo(word, "NAME") || FoldsTo(word, "AREA")) {
    AddIndexName(index, ReadRestOfLine(file, word, scratch));
  } else {
    word = ReadLineStartingWith(file, scratch, kTornadoKeyStarts);
  }
}

int64_t WriteTornadoArea(TextFile* file, AreaIndex& index,
                         const AreaEntry& entry) {
  const ShortString& path = entry.Path;
  BlockText block;
  BeginBlock(file, index.line_end, block);
  PutBlockLine(block, "[FileArea]");
  Put(block, "Name           \"");
  Put(block, entry.Name);
  PutBlockLine(block, "\"");
  PutBlockLine(block, "DLPath         ", path);
  // Written whole: a long path must not lose the end of its file-list name.
  // The list always lies inside the directory, whatever the path ends with.
  Put(block, "FileList       ");
  Put(block, path);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') {
    Put(block, IsUnixPath(path) ? "/" : "\\");
  }
  PutBlockLine(block, "FILES.BBS");
  PutBlockLine(block, "ULPath         ", path);
  PutBlockLine(block, "Scan_NewFiles  Yes");
  PutBlockLine(block, "DL_Security    0");
  PutBlockLine(block, "UL_Security    0");
  PutBlockLine(block, "List_Security  0");
  PutBlockLine(block, "Show_Security  0");
  PutBlockLine(block, "Group          ALL");
  PutBlockLine(block, ";");
  WriteBlock(file, block);
  return 0;
}

}  // namespace

const TargetLayout kTornadoLayout = {
    "Tornado", "Area",          "[FileArea]",    "Maximus",       "-M",
    ";",       kTornadoNameMax, ReadTornadoLine, WriteTornadoArea};
