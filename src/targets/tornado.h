// Tornado 1.x file areas: "[FileArea]" blocks of key and value lines. An area's
// name is the rest of a line whose first word is "Name" (or "Area", as files
// written by earlier versions say), in any letter case.
#ifndef OVX2BBS_TARGETS_TORNADO_H_
#define OVX2BBS_TARGETS_TORNADO_H_

#include "targets/layout.h"

extern const TargetLayout kTornadoLayout;

#endif  // OVX2BBS_TARGETS_TORNADO_H_
