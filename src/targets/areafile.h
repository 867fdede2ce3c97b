// The file-area file, owned by one unit for the whole run: opened once and
// locked, read once for the index of the areas it holds, and then only ever
// appended to. The layouts (Tornado, Maximus) plug into it with a table of
// their own functions.
#ifndef OVX2BBS_TARGETS_AREAFILE_H_
#define OVX2BBS_TARGETS_AREAFILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "targets/names.h"
#include "text/textfile.h"
#include "text/words.h"

// The area being converted.
struct AreaEntry {
  ShortString Name;
  ShortString Path;
};

// What the file holds, as read when it was opened, and every block appended
// since.
struct AreaIndex {
  NameCounts names;
  // How names are cut: at the layout's most bytes, on the list's characters.
  size_t name_max = kShortMax;
  Charset charset = Charset::kCp866;
  LineEnd line_end = LineEnd::kUnknown;
  // Maximus only: the "Desc" lines, and the numbers after "FileArea" in the
  // file as it was, ascending (only words that some number writes as, so "07"
  // or "Files" are not among them). Every number from MaximusAreaCount + 1
  // below search_from is in use.
  int64_t MaximusAreaCount = 0;
  std::vector<int64_t> used_numbers;
  int64_t search_from = 0;
};

// Adds a name read from the file, cut as the layout keeps it.
void AddIndexName(AreaIndex& index, ShortString name);

// True for a path written the Unix way: with "/" and no "\\".
bool IsUnixPath(std::string_view path);

// A layout's own functions.
struct TargetLayout {
  // The most bytes of a name the BBS keeps; longer ones are cut to fit, on
  // the list and in the file alike.
  size_t name_max;
  // Reads the line that word, the first word of a line, opens into the index.
  // Leaves in word a later word not yet looked at, or the empty word at the
  // end of the data.
  void (*ReadLine)(TextFile* file, ShortString& word, AreaIndex& index);
  // How many areas of the index carry exactly this name.
  int64_t (*Check)(const AreaIndex& index, const ShortString& name);
  // Writes the area's block as pending output and adds it to the index.
  void (*Write)(TextFile* file, AreaIndex& index, const AreaEntry& entry);
};

struct AreaFile;

// Opens the file-area file (created empty when missing, never emptied) and
// takes its lock, waiting for another run that holds it and saying so once on
// stderr. A file that is the standard output is refused untouched. Never
// null; a failure is kept in the text layer's failed state.
AreaFile* OpenAreaFile(const std::string& name, const TargetLayout& layout);
// Reads the index of the areas the file holds, their names cut on the list's
// characters. A file whose data ends at a 0x1A before its last 128 bytes is
// refused untouched.
void ReadAreaIndex(AreaFile* file, Charset charset);
// The file, for telling it apart from the list.
const TextFile* AreaText(const AreaFile* file);
// Appends the area's block unless the file holds an area of that name; true
// when it was appended. The block is pending until FlushAreas.
bool AddArea(AreaFile* file, const AreaEntry& entry);
size_t PendingAreaBytes(const AreaFile* file);
// Writes out the pending blocks; tells how many reached the file, all but a
// failing one and those after it.
size_t FlushAreas(AreaFile* file);
// Writes out what is pending, makes it durable on the disk and closes.
void CloseAreaFile(AreaFile* file);

#endif  // OVX2BBS_TARGETS_AREAFILE_H_
