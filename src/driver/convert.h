// The conversion loop: walks the Orvex areas list and hands every area
// definition to the selected target.
#ifndef OVX2BBS_DRIVER_CONVERT_H_
#define OVX2BBS_DRIVER_CONVERT_H_

#include "driver/run.h"

// Converts every area of the open SourceFile, raising NewAreaCount and writing
// one progress mark per area. Ends at the end of the source's data, which the
// failed state brings at once.
void ConvertAreas(RunState& run);

#endif  // OVX2BBS_DRIVER_CONVERT_H_
