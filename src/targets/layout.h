// A BBS's file-area layout, as the file-area file plugs it in: a table entry
// of its texts and its own functions. Every layout the program knows stands in
// Layouts() (layouts.cc); a new one takes a file of its own and a line there.
#ifndef OVX2BBS_TARGETS_LAYOUT_H_
#define OVX2BBS_TARGETS_LAYOUT_H_

#include <any>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "targets/names.h"
#include "text/area.h"
#include "text/input_file.h"
#include "text/key_scanner.h"
#include "text/target_file.h"
#include "text/words.h"

// What a check keeps of each area the file holds, in the order they stand:
// the name it is found by (its key's hash, and its text) and the path its
// block gives it. A run without a check keeps none of it. The texts are kept
// in chunks and the areas in a deque, so that a million areas are never
// copied whole as they grow.
struct PresentAreas {
  struct Area {
    NameHash key;
    uint64_t name_at = 0;
    uint64_t path_at = 0;
    uint32_t name_size = 0;
    uint32_t path_size = 0;
    bool has_name = false;
    bool has_path = false;
    bool named = false;  // an area of the list has its name
  };
  static constexpr size_t kChunk = 1 << 20;
  // The names and paths, one after another; none is split between chunks,
  // as none is longer than 255 bytes.
  std::vector<std::string> chunks;
  std::deque<Area> areas;
  bool block_open = false;  // the last area's block is being read

  // Keeps text, and tells where.
  uint64_t Keep(std::string_view text);
  std::string_view Text(uint64_t at, uint32_t size) const {
    return std::string_view(chunks[at / kChunk]).substr(at % kChunk, size);
  }
  std::string_view Name(const Area& area) const {
    return Text(area.name_at, area.name_size);
  }
  std::string_view Path(const Area& area) const {
    return Text(area.path_at, area.path_size);
  }
};

// What the file holds, as read when it was opened, and every block appended
// since.
struct AreaIndex {
  NameSet names;
  // How names are cut: at the layout's most bytes, on the list's characters.
  size_t name_max = kShortMax;
  Charset charset = Charset::kCp866;
  LineEnd line_end = LineEnd::kUnknown;
  // Lines that name an area the layout's way, and, for each layout of
  // Layouts(), the lines that open one of its blocks: what tells whether the
  // file is one of the layout's.
  int64_t name_lines = 0;
  std::vector<int64_t> block_lines;
  // The areas are told apart by the name on their block lines, as a template
  // of "FileArea {tag}" names them, not by their name lines.
  bool named_by_tag = false;
  // The line of a block that the file's end leaves open (Maximus: a FileArea
  // line with no End line after it), 0 when none is: a block appended would
  // be read as more lines of that one.
  int64_t open_block_line = 0;
  // The name being read, kept so that a long file does not allocate for each.
  std::string name_read;
  // What the layout keeps of its own (Maximus: the numbers in use).
  std::any layout_state;
  // For a check only: each area's name and path.
  PresentAreas* present = nullptr;
};

// What a block needs beyond its area's values, as its layout works it out
// when it is appended: the code that names it, the short name, and what goes
// into the file before it (a section it needs defined first).
struct BlockExtras {
  std::string code;
  std::string short_name;
  std::string before;
};

struct BlockTemplate;

// What the BBS's own parser makes of a block filled in for an area: how many
// areas it reads there and the name of the last, or the first line it reads
// as more than a line of that one block.
struct BbsReading {
  int64_t areas = 0;
  std::string name;
  size_t misread_line = 0;  // counted from 1; 0 when none is
  const char* why = nullptr;
  // For each line read, the most bytes of it the BBS reads as that one line,
  // the most of its value it keeps (0: as many as it reads) and the bytes
  // around that value.
  std::vector<size_t> line_most;
  std::vector<size_t> value_most;
  std::vector<size_t> around_value;
  // For each line read, the bytes at which the BBS ends what it reads of it
  // (a remark begins), or null.
  std::vector<const char*> value_ends;
};

struct TargetLayout {
  const char* switches;  // "Tt": the letters after "-" or "/" that select it
  const char* title;     // "Tornado"
  const char* usage;     // "  -T - convert to Tornado 1.x BBS"
  // What --help says the layout's blocks are, a line or more (null-ended),
  // after its switch: "Tornado 1.x [FileArea] blocks".
  const char* const* help;
  const char* block_key;      // "[FileArea]": the line that opens a block
  const char* name_key;       // "Area": the key the layout names areas with
  const char* remark_starts;  // ";": the bytes a remark line begins with
  // The most bytes of a name the BBS keeps; longer ones are cut to fit, on
  // the list and in the file alike.
  size_t name_max;
  // The first bytes of the keys read_line looks at: lines beginning otherwise
  // are passed over unread.
  LineStarts key_starts;
  // Reads into the index the line that word, its first word, opens, reading
  // on in it as far as it needs; the rest of the line is passed over.
  void (*read_line)(KeyScanner& scanner, std::string_view word,
                    AreaIndex& index);
  // Once the whole file is read; may be null.
  void (*finish_index)(AreaIndex& index);

