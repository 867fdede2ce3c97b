#include "targets/tornado.h"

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
  ReadIndexName(reader, word, index);
  return true;
}

constexpr const char* kTornadoBlock[] = {
    "[FileArea]",
    "Name           \"{name}\"",
    "DLPath         {path}",
    "FileList       {filelist}",
    "ULPath         {path}",
    "Scan_NewFiles  Yes",
    "DL_Security    0",
    "UL_Security    0",
    "List_Security  0",
    "Show_Security  0",
    "Group          ALL",
    ";",
    nullptr,
};

constexpr const char* kTornadoOpenValues[] = {"", nullptr};
constexpr const char* kTornadoNameKeys[] = {"NAME", "AREA", nullptr};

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
    .block_lines = kTornadoBlock,
    .open_values = kTornadoOpenValues,
    .end_line = nullptr,
    .name_line = "Name \"{name}\"",
    .name_keys = kTornadoNameKeys,
    .line_max = 0,
    .host_line_ends = false,
    .take_number = nullptr,
};
