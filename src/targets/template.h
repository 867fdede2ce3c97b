// The block a run appends for each new area, as a template: the layout's own
// lines with placeholders filled in per area. The built-in one is the layout's
// usual block; a sysop's own (--template) is checked against the layout before
// anything is touched.
//
//   {name}      the area's name, cut to what the BBS reads of its line
//   {path}      its path (a DOS path folded to capitals, a Unix path as given)
//   {filelist}  the path, a separator when it lacks one, and FILES.BBS
//   {tag}       its tag as written in the list
//   {number}    its Maximus area number
//   {code}      its Synchronet code, made from its tag, unique in the file
//   {shortname} its tag, cut to what Synchronet keeps of a short name
#ifndef OVX2BBS_TARGETS_TEMPLATE_H_
#define OVX2BBS_TARGETS_TEMPLATE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "targets/layout.h"
#include "text/status.h"

struct BlockTemplate {
  enum class Part {
    kText,
    kName,
    kPath,
    kFileList,
    kTag,
    kNumber,
    kLineEnd,
    kCode,
    kShortName,
  };
  struct Piece {
    Part part;
    std::string text;  // kText only
  };
  std::vector<Piece> pieces;
  // The most bytes of a name, so that the line holding it stays within what
  // the BBS reads of a line.
  size_t name_max = 0;
  bool numbered = false;  // it holds {number}
  // Its block line names the area by its tag ("FileArea {tag}"): the file
  // holds the area when it holds a block of that name.
  bool named_by_tag = false;
  // The most bytes of a short name and of a path that the BBS keeps whole
  // where the template puts them (0: no limit): a longer short name is cut;
  // an area of a longer path is passed over.
  size_t short_name_max = 0;
  size_t path_max = 0;
  // The section its blocks belong to (a Synchronet library).
  std::string library;
  // The values that stand bare in a line the BBS reads as a key and its
  // value (not the block's opening line, not a remark, not the quotes of a
  // name line that quotes its name): the layout's misread_value checks them.
  bool bare_name = false;
  bool bare_path = false;  // {path} or {filelist}
  bool bare_tag = false;
  // How many of each placeholder a line, or a part of it, holds.
  struct Held {
    size_t names = 0;
    size_t paths = 0;
    size_t file_lists = 0;
    size_t tags = 0;
    size_t numbers = 0;
  };
  // A line that the values of some area could make the BBS misread: longer
  // than it reads, its value longer than it keeps, or cut short where a
  // value holds a byte that ends what it reads.
  struct Line {
    std::string shown;  // its words joined by single blanks, for warnings
    size_t fixed = 0;   // its bytes but its placeholders'
    Held held;
    size_t most = 0;  // the most bytes the BBS reads of it; 0: no limit
    // The most bytes of its value the BBS keeps (0: as many as of the
    // line), the text around the value, and the placeholders after it (in a
    // remark).
    size_t value_most = 0;
    size_t around_value = 0;
    Held after_value;
    // The bytes at which the BBS ends what it reads of the line, where a
    // path or tag stands in it; or null.
    const char* value_ends = nullptr;
  };
  std::vector<Line> measured;
  bool measures_number = false;  // a measured line holds {number}
};

// What fills the placeholders for one area.
struct TemplateValues {
  std::string_view name;
  std::string_view path;
  std::string_view tag;
  int64_t number = 0;
  std::string_view code = {};
  std::string_view short_name = {};
};

// The layout's own block.
BlockTemplate BuiltInTemplate(const TargetLayout& layout);
// The layout's own block as template text, lines ended with CR LF.
std::string BuiltInTemplateText(const TargetLayout& layout);
// Reads the template file name: a failure here is one of opening or reading
// it.
Status ReadTemplateFile(const std::string& name, std::string* text);
// Makes a template of the text read from the file name, checked against the
// layout: one block of the layout (blank lines and remarks, then its block
// line; Maximus: "FileArea {number}" or "FileArea {tag}", and "End FileArea"
// last), exactly one name line as the layout writes it, no placeholder in a
// line's key and no unknown one, no NUL or 0x1A. Filled in for a sample area,
// it must read back as exactly that one area, of that name, both by the rules
// of the BBS's own parser (no line it reads as another area or a directive)
// and by the next run's index. A failure tells what is wrong and on which
// line.
Status MakeTemplate(const std::string& name, const std::string& text,
                    const TargetLayout& layout, BlockTemplate* out);
// The lines of a template's text: split at CR LF, LF or a lone CR, blank
// lines at the end dropped.
std::vector<std::string> TemplateLines(const std::string& text);
// Adds the pieces of one line of a template (numbered from 0 in the file
// name), its line end last; fails on an unknown placeholder.
Status AddTemplatePieces(const std::string& name, size_t number,
                         const std::string& line, BlockTemplate* plate);
// The same template with its line ends written as eol, joined to the text
// around them: fewer pieces to fill for every block.
BlockTemplate WithLineEnds(const BlockTemplate& plate, std::string_view eol);
// Why the BBS would misread a line of the block of an area, or empty when it
// reads every line as written: a line longer than it reads, a value longer
// than it keeps, a path or tag holding a byte where it ends what it reads of
// the line (Maximus's "%"). It would read a cut value (a cut path is another
// directory) or the rest as a line of its own (a path ending in "END" would
// end the area), so such an area is never written.
std::string MisreadLine(const BlockTemplate& plate,
                        const TemplateValues& values,
                        const TargetLayout& layout);
// Appends the block of one area to *block, its lines ended with eol.
void FillTemplate(const BlockTemplate& plate, const TemplateValues& values,
                  std::string_view eol, std::string* block);

#endif  // OVX2BBS_TARGETS_TEMPLATE_H_
