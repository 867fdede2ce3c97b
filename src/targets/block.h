// Where a block goes: after the file's last byte, on a line of its own, with
// the line ends the file already uses.
#ifndef OVX2BBS_TARGETS_BLOCK_H_
#define OVX2BBS_TARGETS_BLOCK_H_

#include <string>
#include <string_view>

#include "text/input_file.h"
#include "text/target_file.h"

// True for a path written the Unix way: with "/" and no "\\".
bool IsUnixPath(std::string_view path);
// A path with a "\" or a drive letter is a DOS one, whatever its other
// separators.
bool IsDosStyle(std::string_view path);

// The line end a block gets: the file's own, or for a file that has none yet
// CR LF, or the host's where the layout asks for it.
std::string_view BlockLineEnd(LineEnd file_line_end, bool host_line_ends);

// Starts a block in *block: a line end first when the file's last line has
// none, so that the block's first line does not run on from it.
void BeginBlock(const TargetFile& target, std::string_view eol,
                std::string* block);

#endif  // OVX2BBS_TARGETS_BLOCK_H_
