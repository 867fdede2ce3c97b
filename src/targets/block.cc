#include "targets/block.h"

#include "targets/areafile.h"

void AddIndexName(AreaIndex& index, ShortString name) {
  CutName(name, index.name_max, index.charset);
  AddName(index.names, name);
}

bool IsUnixPath(std::string_view path) {
  return path.find('/') != std::string_view::npos &&
         path.find('\\') == std::string_view::npos;
}

void BeginBlock(TextFile* target, LineEnd line_end) {
  // Maximus for Unix keeps a CR as part of each value it reads, so a file kept
  // with lone LFs gets lone LFs.
  SetLineEnd(target, line_end);
  // Without it the block's first line would run on from the last one: "End
  // FileArea" merged with "FileArea", or "[FileArea]" inside a remark.
  int last = LastByte(target);
  if (last >= 0 && last != kCr && last != kLf) EndLine(target);
}

void WriteBlockLine(TextFile* target, std::string_view key,
                    std::string_view value) {
  WriteText(target, key);
  WriteText(target, value);
  EndLine(target);
}
