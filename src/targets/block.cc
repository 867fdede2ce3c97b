#include "targets/block.h"

#include "targets/areafile.h"

void AddIndexName(AreaIndex& index, ShortString name) {
  CutName(name, index.name_max, index.charset);
  AddName(index.names, name);
  ++index.name_lines;
}

bool IsUnixPath(std::string_view path) {
  return path.find('/') != std::string_view::npos &&
         path.find('\\') == std::string_view::npos;
}

void BeginBlock(TextFile* target, LineEnd line_end, BlockText& block) {
  // Maximus for Unix keeps a CR as part of each value it reads, so a file kept
  // with lone LFs gets lone LFs.
  block.eol = line_end == LineEnd::kLf ? "\n" : "\r\n";
  block.used = 0;
  // Without it the block's first line would run on from the last one: "End
  // FileArea" merged with "FileArea", or "[FileArea]" inside a remark.
  int last = LastByte(target);
  if (last >= 0 && last != kCr && last != kLf) EndBlockLine(block);
  // A lone CR ends no line for a reader that reads up to LF (Maximus's
  // compiler on Unix, a DOS C runtime): the block's first line would join the
  // last one, "End FileArea\rFileArea 2", and the area would be lost.
  if (last == kCr) Put(block, "\n");
}

void PutNumber(BlockText& block, int64_t n) {
  char digits[kDecimalMax];
  Put(block, DecimalText(n, digits));
}

void WriteBlock(TextFile* target, const BlockText& block) {
  WriteText(target, std::string_view(block.bytes, block.used));
}

// Refuses a file that is not of the layout: blocks of the other layout only,
// areas named the layout's way without a block line, or, with no block line of
// either layout, any line but blank ones and remarks: blocks appended to any
// text file (a note, a script, a copy of another program's settings) would
// spoil it.
void CheckShape(const TargetLayout& layout, const AreaIndex& index,
                TextFile* text) {
  const std::string& name = FileName(text);
  bool tornado = layout.block_key[0] == '[';
  int64_t own = tornado ? index.tornado_blocks : index.maximus_blocks;
  int64_t other = tornado ? index.maximus_blocks : index.tornado_blocks;
  if (own > 0) return;
  if (other > 0) {
    FailWith(std::string("target file holds ") + layout.other_title +
                 " areas, not " + layout.title + " ones",
             name, "", std::string("(use ") + layout.other_switch + ")");
  } else if (index.name_lines > 0) {
    FailWith(std::string("target file has ") + layout.name_key +
                 " lines but no " + layout.block_key +
                 " line, so it is not a " + layout.title + " file",
             name, "", "(an areas list? It is the first argument)");
  } else if (int64_t line = FirstLineOfText(text, layout.remark_starts)) {
    FailWith(std::string("target file has no ") + layout.block_key +
                 " line, so it is not a " + layout.title + " file",
             name,
             "line " + std::to_string(line) + " is neither blank nor a remark");
  }
}
