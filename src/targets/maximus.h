// Maximus 3.x file areas: blocks from a "FileArea <number>" line to "End
// FileArea" in the control file. An area's name is the rest of a line whose
// first word is "Desc" (in any letter case), and every such line counts one
// area.
#ifndef OVX2BBS_TARGETS_MAXIMUS_H_
#define OVX2BBS_TARGETS_MAXIMUS_H_

#include <cstdint>
#include <set>
#include <string>

#include "text/textfile.h"
#include "text/words.h"

// What the check learnt of the target for the writer that follows it.
struct MaximusScan {
  int64_t MaximusAreaCount = 0;
  std::set<std::string> UsedNumbers;  // the words after "FileArea", as written
  LineEnd line_end = LineEnd::kUnknown;
};

// How many areas in the target carry exactly this name; reads all of it, counts
// its areas and leaves it open for reading. Finds nothing once a failure is
// kept.
int64_t CheckMaximusArea(TextFile& target, const ShortString& name,
                         MaximusScan& scan);

// The number the next block gets: the first at or above MaximusAreaCount + 1
// that no "FileArea" line carries yet.
int64_t NextMaximusNumber(const MaximusScan& scan);

// Appends the seven-line block of one area after the check, raises
// MaximusAreaCount and leaves the target closed.
void WriteMaximusArea(TextFile& target, const ShortString& name,
                      const ShortString& path, MaximusScan& scan);

#endif  // OVX2BBS_TARGETS_MAXIMUS_H_
