// Maximus 3.x file areas: blocks from a "FileArea <number>" line to "End
// FileArea" in the control file. An area's name is the rest of a line whose
// first word is "Desc" (in any letter case), and every such line counts one
// area.
#ifndef OVX2BBS_TARGETS_MAXIMUS_H_
#define OVX2BBS_TARGETS_MAXIMUS_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "targets/layout.h"

// What the Maximus layout keeps of a file: its "Desc" lines and blocks
// appended, and the numbers after "FileArea" in the file as it was, ascending
// (only words that some number writes as, so "07" or "Files" are not among
// them). Every number from areas + 1 below search_from is in use.
struct MaximusNumbers {
  int64_t areas = 0;
  std::vector<int64_t> used;
  int64_t search_from = 0;
};

// The number a word is the decimal text of, or 0 when none is: no sign, no
// leading zero, and short enough that it fits. Blocks are numbered from 1, so
// 0 is never looked for.
int64_t NumberWritten(std::string_view word);

// The numbers kept in the index's layout state, made when it has none.
MaximusNumbers& Numbers(AreaIndex& index);

extern const TargetLayout kMaximusLayout;

#endif  // OVX2BBS_TARGETS_MAXIMUS_H_
