// Where a block goes: after the file's last byte, on a line of its own, with
// the line ends the file already uses.
#ifndef OVX2BBS_TARGETS_BLOCK_H_
#define OVX2BBS_TARGETS_BLOCK_H_

#include <string>
#include <string_view>

#include "text/area.h"
#include "text/input_file.h"
#include "text/target_file.h"

// The line end a block gets: the file's own, or for a file that has none yet
// CR LF, or the host's where the layout asks for it.
std::string_view BlockLineEnd(LineEnd file_line_end, bool host_line_ends);

// Starts a block in *block: a line end first when the file's last line has
// none, so that the block's first line does not run on from it.
void BeginBlock(const TargetFile& target, std::string_view eol,
                std::string* block);

#endif  // OVX2BBS_TARGETS_BLOCK_H_
