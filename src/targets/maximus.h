// Maximus 3.x file areas: blocks from a "FileArea <number>" line to "End
// FileArea" in the control file. An area's name is the rest of a line whose
// first word is "Desc" (in any letter case), and every such line counts one
// area.
#ifndef OVX2BBS_TARGETS_MAXIMUS_H_
#define OVX2BBS_TARGETS_MAXIMUS_H_

#include <cstdint>
#include <vector>

#include "targets/block.h"
#include "targets/names.h"
#include "text/textfile.h"
#include "text/words.h"

// What the target holds, read once at the first check and kept up to date with
// every block appended, so that a run reads the target only once.
struct MaximusIndex {
  TargetShape shape;
  NameCounts Names;              // the names of the "Desc" lines
  int64_t MaximusAreaCount = 0;  // the "Desc" lines
  // The numbers after "FileArea" in the file as it was, ascending: only words
  // that some number writes as, so "07" or "Files" are not among them.
  std::vector<int64_t> UsedNumbers;
  // Every number from MaximusAreaCount + 1 below this one is in use.
  int64_t search_from = 0;
};

// How many areas in the target carry exactly this name. Finds nothing once a
// failure is kept.
int64_t CheckMaximusArea(TextFile& target, MaximusIndex& index,
                         const ShortString& name);

// Appends the seven-line block of one area, numbered with the first number at
// or above MaximusAreaCount + 1 that no "FileArea" line carries yet, and raises
// MaximusAreaCount. Leaves the target open for appending.
void WriteMaximusArea(TextFile& target, MaximusIndex& index,
                      const ShortString& name, const ShortString& path);

#endif  // OVX2BBS_TARGETS_MAXIMUS_H_
