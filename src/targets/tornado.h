// Tornado 1.x file areas: "[FileArea]" blocks of key and value lines. An area's
// name is the rest of a line whose first word is "Area" (in any letter case).
#ifndef OVX2BBS_TARGETS_TORNADO_H_
#define OVX2BBS_TARGETS_TORNADO_H_

#include <cstdint>

#include "targets/block.h"
#include "targets/names.h"
#include "text/textfile.h"
#include "text/words.h"

// What the target holds, read once at the first check and kept up to date with
// every block appended, so that a run reads the target only once.
struct TornadoIndex {
  TargetShape shape;
  NameCounts Names;  // the names of the "Area" lines
};

// How many areas in the target carry exactly this name. Finds nothing once a
// failure is kept.
int64_t CheckTornadoArea(TextFile& target, TornadoIndex& index,
                         const ShortString& name);

// Appends the twelve-line block of one area, leaving the target open for
// appending.
void WriteTornadoArea(TextFile& target, TornadoIndex& index,
                      const ShortString& name, const ShortString& path);

#endif  // OVX2BBS_TARGETS_TORNADO_H_
