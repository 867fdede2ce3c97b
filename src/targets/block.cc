#include "targets/block.h"

#include "text/console.h"

bool IsUnixPath(std::string_view path) {
  return path.find('/') != std::string_view::npos &&
         path.find('\\') == std::string_view::npos;
}

bool IsDosStyle(std::string_view path) {
  if (path.find('\\') != std::string_view::npos) return true;
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'a' && path[0] <= 'z') ||
          (path[0] >= 'A' && path[0] <= 'Z'));
}

std::string_view BlockLineEnd(LineEnd file_line_end, bool host_line_ends) {
  LineEnd end = file_line_end;
  // Maximus for Unix keeps a CR as part of each value it reads: a new file, or
  // one without a line end yet, gets the host's own line ends there.
  if (end == LineEnd::kUnknown && host_line_ends) end = HostLineEnd();
  // A file kept with lone LFs gets lone LFs.
  return end == LineEnd::kLf ? "\n" : "\r\n";
}

void BeginBlock(const TargetFile& target, std::string_view eol,
                std::string* block) {
  // Without it the block's first line would run on from the last one: "End
  // FileArea" merged with "FileArea", or "[FileArea]" inside a remark.
  int last = target.LastByte();
  if (last >= 0 && last != kCr && last != kLf) block->append(eol);
  // A lone CR ends no line for a reader that reads up to LF (Maximus's
  // compiler on Unix, a DOS C runtime): the block's first line would join the
  // last one, "End FileArea\rFileArea 2", and the area would be lost.
  if (last == kCr) block->append("\n");
}
