// The Orvex areas list, read an area at a time. An area is the keyword AREA,
// its tag, its path, and then optionally DESC followed by a description and
// LINKS followed by the links; keywords in any letter case. A description
// ends at the next AREA or LINKS. Anything outside area definitions is passed
// over.
#ifndef OVX2BBS_DRIVER_AREAS_LIST_H_
#define OVX2BBS_DRIVER_AREAS_LIST_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/list_rules.h"
#include "driver/list_scanner.h"
#include "text/area.h"
#include "text/charset.h"
#include "text/input_file.h"
#include "text/status.h"

// One area of the list, as the target is handed it.
struct ListArea {
  // Name: the description, words joined by single blanks, or, without one,
  // the tag folded to capitals. Path: a DOS path folded to capitals, a Unix
  // path as given.
  AreaEntry entry;
  std::string tag;   // folded to capitals, for warnings
  int64_t line = 0;  // where its AREA stands
  // The warning that names the characters written as their substitutes
  // (charset.h), for the run that appends the area; empty when none were.
  std::string substituted;
};

// What is wrong with the list, on its line. It changes nothing else.
struct ListWarning {
  int64_t line;
  std::string what;
};

class AreaListReader {
 public:
  // Names, paths and tags are handed out in file_charset, the file-area
  // file's. Strict, an area the reading warns of is passed over too: an
  // area begun inside a description, and the one whose description it cut;
  // a path that is no directory. Rules, when given, map the paths and leave
  // areas out by their tags, in silence: no warning of their own.
  AreaListReader(InputFile& list, Charset file_charset, bool strict = false,
                 const ListRules* rules = nullptr)
      : scanner_(list),
        file_charset_(file_charset),
        strict_(strict),
        rules_(rules) {}

  // What Next found.
  enum class Found {
    kArea,        // an area, in *area
    kPassedOver,  // an area passed over, the warning saying why
    kEnd,         // the end of the list, or a failure: status() tells
  };
  // Reads the next area into *area, adding to *warnings what was wrong with
  // the list on the way (an area passed over, a path that is no directory).
  // A failure adds no warning.
  Found Next(ListArea* area, std::vector<ListWarning>* warnings);
  const Status& status() const { return scanner_.status(); }

 private:
  Found ReadArea(ListArea* area, std::vector<ListWarning>* warnings);
  void TellBeganInDescription(int64_t line, std::vector<ListWarning>* warnings);
  bool ReadTagAndPath(int64_t line, std::vector<ListWarning>* warnings,
                      Found* found);
  Found PassOverAtKeyword();
  Converted ReadEntry(ListArea* area, int64_t line,
                      std::vector<ListWarning>* warnings, bool* doubtful);
  Converted ReadName(ListArea* area, bool* doubtful);
  Found Finish(ListArea* area, int64_t line, Converted converted,
               std::vector<ListWarning>* warnings);
  bool KeptByRules();
  Converted ForFile(std::string_view text, std::string* out,
                    Substitutions* noted = nullptr);
  Converted NoBlankSubstitutes();
  void JoinSubstitutedName(ListArea* area);
  std::string Named(std::string_view word);

  ListScanner scanner_;
  const Charset file_charset_;
  const bool strict_;
  const ListRules* const rules_;
  bool tag_read_ = false;  // the area in hand has a tag, in tag_
  // The scanner's word in hand is an AREA that begins the next area.
  bool at_area_ = false;
  // The area being read began inside the description of the one before it,
  // whose tag is last_tag_.
  bool began_in_description_ = false;
  std::string last_tag_;
  // The rules kept the area read before the one in hand; the area in hand
  // told, as its first warning, that it cut that one's description.
  bool last_kept_ = true;
  bool cut_last_ = false;
  // Kept across areas, so that a long list does not allocate for every area.
  std::string tag_;
  std::string description_;
  std::string converted_;
  Substitutions noted_;  // of the area being read
};

#endif  // OVX2BBS_DRIVER_AREAS_LIST_H_
