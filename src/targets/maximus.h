// Maximus 3.x file areas: blocks from a "FileArea <number>" line to "End
// FileArea" in the control file. An area's name is the rest of a line whose
// first word is "Desc" (in any letter case), and every such line counts one
// area.
#ifndef OVX2BBS_TARGETS_MAXIMUS_H_
#define OVX2BBS_TARGETS_MAXIMUS_H_

#include "targets/layout.h"

extern const TargetLayout kMaximusLayout;

#endif  // OVX2BBS_TARGETS_MAXIMUS_H_
