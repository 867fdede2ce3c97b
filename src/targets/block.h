// What both targets share: reading the file once for their index, and
// appending one block after the file's last byte, on a line of its own, with
// the line ends the file already uses, whole or not at all.
#ifndef OVX2BBS_TARGETS_BLOCK_H_
#define OVX2BBS_TARGETS_BLOCK_H_

#include <string_view>

#include "text/textfile.h"

// What either target's index knows of the file itself.
struct TargetShape {
  bool ready = false;  // the file was read
  LineEnd line_end = LineEnd::kUnknown;
  // Blocks appended read back: a disk file whose data runs to its end. A
  // device, or data ending at a 0x1A, hides them from every later reader.
  bool grows = false;
};

// Opens the target to read it once for its index; false for a device or a
// pipe, which keeps nothing to read back and whose reading may never end.
bool BeginIndexRead(TextFile& target, TargetShape& shape);
// After the target was read to its end: how its lines end and whether blocks
// appended to it will read back.
void EndIndexRead(TextFile& target, TargetShape& shape);

// Starts one block whose lines end as line_end says (CR LF unless the file
// keeps lone LFs), opening the target for appending when it is not open for
// writing yet, and starts a new line when the file's last line has no line end.
// Nothing reaches the file before EndBlock.
void BeginBlock(TextFile& target, LineEnd line_end);
// One line of a block: a key (blanks included) and its value.
void WriteBlockLine(TextFile& target, std::string_view key,
                    std::string_view value);
// Ends the block: it reaches the file whole, with the blocks before it, or not
// at all, and the target stays open for the next one. A block that cannot be
// written whole is taken out again, and the failure is kept.
void EndBlock(TextFile& target);

#endif  // OVX2BBS_TARGETS_BLOCK_H_
