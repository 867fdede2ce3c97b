// The conversion loop: every area of the list handed to the file-area file,
// a progress mark for each on the console.
#ifndef OVX2BBS_DRIVER_CONVERT_H_
#define OVX2BBS_DRIVER_CONVERT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "driver/areas_list.h"
#include "driver/listing.h"
#include "driver/reporter.h"
#include "targets/areafile.h"
#include "text/console.h"
#include "text/status.h"

struct Conversion {
  std::string list_name;    // as given, for warnings
  bool keep_added = false;  // for the verbose listing
  // The reference program's way: the file read again before every area.
  bool reread_every_area = false;
  bool quiet = false;          // no progress marks
  bool check = false;          // the areas added listed by their tags
  int64_t new_area_count = 0;  // never wraps, however long the list
  AddedListing added;
};

// Converts every area of the list, counting and (with keep_added) keeping
// the areas added. A progress mark shown means its block is in the file. Ends
// at the end of the list or at the first failure, which it returns; the
// blocks of areas handed over before it are written out by the file's Close.
Status ConvertAreas(AreaListReader& list, AreaFile& target, Console& console,
                    Reporter& reporter, Conversion& run);

#endif  // OVX2BBS_DRIVER_CONVERT_H_
