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
  NameSet names;
  // How names are cut: at the layout's most bytes, on the list's characters.
  size_t name_max = kShortMax;
  Charset charset = Charset::kCp866;
  LineEnd line_end = LineEnd::kUnknown;
  // Lines that name an area in the layout's way, and lines that open a block
  // of either layout: what tells whether the file is one of the layout's.
  int64_t name_lines = 0;
  int64_t tornado_blocks = 0;  // "[FileArea]"
  int64_t maximus_blocks = 0;  // "FileArea"
  // Maximus only: the "Desc" lines, and the numbers after "FileArea" in the
  // file as it was, ascending (only words that some number writes as, so "07"
  // or "Files" are not among them). Every number from MaximusAreaCount + 1
  // below search_from is in use.
  int64_t MaximusAreaCount = 0;
  std::vector<int64_t> used_numbers;
  int64_t search_from = 0;
};

// Adds a name read from the file, cut as the layout keeps it, and counts the
// line that named it.
void AddIndexName(AreaIndex& index, ShortString name);

// True for a path written the Unix way: with "/" and no "\\".
bool IsUnixPath(std::string_view path);

// A layout's own functions.
struct TargetLayout {
  const char* title;         // "Tornado"
  const char* name_key;      // "Area": the key the layout names areas with
  const char* block_key;     // "[FileArea]": the line that opens a block
  const char* other_title;   // the other layout, for telling the user
  const char* other_switch;  // "-M"
  // The bytes a remark line begins with: ";" (Maximus also "%").
  const char* remark_starts;
  // The most bytes of a name the BBS keeps; longer ones are cut to fit, on
  // the list and in the file alike.
  size_t name_max;
  // Reads the line that word, the first word of a line, opens into the index.
  // Leaves in word a later word not yet looked at, or the empty word at the
  // end of the data.
  // The word is where ReadWordView left it, with scratch.
  void (*ReadLine)(TextFile* file, std::string_view& word, ShortString& scratch,
                   AreaIndex& index);
  // Writes the area's block as pending output and counts it in the index
  // (its name is there already). Returns the block's number, 0 for a layout
  // without numbers.
  int64_t (*Write)(TextFile* file, AreaIndex& index, const AreaEntry& entry);
};

// What became of an area.
enum class AreaOutcome {
  kAdded,
  kPresent,   // the file held it before this run
  kRepeated,  // an earlier area of the same list added it
};

// Keeps a failure when the file the index was read from is not of the
// layout (see ReadAreaIndex); reads it again for that when it has no block
// line.
void CheckShape(const TargetLayout& layout, const AreaIndex& index,
                TextFile* text);

struct AreaFile;

// Opens the file-area file (created empty when missing, never emptied) and
// takes its lock, waiting for another run that holds it and saying so once on
// stderr. A file that is the standard output is refused untouched. Never
// null; a failure is kept in the text layer's failed state.
// A dry run opens it only for reading and writes nothing (textfile.h).
AreaFile* OpenAreaFile(const std::string& name, const TargetLayout& layout,
                       bool dry);
// Reads the index of the areas the file holds, their names cut on the list's
// characters. A file whose data ends at a 0x1A before its last 128 bytes is
// refused untouched, and so is one that is not of the layout: one holding only
// the other layout's blocks, or naming areas the layout's way with no block
// line at all (an areas list given as the target). An empty file, or one of
// remarks only, is one of either.
void ReadAreaIndex(AreaFile* file, Charset charset);
// The file, for telling it apart from the list.
const TextFile* AreaText(const AreaFile* file);
// Appends the area's block unless the file holds an area of that name; the
// entry's name is cut first to what the layout keeps. The block is pending
// until FlushAreas; *number is its number (0 for a layout without numbers).
AreaOutcome AddArea(AreaFile* file, AreaEntry& entry, int64_t* number);
size_t PendingAreaBytes(const AreaFile* file);
// Writes out the pending blocks; tells how many reached the file, all but a
// failing one and those after it.
size_t FlushAreas(AreaFile* file);
// Writes out what is pending, makes it durable on the disk and closes.
void CloseAreaFile(AreaFile* file);

#endif  // OVX2BBS_TARGETS_AREAFILE_H_