  // The block appended for an area, as template lines (template.h), ending
  // with a null: what a run writes without --template.
  const char* const* built_in_block;
  // A template's first line: the block key and one of these (null-ended).
  const char* const* open_values;
  // The line a template's block ends with, or null.
  const char* end_line;
  // The one line that names the area, as the rerun reads it back.
  const char* name_line;         // "Name \"{name}\""
  const char* const* name_keys;  // the first words that name an area, folded
  // The most bytes the BBS reads of a line (0: no limit): the name line of a
  // template is kept within it.
  size_t line_max;
  // A new file gets the host's line ends (else CR LF).
  bool host_line_ends;
  // The number of the next block, counted as taken; null for a layout
  // without numbers.
  int64_t (*take_number)(AreaIndex& index);
  // The number the next block would get, not taken; null as take_number.
  int64_t (*next_number)(AreaIndex& index);
  // Reads the lines of a block (without their line ends) by the rules of the
  // BBS's own parser.
  void (*read_as_bbs)(std::span<const std::string> lines, BbsReading& reading);
  // For a check: reads the line word opens into the path of the area being
  // read when it is a line that holds its path, as read_line reads (with
  // ReadIndexPath); false when it is none. path_starts: the first bytes of
  // those lines' keys. Null for a layout whose check compares no paths, and
  // for one with read_index, which notes the paths itself (NotePresentPath).
  bool (*read_path)(KeyScanner& scanner, std::string_view word,
                    AreaIndex& index);
  LineStarts path_starts;
  // For a block named by the area's tag: sets *key to what the BBS tells
  // area names apart by, and tells why the BBS refuses the tag as the name of
  // an area, or null when it takes it. Null for a layout with no such blocks.
  const char* (*block_name)(std::string_view tag, std::string* key);
  // Why the BBS would read a value (a name, path or tag standing bare in a
  // line of a block: not in quotes that guard it) as more than text, or null
  // when it reads it as it stands.
  const char* (*misread_value)(std::string_view value);

  // For a file not read as words (an INI file): reads its index from its
  // lines, the block lines of every layout counted too (CountBlockLine);
  // a failure when the BBS could not read the file at all. Null: the key
  // scanner's loop (key_scanner.h), with read_line.
  Status (*read_index)(InputFile& file, AreaIndex& index) = nullptr;
  // Whether a line whose first word is word opens one of the layout's
  // blocks: never for a word that begins otherwise than block_key (a letter
  // in either case), and by the word alone, so that a run of lines of one
  // word is asked about once. Null: when the word is block_key, in any letter
  // case.
  bool (*opens_block)(std::string_view word) = nullptr;
  // The charset the layout's BBS takes names in, unless --charset says
  // otherwise. None: as the file's start tells, else the list's.
  std::optional<Charset> charset = std::nullopt;
  // Makes a template of a sysop's lines (or the built-in ones) by the rules
  // of the BBS's own reader. Null: the rules of template.cc.
  Status (*make_template)(const std::string& file,
                          const std::vector<std::string>& lines,
                          BlockTemplate* plate) = nullptr;
  // Works out what a block appended for the entry needs (its code, its short
  // name, a section before it), taking its code as in use. Null for a layout
  // whose blocks need none.
  void (*prepare_block)(AreaIndex& index, const BlockTemplate& plate,
                        const AreaEntry& entry, std::string_view eol,
                        BlockExtras* extras) = nullptr;
};

// Counts the line whose first word is word for every layout whose blocks it
// opens.
void CountBlockLine(std::string_view word, AreaIndex& index);

// Reads the index of the areas a file holds, as the layout reads them, to the
// file's end; the lines that open blocks of every layout counted too.
Status ReadIndexLines(InputFile& file, const TargetLayout& layout,
                      AreaIndex& index);

// Reads the rest of the line as a name the file holds, cut as the layout
// keeps it, and counts the line that named it. Areas named by their tags are
// not looked for by these names.
void ReadIndexName(KeyScanner& scanner, AreaIndex& index);

// Which of a block's path lines is the area's path, as its BBS reads them.
enum class PathLines {
  kFirstCounts,  // Tornado: the others are further folders of the area
  kLastCounts,   // Maximus: each one read puts the one before aside
};
// Reads the rest of the line as the path of the area being read, for a check.
void ReadIndexPath(KeyScanner& scanner, AreaIndex& index, PathLines lines);
// For a check: the area being read is named so (as its key, cut as the
// layout keeps it), or its block begins.
void NotePresentName(AreaIndex& index, std::string_view name);
void BeginPresentBlock(AreaIndex& index);
// For a check: the area being read has this path, the one its BBS keeps when
// its block has more.
void NotePresentPath(AreaIndex& index, std::string_view path, PathLines lines);

// Every layout, in the order the usage text names them.
std::span<const TargetLayout* const> Layouts();

// The layout a switch selects: "-" or "/" and one of its letters, the whole
// argument; null for anything else.
const TargetLayout* LayoutOfSwitch(std::string_view arg);
// Where the layout stands in Layouts().
size_t LayoutNumber(const TargetLayout& layout);

#endif  // OVX2BBS_TARGETS_LAYOUT_H_
