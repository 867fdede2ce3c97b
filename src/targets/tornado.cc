#include "targets/tornado.h"

#include <algorithm>

namespace {

// The most bytes of a name Tornado keeps.
constexpr size_t kTornadoNameMax = 72;
// Tornado reads a line into a Pascal string of 255 bytes and drops the rest:
// a name line longer than that loses the quote that closes its name.
constexpr size_t kTornadoLineMax = 255;

// The name is all the rest of the line, so a name holding "DLPath", or a key
// standing in some value, cannot mislead. Tornado names an area with "Name";
// files that earlier runs of this program wrote say "Area", and stay as they
// are.
void ReadTornadoLine(KeyScanner& scanner, std::string_view word,
                     AreaIndex& index) {
  if (FoldsTo(word, "NAME") || FoldsTo(word, "AREA")) {
    ReadIndexName(scanner, index);
  }
}

// The download folder is the area's path: the one a block is written with.
// A block may give more than one, and the first is the area's own.
bool ReadTornadoPath(KeyScanner& scanner, std::string_view word,
                     AreaIndex& index) {
  if (!FoldsTo(word, "DLPATH")) return false;
  ReadIndexPath(scanner, index, PathLines::kFirstCounts);
  return true;
}

// Where the first byte ch stands outside double quotes; a quote left open
// runs to the line's end.
size_t OutsideQuotes(std::string_view line, char ch) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ch) return i;
    if (line[i] == '"') {
      i = line.find('"', i + 1);
      if (i == std::string_view::npos) break;
    }
  }
  return std::string_view::npos;
}

std::string_view TrimmedBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A line as Tornado's parser reads it (ParserRead in UNITS/parser.pas of its
// source): its first 255 bytes, up to a ";" outside double quotes, tabs made
// blanks, trimmed of blanks.
std::string ParsedLine(std::string_view line) {
  line = line.substr(0, std::min(line.size(), kTornadoLineMax));
  line = line.substr(0, OutsideQuotes(line, ';'));
  std::string read(line);
  std::replace(read.begin(), read.end(), '\t', ' ');
  return std::string(TrimmedBlanks(read));
}

// The values Tornado keeps in fields shorter than its lines (tFileArea in
// UNITS/INC/misc.inc of its source): a longer one is cut without a word.
struct ValueField {
  const char* key;  // folded
  size_t most;
};
constexpr ValueField kValueFields[] = {
    {"ULPATH", 80},
    {"FILELIST", 80},
    {"GROUP", 100},
};

// The most bytes Tornado keeps of the value of the line, when its key has a
// field shorter than a line; else 0. *around: the bytes of the line but its
// value's (its key, blanks, a remark).
size_t ValueMost(std::string_view line, size_t* around) {
  *around = 0;
  std::string_view text = line.substr(0, OutsideQuotes(line, ';'));
  size_t key_start = std::min(text.find_first_not_of(" \t"), text.size());
  size_t key_end = std::min(text.find_first_of(" \t", key_start), text.size());
  size_t value_start =
      std::min(text.find_first_not_of(" \t", key_end), text.size());
  size_t value_end = text.find_last_not_of(" \t") + 1;
  if (value_end <= value_start) return 0;
  std::string_view key = text.substr(key_start, key_end - key_start);
  for (const ValueField& field : kValueFields) {
    if (!FoldsTo(key, field.key)) continue;
    *around = line.size() - (value_end - value_start);
    return field.most;
  }
  return 0;
}

// What Tornado reads of a line, kept for the checks of each area's values.
void NoteTornadoLine(std::string_view line, BbsReading& reading) {
  size_t around = 0;
  reading.line_most.push_back(kTornadoLineMax);
  reading.value_most.push_back(ValueMost(line, &around));
  reading.around_value.push_back(around);
  reading.value_ends.push_back(";");
}

// Why Tornado reads a line of a block (parsed, not empty) as more than a line
// of its area, or null.
const char* MisreadTornadoLine(std::string_view line, int64_t areas) {
  if (line[0] == '#') {
    return "Tornado reads a line that begins with \"#\" as a directive "
           "(#include, #define)";
  }
  if (line[0] == '{') {
    return "Tornado reads a line that begins with \"{\" as one for the nodes "
           "it names ({from-to})";
  }
  if (line[0] == '[' && areas > 0) {
    return "Tornado opens another area at every line that begins with \"[\"";
  }
  return nullptr;
}

