#include "targets/tornado.h"

#include "targets/block.h"

namespace {

// The most bytes of a name Tornado keeps.
constexpr size_t kTornadoNameMax = 72;

// The name is all the rest of the line, so a name holding "DLPath", or a key
// standing in some value, cannot mislead. Tornado names an area with "Name";
// files that earlier runs of this program wrote say "Area", and stay as they
// are.
bool ReadTornadoLine(WordReader& reader, std::string_view* word,
                     AreaIndex& index) {
  if (!FoldsTo(*word, "NAME") && !FoldsTo(*word, "AREA")) return false;
  AddIndexName(index, reader.RestOfLine(word));
  return true;
}

int64_t WriteTornadoArea(TargetFile& file, AreaIndex& index,
                         const AreaEntry& entry) {
  const std::string& path = entry.path;
  BlockText block;
  BeginBlock(file, index.line_end, block);
  PutBlockLine(block, "[FileArea]");
  Put(block, "Name           \"");
  Put(block, entry.name);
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
    .switches = "Tt",
    .title = "Tornado",
    .usage = "  -T - convert to Tornado 1.x BBS",
    .block_key = "[FileArea]",
    .name_key = "Area",
    .remark_starts = ";",
    .name_max = kTornadoNameMax,
    .key_starts = MakeLineStarts("NA"),
    .read_line = ReadTornadoLine,
    .finish_index = nullptr,
    .write = WriteTornadoArea,
};
