// Tornado 1.x file areas: "[FileArea]" blocks of key and value lines. An area's
// name is the rest of a line whose first word is "Area" (in any letter case).
#ifndef OVX2BBS_TARGETS_TORNADO_H_
#define OVX2BBS_TARGETS_TORNADO_H_

#include <cstdint>

#include "text/textfile.h"
#include "text/words.h"

// What the check learnt of the target for the writer that follows it.
struct TornadoScan {
  LineEnd line_end = LineEnd::kUnknown;
};

// How many areas in the target carry exactly this name; reads all of it and
// leaves it open for reading. Finds nothing once a failure is kept.
int64_t CheckTornadoArea(TextFile& target, const ShortString& name,
                         TornadoScan& scan);

// Appends the twelve-line block of one area after the check and leaves the
// target closed.
void WriteTornadoArea(TextFile& target, const ShortString& name,
                      const ShortString& path, const TornadoScan& scan);

#endif  // OVX2BBS_TARGETS_TORNADO_H_
