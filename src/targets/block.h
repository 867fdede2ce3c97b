// Writing the lines of a block: after the file's last byte, on a line of its
// own, with the line ends the file already uses.
#ifndef OVX2BBS_TARGETS_BLOCK_H_
#define OVX2BBS_TARGETS_BLOCK_H_

#include <string_view>

#include "text/textfile.h"

// Starts one block whose lines end as line_end says (CR LF unless the file
// keeps lone LFs), on a new line when the file's last line has no line end.
// The block is closed with EndBlock (textfile.h); nothing reaches the file
// before the file-area file writes its blocks out.
void BeginBlock(TextFile* target, LineEnd line_end);
// One line of a block: a key (blanks included) and its value.
void WriteBlockLine(TextFile* target, std::string_view key,
                    std::string_view value);

#endif  // OVX2BBS_TARGETS_BLOCK_H_
