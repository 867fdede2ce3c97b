#include "targets/block.h"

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