// A "Name" line names the area with its value in quotes, and none without.
void ReadTornadoName(std::string_view line, BbsReading& reading) {
  size_t blank = OutsideQuotes(line, ' ');
  if (!FoldsTo(line.substr(0, blank), "NAME")) return;
  std::string_view value = blank == std::string_view::npos
                               ? std::string_view()
                               : TrimmedBlanks(line.substr(blank + 1));
  bool quoted = value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
                value.back() == value[0];
  reading.name = quoted ? value.substr(1, value.size() - 2) : "";
}

// Tornado's parser reads the lines of the whole file as one stream: a line
// that begins with "[" opens the next area whatever its section's name (the
// area reader, rFileArea in UNITS/parse.pas, stops at any section), one that
// begins with "#" is a directive (#include, #define, whose text then replaces
// words in every later value), and one that begins with "{" belongs to the
// nodes its range names ({1-65535} Name "x" renames every area). Any other
// line is a key, its first word, and a value; "Name" takes a value in quotes,
// and its last line names the area. Seen with Tornado's own parser.
void ReadAsTornado(std::span<const std::string> lines, BbsReading& reading) {
  bool keyed = false;  // a key was read since the area opened
  for (size_t i = 0; i < lines.size(); ++i) {
    NoteTornadoLine(lines[i], reading);
    const std::string parsed = ParsedLine(lines[i]);
    std::string_view line = parsed;
    if (line.empty()) continue;
    if (const char* why = MisreadTornadoLine(line, reading.areas)) {
      reading.misread_line = i + 1;
      reading.why = why;
      return;
    }
    // Keys before the first section make an area of their own.
    if (reading.areas == 0) ++reading.areas;
    if (line[0] == '[') continue;
    // The parser reads the first line of an area, found where the last one
    // ends, a second time; at the end of the file it is lost, so the last
    // area of a file would lose it.
    if (i + 1 == lines.size() && !keyed) {
      reading.misread_line = i + 1;
      reading.why =
          "Tornado drops the first line of an area when no line follows it "
          "at the end of the file (a remark line after it will do)";
      return;
    }
    keyed = true;
    ReadTornadoName(line, reading);
  }
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Tornado's parser puts the environment's values into a value it reads bare:
// "%name%", letters between two "%" (ReplaceEnv in ParserGetParam, in
// UNITS/parser.pas of its source). A path "C:\%TEMP%\" would be another
// folder to it than the one written.
const char* MisreadTornadoValue(std::string_view value) {
  for (size_t at = value.find('%'); at != std::string_view::npos;) {
    size_t end = at + 1;
    while (end < value.size() && IsAsciiLetter(value[end])) ++end;
    if (end > at + 1 && end < value.size() && value[end] == '%') {
      return "its name, path or tag holds letters between two \"%\", "
             "which Tornado reads as an environment variable and puts its "
             "value there";
    }
    at = value.find('%', end);
  }
  return nullptr;
}

constexpr const char* kTornadoBlock[] = {
    "[FileArea]",
    "Name           \"{name}\"",
    "DLPath         {path}",
    "FileList       {filelist}",
    "ULPath         {path}",
    "Scan_NewFiles  Yes",
    "DL_Security    0",
    "UL_Security    0",
    "List_Security  0",
    "Show_Security  0",
    "Group          ALL",
    ";",
    nullptr,
};

constexpr const char* kTornadoOpenValues[] = {"", nullptr};
constexpr const char* kTornadoNameKeys[] = {"NAME", "AREA", nullptr};

constexpr const char* kTornadoHelp[] = {"Tornado 1.x [FileArea] blocks",
                                        nullptr};

}  // namespace

const TargetLayout kTornadoLayout = {
    .switches = "Tt",
    .title = "Tornado",
    .usage = "  -T - convert to Tornado 1.x BBS",
    .help = kTornadoHelp,
    .block_key = "[FileArea]",
    .name_key = "Area",
    .remark_starts = ";",
    .name_max = kTornadoNameMax,
    .key_starts = MakeLineStarts("NA"),
    .read_line = ReadTornadoLine,
    .finish_index = nullptr,
    .built_in_block = kTornadoBlock,
    .open_values = kTornadoOpenValues,
    .end_line = nullptr,
    .name_line = "Name \"{name}\"",
    .name_keys = kTornadoNameKeys,
    .line_max = kTornadoLineMax,
    .host_line_ends = false,
    .take_number = nullptr,
    .next_number = nullptr,
    .read_as_bbs = ReadAsTornado,
    .read_path = ReadTornadoPath,
    .path_starts = MakeLineStarts("D"),
    .block_name = nullptr,
    .misread_value = MisreadTornadoValue,
};
