#include "targets/block.h"

bool BeginIndexRead(TextFile& target, TargetShape& shape) {
  shape.ready = true;
  if (!IsDiskFile(target.name)) return false;
  OpenRead(target);
  return true;
}

void EndIndexRead(TextFile& target, TargetShape& shape) {
  shape.line_end = target.first_line_end;
  shape.grows = BytesAfterData(target) == 0;
}

void BeginBlock(TextFile& target, LineEnd line_end) {
  if (target.mode != FileMode::kWriting) OpenAppend(target);
  // Maximus for Unix keeps a CR as part of each value it reads, so a file kept
  // with lone LFs gets lone LFs.
  target.line_end = line_end == LineEnd::kLf ? "\n" : "\r\n";
  // Without it the block's first line would run on from the last one: "End
  // FileArea" merged with "FileArea", or "[FileArea]" inside a remark.
  if (target.last_byte >= 0 && target.last_byte != kCr &&
      target.last_byte != kLf) {
    EndLine(target);
  }
}

void WriteBlockLine(TextFile& target, std::string_view key,
                    std::string_view value) {
  WriteText(target, key);
  WriteText(target, value);
  EndLine(target);
}

void EndBlock(TextFile& target) {
  EndPiece(target);
  if (!IoFailed()) target.last_byte = kLf;
}
