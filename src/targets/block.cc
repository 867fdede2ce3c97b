#include "targets/block.h"

#include <string>

bool IsUnixPath(std::string_view path) {
  return path.find('/') != std::string_view::npos &&
         path.find('\\') == std::string_view::npos;
}

void BeginBlock(const TargetFile& target, LineEnd line_end, BlockText& block) {
  // Maximus for Unix keeps a CR as part of each value it reads, so a file kept
  // with lone LFs gets lone LFs.
  block.eol = line_end == LineEnd::kLf ? "\n" : "\r\n";
  block.used = 0;
  // Without it the block's first line would run on from the last one: "End
  // FileArea" merged with "FileArea", or "[FileArea]" inside a remark.
  int last = target.LastByte();
  if (last >= 0 && last != kCr && last != kLf) EndBlockLine(block);
  // A lone CR ends no line for a reader that reads up to LF (Maximus's
  // compiler on Unix, a DOS C runtime): the block's first line would join the
  // last one, "End FileArea\rFileArea 2", and the area would be lost.
  if (last == kCr) Put(block, "\n");
}

void PutNumber(BlockText& block, int64_t n) {
  // Works on the magnitude as unsigned, so the most negative value prints too.
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  uint64_t m = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  do {
    *--p = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (n < 0) *--p = '-';
  Put(block, std::string_view(p, static_cast<size_t>(end - p)));
}

void WriteBlock(TargetFile& target, const BlockText& block) {
  target.Append(std::string_view(block.bytes, block.used));
  target.EndBlock();
}
