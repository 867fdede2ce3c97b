// Writing the lines of a block: after the file's last byte, on a line of its
// own, with the line ends the file already uses.
#ifndef OVX2BBS_TARGETS_BLOCK_H_
#define OVX2BBS_TARGETS_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/input_file.h"
#include "text/target_file.h"

// A block, built whole in memory and handed to the file at once. Its lines
// hold keys and short strings (at most 255 bytes each), so it always fits.
struct BlockText {
  char bytes[4096];
  size_t used = 0;
  std::string_view eol;  // the file's line end
};

inline void Put(BlockText& block, std::string_view s) {
  if (s.empty()) return;  // an empty view may have no bytes to copy from
  std::memcpy(block.bytes + block.used, s.data(), s.size());
  block.used += s.size();
}

inline void EndBlockLine(BlockText& block) { Put(block, block.eol); }

// One line of a block: a key (blanks included) and its value.
inline void PutBlockLine(BlockText& block, std::string_view key,
                         std::string_view value = {}) {
  Put(block, key);
  Put(block, value);
  EndBlockLine(block);
}

void PutNumber(BlockText& block, int64_t n);

// True for a path written the Unix way: with "/" and no "\\".
bool IsUnixPath(std::string_view path);

// Starts one block whose lines end as line_end says (CR LF unless the file
// keeps lone LFs), on a new line when the file's last line has no line end.
void BeginBlock(const TargetFile& target, LineEnd line_end, BlockText& block);
// Hands the block to the file as pending output, a block of its own; nothing
// reaches the file before the file-area file writes its blocks out.
void WriteBlock(TargetFile& target, const BlockText& block);

#endif  // OVX2BBS_TARGETS_BLOCK_H_
