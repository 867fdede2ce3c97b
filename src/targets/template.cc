#include "targets/template.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>
#include <cstring>
#include <utility>

#include "targets/block.h"
#include "targets/names.h"
#include "text/input_file.h"
#include "text/words.h"

namespace {

// A template longer than this is no block.
constexpr size_t kMostTemplateBytes = 64 * 1024;

struct Placeholder {
  const char* text;
  BlockTemplate::Part part;
};

constexpr Placeholder kPlaceholders[] = {
    {"{name}", BlockTemplate::Part::kName},
    {"{path}", BlockTemplate::Part::kPath},
    {"{filelist}", BlockTemplate::Part::kFileList},
    {"{tag}", BlockTemplate::Part::kTag},
    {"{number}", BlockTemplate::Part::kNumber},
    {"{code}", BlockTemplate::Part::kCode},
    {"{shortname}", BlockTemplate::Part::kShortName},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The first word of a line, and the rest after the blanks that follow it.
std::string_view FirstWord(std::string_view line, std::string_view* rest) {
  line = Trimmed(line);
  size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  *rest = Trimmed(line.substr(end));
  return line.substr(0, end);
}

bool IsRemark(std::string_view line, const TargetLayout& layout) {
  line = Trimmed(line);
  return !line.empty() && std::strchr(layout.remark_starts, line[0]) != nullptr;
}

// Splits the template's text into lines at CR LF, LF or a lone CR; a missing
// last line end and blank lines at the end change nothing.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  while (!lines.empty() && Trimmed(lines.back()).empty()) lines.pop_back();
  return lines;
}

struct Checker {
  const std::string& file;
  const TargetLayout& layout;

  Status Fail(size_t line, const std::string& what, const std::string& reason,
              const std::string& hint = "") const {
    return Status::Failure(what, file + ":" + std::to_string(line + 1), reason,
                           hint);
  }
  std::string Kind() const {
    return std::string("template is not a ") + layout.title + " block";
  }
};

// Adds the pieces of one line; an unknown placeholder (a "{" word of letters
// "}" that names none) is refused.
Status AddPieces(const Checker& check, size_t number, const std::string& line,
                 BlockTemplate* plate) {
  std::string text;
  for (size_t i = 0; i < line.size();) {
    const Placeholder* found = nullptr;
    for (const Placeholder& p : kPlaceholders) {
      if (line.compare(i, std::strlen(p.text), p.text) == 0) found = &p;
    }
    if (found != nullptr) {
      if (!text.empty())
        plate->pieces.push_back({BlockTemplate::Part::kText, text});
      text.clear();
      plate->pieces.push_back({found->part, ""});
      plate->numbered =
          plate->numbered || found->part == BlockTemplate::Part::kNumber;
      i += std::strlen(found->text);
      continue;
    }
    if (line[i] == '{') {
      size_t end = i + 1;
      while (end < line.size() &&
             std::isalpha(static_cast<unsigned char>(line[end])))
        ++end;
      if (end > i + 1 && end < line.size() && line[end] == '}') {
        return check.Fail(
            number, "template has an unknown placeholder",
            line.substr(i, end + 1 - i),
            "(known: {name} {path} {filelist} {tag} {number} {code} "
            "{shortname})");
      }
    }
    text += line[i++];
  }
  if (!text.empty())
    plate->pieces.push_back({BlockTemplate::Part::kText, text});
  plate->pieces.push_back({BlockTemplate::Part::kLineEnd, ""});
  return Status();
}

// The name line as the layout writes it: its key, blanks, and the name as the
// rerun reads it back ("{name}", in quotes for Tornado). What stands before
// the name takes from the room the BBS reads of a line.
Status CheckNameLine(const Checker& check, size_t number,
                     const std::string& line, BlockTemplate* plate) {
  std::string_view form_rest;
  std::string_view form_key = FirstWord(check.layout.name_line, &form_rest);
  std::string_view rest;
  std::string_view key = FirstWord(line, &rest);
  if (!FoldsTo(key, UpperCase(form_key)) || rest != form_rest) {
    return check.Fail(number, "template's name line is not as the BBS reads it",
                      std::string("it must read ") + check.layout.name_line);
  }
  size_t before = line.find("{name}");
  size_t after = line.size() - before - std::strlen("{name}");
  plate->name_max = check.layout.name_max;
  if (check.layout.line_max > 0) {
    if (before + after >= check.layout.line_max) {
      return check.Fail(
          number, "template's name line leaves no room for a name",
          "the BBS reads " + std::to_string(check.layout.line_max) +
              " bytes of a line");
    }
    plate->name_max =
        std::min(plate->name_max, check.layout.line_max - before - after);
  }
  return Status();
}

Status CheckOpening(const Checker& check, size_t number,
                    const std::string& line, BlockTemplate* plate) {
  std::string_view rest;
  std::string_view key = FirstWord(line, &rest);
  const TargetLayout& layout = check.layout;
  if (!FoldsTo(key, UpperCase(layout.block_key))) {
    for (const TargetLayout* other : Layouts()) {
      if (other != &layout && FoldsTo(key, UpperCase(other->block_key))) {
        return Status::Failure(
            std::string("template holds a ") + other->title + " block, not a " +
                layout.title + " one",
            check.file + ":" + std::to_string(number + 1), "",
            std::string("(use -") + other->switches[0] + ")");
      }
    }
    return check.Fail(
        number, check.Kind(),
        std::string("it must open with a ") + layout.block_key + " line");
  }
  for (const char* const* value = layout.open_values; *value != nullptr;
       ++value) {
    if (rest == *value) {
      plate->named_by_tag = rest == "{tag}" && layout.block_name != nullptr;
      return Status();
    }
  }
  std::string allowed;
  for (const char* const* value = layout.open_values; *value != nullptr;
       ++value) {
    allowed += std::string(allowed.empty() ? "" : " or ") + layout.block_key +
               (**value ? " " : "") + *value;
  }
  return check.Fail(number, check.Kind(),
                    "its first line must read " + allowed);
}

// Bytes that no line of a block may hold, whatever the BBS: a NUL, which
// ends a line for a reader in C and makes a key unknown to one in Pascal, and
// a 0x1A, where the BBS, and the next run, stop reading the file.
Status CheckBytes(const Checker& check, const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find('\0') != std::string::npos) {
      return check.Fail(i, check.Kind(),
                        "it holds a NUL byte (0x00), which the BBS does not "
                        "read as text");
    }
    if (lines[i].find(static_cast<char>(kEndOfFileMark)) != std::string::npos) {
      return check.Fail(i, check.Kind(),
                        "it holds an end-of-file mark (0x1A): the BBS and the "
                        "next run read no further");
    }
  }
  return Status();
}

// True when a placeholder stands in the line's first word: the area's value
// would then make the key, or a line the BBS reads as structure.
bool PlaceholderInKey(std::string_view line) {
  std::string_view rest;
  std::string_view key = FirstWord(line, &rest);
  for (const Placeholder& p : kPlaceholders) {
    if (key.find(p.text) != std::string_view::npos) return true;
  }
  return false;
}

// Notes the values the line holds bare, where the BBS reads them as a key's
// value; a name line whose name stands in quotes (Tornado's) guards it.
void NoteBareValues(std::string_view line, bool name_line,
                    const TargetLayout& layout, BlockTemplate* plate) {
  bool quoted = std::strstr(layout.name_line, "\"{name}\"") != nullptr;
  auto holds = [&](const char* placeholder) {
    return line.find(placeholder) != std::string_view::npos;
  };
  plate->bare_name =
      plate->bare_name || (holds("{name}") && !(name_line && quoted));
  plate->bare_path = plate->bare_path || holds("{path}") || holds("{filelist}");
  plate->bare_tag = plate->bare_tag || holds("{tag}");
}

// What a sample area fills in: a name and path that every layout writes as
// they are.
constexpr const char* kSampleName = "Sample area";
constexpr const char* kSamplePath = "C:\\SAMPLE";
constexpr const char* kSampleTag = "SAMPLE";

AreaIndex IndexOf(std::string_view bytes, const TargetLayout& layout,
                  const BlockTemplate& plate, Status* status) {
  InputFile input;
  input.OpenBytes(bytes, "template");
  AreaIndex index;
  index.name_max = plate.name_max;
  index.named_by_tag = plate.named_by_tag;
  *status = ReadIndexLines(input, layout, index);
  return index;
}

// The template filled in for a sample area must read back as exactly one
// area of the sample's name: as the BBS's own parser reads it, and as the
// next run's index does, which finds the area by that name.
Status CheckReading(const Checker& check, const BlockTemplate& plate,
                    size_t opening, size_t name_line, BbsReading* reading) {
  const TargetLayout& layout = check.layout;
  std::string name = kSampleName;
  CutName(name, plate.name_max, Charset::kCp866);
  std::string block;
  FillTemplate(plate, {name, kSamplePath, kSampleTag, 1}, "\n", &block);
  const std::vector<std::string> lines = SplitLines(block);
  BbsReading& bbs = *reading;
  layout.read_as_bbs(lines, bbs);
  if (bbs.misread_line != 0) {
    return check.Fail(bbs.misread_line - 1, check.Kind(), bbs.why);
  }
  if (bbs.areas != 1) {
    return check.Fail(opening, check.Kind(),
                      std::string(layout.title) + " reads it as " +
                          std::to_string(bbs.areas) + " areas");
  }
  if (bbs.name != name) {
    return check.Fail(name_line,
                      "template's name line is not as the BBS reads it",
                      std::string(layout.title) + " reads the name \"" + name +
                          "\" as \"" + bbs.name + "\"");
  }
  Status s;
  AreaIndex index = IndexOf(block, layout, plate, &s);
  if (!s.ok()) return s;
  std::string key = name;
  if (plate.named_by_tag) layout.block_name(kSampleTag, &key);
  size_t own = LayoutNumber(layout);
  if (index.block_lines[own] == 1 && index.name_lines == 1 &&
      AddName(index.names, key) == NameWas::kHeld) {
    return Status();
  }
  // The line the next run misreads: one that makes a block or names an area
  // read alone, other than the opening line and the name line.
  for (size_t i = 0; i < lines.size(); ++i) {
    AreaIndex alone = IndexOf(lines[i], layout, plate, &s);
    if (i != opening && alone.block_lines[own] > 0) {
      return check.Fail(i, check.Kind(),
                        std::string("the next run reads a second ") +
                            layout.block_key + " line there");
    }
    if (i != name_line && alone.name_lines > 0) {
      return check.Fail(i, "template has a second name line",
                        "the next run reads one there");
    }
  }
  return check.Fail(name_line,
                    "template's name line is not as the next run reads it",
                    std::string("it must read ") + layout.name_line);
}

// The words of a line joined by single blanks.
std::string Shown(std::string_view line) {
  std::string shown;
  for (std::string_view rest = line, word; !rest.empty();) {
    word = FirstWord(rest, &rest);
    if (!shown.empty()) shown += ' ';
    shown.append(word);
  }
  return shown;
}

// The most digits of an area number.
constexpr size_t kNumberDigitsMax = 19;

// The file list of a path: the path, a separator when it lacks one, and
// this.
constexpr std::string_view kFileListName = "FILES.BBS";

bool LacksSeparator(std::string_view path) {
  return !path.empty() && path.back() != '\\' && path.back() != '/';
}

size_t FileListBytes(std::string_view path) {
  return path.size() + (LacksSeparator(path) ? 1 : 0) + kFileListName.size();
}

// The widest a value of each placeholder can be: a name cut to name_max,
// paths and tags at the most the list keeps, numbers at their widest.
size_t WidestBytes(const BlockTemplate::Held& held, size_t name_max) {
  return held.names * name_max + (held.paths + held.tags) * kShortMax +
         held.file_lists * (kShortMax + 1 + kFileListName.size()) +
         held.numbers * kNumberDigitsMax;
}

size_t NumberBytes(int64_t number) {
  char digits[24];
  return static_cast<size_t>(
      std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
}

// number_bytes: the bytes of values.number, told once for all the lines of a
// block.
size_t BytesOf(const BlockTemplate::Held& held, const TemplateValues& values,
               size_t number_bytes) {
  return held.names * values.name.size() + held.paths * values.path.size() +
         held.file_lists * FileListBytes(values.path) +
         held.tags * values.tag.size() + held.numbers * number_bytes;
}

void Count(BlockTemplate::Part part, BlockTemplate::Held& held) {
  switch (part) {
    case BlockTemplate::Part::kName:
      ++held.names;
      break;
    case BlockTemplate::Part::kPath:
      ++held.paths;
      break;
    case BlockTemplate::Part::kFileList:
      ++held.file_lists;
      break;
    case BlockTemplate::Part::kTag:
      ++held.tags;
      break;
    case BlockTemplate::Part::kNumber:
      ++held.numbers;
      break;
    // Only a layout with a reader of its own (make_template) takes these,
    // and its lines are not measured here.
    case BlockTemplate::Part::kCode:
    case BlockTemplate::Part::kShortName:
    case BlockTemplate::Part::kText:
    case BlockTemplate::Part::kLineEnd:
      break;
  }
}

// Keeps a line that some area's values could make the BBS misread, as its
// reading of the sample area tells its limits.
void KeepLineMeasured(BlockTemplate::Line& line, size_t index, const char* ends,
                      const std::vector<std::string>& lines,
                      const BbsReading& reading, const TargetLayout& layout,
                      const TemplateValues& sample, BlockTemplate* plate) {
  auto told = [&](const std::vector<size_t>& of, size_t otherwise) {
    return index < of.size() ? of[index] : otherwise;
  };
  line.most = told(reading.line_most, layout.line_max);
  line.value_most = told(reading.value_most, 0);
  // The sample's values after the value took from what stood around it.
  if (line.value_most > 0) {
    line.around_value =
        told(reading.around_value, 0) -
        BytesOf(line.after_value, sample, NumberBytes(sample.number));
  }
  const BlockTemplate::Held& held = line.held;
  line.value_ends =
      held.paths + held.file_lists + held.tags > 0 ? ends : nullptr;
  size_t widest = line.fixed + WidestBytes(held, plate->name_max);
  bool holds_values = widest > line.fixed;
  // A line of the template's own text alone reads as the sample's did.
  if ((line.most > 0 && holds_values && widest > line.most) ||
      (line.value_most > 0 && holds_values) || line.value_ends != nullptr) {
    line.shown = Shown(lines[index]);
    plate->measures_number = plate->measures_number || held.numbers > 0;
    plate->measured.push_back(std::move(line));
  }
}

// Keeps the lines that some area's values could make the BBS misread, as
// its reading of the sample area tells their limits: a line longer than it
// reads, a value longer than it keeps, a path or tag in a line that it cuts
// at a byte they may hold.
void Measure(const std::vector<std::string>& lines, const BbsReading& reading,
             const TargetLayout& layout, BlockTemplate* plate) {
  std::string name = kSampleName;
  CutName(name, plate->name_max, Charset::kCp866);
  const TemplateValues sample = {name, kSamplePath, kSampleTag, 1};
  BlockTemplate::Line line;
  size_t index = 0;  // of the line
  bool in_remark = false;
  for (const BlockTemplate::Piece& piece : plate->pieces) {
    const char* ends =
        index < reading.value_ends.size() ? reading.value_ends[index] : nullptr;
    if (piece.part == BlockTemplate::Part::kText) {
      line.fixed += piece.text.size();
      // Past a byte that ends the value, the rest is a remark.
      in_remark =
          in_remark || (ends != nullptr &&
                        piece.text.find_first_of(ends) != std::string::npos);
    } else if (piece.part != BlockTemplate::Part::kLineEnd) {
      Count(piece.part, line.held);
      if (in_remark) Count(piece.part, line.after_value);
    } else {
      in_remark = false;
      KeepLineMeasured(line, index, ends, lines, reading, layout, sample,
                       plate);
      line = BlockTemplate::Line();
      ++index;
    }
  }
}

// Where the block's first line stands (lines.size() when none does): blank
// lines and remarks may stand before it, and are kept as they are.
size_t OpeningLine(const std::vector<std::string>& lines,
                   const TargetLayout& layout) {
  size_t opening = 0;
  while (opening < lines.size() && (Trimmed(lines[opening]).empty() ||
                                    IsRemark(lines[opening], layout))) {
    ++opening;
  }
  return opening;
}

bool NamesArea(std::string_view key, const TargetLayout& layout) {
  for (const char* const* k = layout.name_keys; *k != nullptr; ++k) {
    if (FoldsTo(key, *k)) return true;
  }
  return false;
}

// What the lines of a template tell as they are checked one by one.
struct LinesSeen {
  size_t name_lines = 0;
  size_t name_line = 0;
  size_t last_text = 0;  // the last line that is neither blank nor a remark
};

// A code and a short name are made only by a layout that works them out.
Status CheckExtras(const Checker& check, size_t i, const BlockTemplate& plate) {
  for (const BlockTemplate::Piece& piece : plate.pieces) {
    bool extra = piece.part == BlockTemplate::Part::kCode ||
                 piece.part == BlockTemplate::Part::kShortName;
    if (extra && check.layout.prepare_block == nullptr) {
      return check.Fail(
          i, "template has a placeholder the layout has no value for",
          "{code} and {shortname} are Synchronet's");
    }
  }
  return Status();
}

Status CheckLine(const Checker& check, size_t i, const std::string& line,
                 size_t opening, LinesSeen& seen, BlockTemplate* plate) {
  const TargetLayout& layout = check.layout;
  std::string_view rest;
  std::string_view key = FirstWord(line, &rest);
  bool remark = IsRemark(line, layout);
  if (!Trimmed(line).empty() && !remark) seen.last_text = i;
  if (i > opening && FoldsTo(key, UpperCase(layout.block_key))) {
    return check.Fail(i, check.Kind(),
                      std::string("a template is one block: a second ") +
                          layout.block_key + " line");
  }
  if (!remark && PlaceholderInKey(line)) {
    return check.Fail(i, check.Kind(),
                      "a placeholder in a line's first word: the area's "
                      "value would make the line's key");
  }
  const bool names = !remark && NamesArea(key, layout);
  if (names) {
    if (++seen.name_lines > 1) {
      return check.Fail(i, "template has a second name line",
                        "the rerun finds an area by its one name line");
    }
    seen.name_line = i;
    Status s = CheckNameLine(check, i, line, plate);
    if (!s.ok()) return s;
  }
  Status s = AddPieces(check, i, line, plate);
  if (s.ok()) s = CheckExtras(check, i, *plate);
  if (s.ok() && i != opening && !remark) {
    NoteBareValues(line, names, layout, plate);
  }
  return s;
}

// The block's last line that is neither blank nor a remark is the layout's
// end line, where it has one.
Status CheckEndLine(const Checker& check, const std::string& last,
                    size_t last_text) {
  const char* end_line = check.layout.end_line;
  if (end_line == nullptr) return Status();
  std::string_view rest;
  std::string_view key = FirstWord(last, &rest);
  std::string_view end_rest;
  std::string_view end_key = FirstWord(end_line, &end_rest);
  if (FoldsTo(key, UpperCase(end_key)) && FoldsTo(rest, UpperCase(end_rest))) {
    return Status();
  }
  return check.Fail(last_text, check.Kind(),
                    std::string("it must end with an ") + end_line + " line");
}

Status Parse(const std::string& file, const std::vector<std::string>& lines,
             const TargetLayout& layout, BlockTemplate* plate) {
  Checker check{file, layout};
  if (lines.empty()) return Status::Failure("template is empty", file);
  if (layout.make_template != nullptr) {
    return layout.make_template(file, lines, plate);
  }
  Status s = CheckBytes(check, lines);
  if (!s.ok()) return s;
  const size_t opening = OpeningLine(lines, layout);
  const size_t first = opening < lines.size() ? opening : 0;
  s = CheckOpening(check, first, lines[first], plate);
  if (!s.ok()) return s;
  LinesSeen seen;
  for (size_t i = 0; i < lines.size() && s.ok(); ++i) {
    s = CheckLine(check, i, lines[i], opening, seen, plate);
  }
  if (!s.ok()) return s;
  if (seen.name_lines == 0) {
    return Status::Failure("template has no name line", file, "",
                           std::string("(a ") + layout.title +
                               " block names its area with " +
                               layout.name_line + ")");
  }
  s = CheckEndLine(check, lines[seen.last_text], seen.last_text);
  if (!s.ok()) return s;
  BbsReading reading;
  s = CheckReading(check, *plate, opening, seen.name_line, &reading);
  if (s.ok()) Measure(lines, reading, layout, plate);
  return s;
}

}  // namespace

BlockTemplate BuiltInTemplate(const TargetLayout& layout) {
  std::vector<std::string> lines;
  for (const char* const* line = layout.built_in_block; *line != nullptr;
       ++line) {
    lines.push_back(*line);
  }
  BlockTemplate plate;
  plate.name_max = layout.name_max;
  // The layout's own block always parses: --print-template prints each, and
  // the tests read what it prints back as a template.
  Status parsed = Parse("built-in", lines, layout, &plate);
  assert(parsed.ok());
  static_cast<void>(parsed);
  return plate;
}

std::string BuiltInTemplateText(const TargetLayout& layout) {
  std::string text;
  for (const char* const* line = layout.built_in_block; *line != nullptr;
       ++line) {
    text += std::string(*line) + "\r\n";
  }
  return text;
}

Status ReadTemplateFile(const std::string& name, std::string* text) {
  return ReadFileStart(name, "template", kMostTemplateBytes, text);
}

Status MakeTemplate(const std::string& name, const std::string& text,
                    const TargetLayout& layout, BlockTemplate* out) {
  if (text.size() > kMostTemplateBytes) {
    return Status::Failure(
        "template is too long", name,
        "more than " + std::to_string(kMostTemplateBytes) + " bytes");
  }
  *out = BlockTemplate();
  out->name_max = layout.name_max;
  return Parse(name, SplitLines(text), layout, out);
}

std::vector<std::string> TemplateLines(const std::string& text) {
  return SplitLines(text);
}

Status AddTemplatePieces(const std::string& name, size_t number,
                         const std::string& line, BlockTemplate* plate) {
  return AddPieces(Checker{name, *Layouts()[0]}, number, line, plate);
}

BlockTemplate WithLineEnds(const BlockTemplate& plate, std::string_view eol) {
  BlockTemplate joined = plate;
  joined.pieces.clear();
  for (const BlockTemplate::Piece& piece : plate.pieces) {
    bool text = piece.part == BlockTemplate::Part::kText ||
                piece.part == BlockTemplate::Part::kLineEnd;
    std::string_view bytes =
        piece.part == BlockTemplate::Part::kText ? piece.text : eol;
    if (text && !joined.pieces.empty() &&
        joined.pieces.back().part == BlockTemplate::Part::kText) {
      joined.pieces.back().text.append(bytes);
    } else if (text) {
      joined.pieces.push_back({BlockTemplate::Part::kText, std::string(bytes)});
    } else {
      joined.pieces.push_back(piece);
    }
  }
  return joined;
}

namespace {

// Where an area's path and tag first hold a byte at which the BBS ends what
// it reads of a line: looked for once for each set of such bytes, as the
// lines of a layout mostly share one.
class ValueEnds {
 public:
  explicit ValueEnds(const TemplateValues& values) : values_(values) {}
  size_t InPath(const char* ends) {
    Look(ends);
    return path_end_;
  }
  size_t InTag(const char* ends) {
    Look(ends);
    return tag_end_;
  }

 private:
  static size_t FirstOf(std::string_view value, const char* ends) {
    if (ends[0] == '\0' || ends[1] != '\0') return value.find_first_of(ends);
    const void* at = std::memchr(value.data(), ends[0], value.size());
    return at == nullptr ? std::string_view::npos
                         : static_cast<size_t>(static_cast<const char*>(at) -
                                               value.data());
  }
  void Look(const char* ends) {
    if (ends == ends_) return;
    ends_ = ends;
    path_end_ = FirstOf(values_.path, ends);
    tag_end_ = FirstOf(values_.tag, ends);
  }
  const TemplateValues& values_;
  const char* ends_ = nullptr;
  size_t path_end_ = std::string_view::npos;
  size_t tag_end_ = std::string_view::npos;
};

// Why the BBS would read the line cut short: its path or tag holds a byte
// where it ends what it reads of the line. Empty when it would not.
std::string CutShort(const BlockTemplate::Line& line,
                     const TemplateValues& values, ValueEnds& ends,
                     const TargetLayout& layout) {
  if (line.value_ends == nullptr) return std::string();
  const BlockTemplate::Held& held = line.held;
  const char* what = "path";
  size_t end = held.paths + held.file_lists > 0 ? ends.InPath(line.value_ends)
                                                : std::string_view::npos;
  char found = end == std::string_view::npos ? '\0' : values.path[end];
  if (found == '\0' && held.tags > 0) {
    what = "tag";
    end = ends.InTag(line.value_ends);
    if (end != std::string_view::npos) found = values.tag[end];
  }
  if (end == std::string_view::npos) return std::string();
  return std::string("its ") + what + " holds a \"" + found + "\", where " +
         layout.title + " ends what it reads of the line \"" + line.shown +
         "\"";
}

// The values that make a line, or its value, too long: "its name and path".
std::string TooLongBy(const BlockTemplate::Held& held,
                      const BlockTemplate::Held& after) {
  std::vector<const char*> parts;
  if (held.names > after.names) parts.push_back("name");
  if (held.paths + held.file_lists > after.paths + after.file_lists) {
    parts.push_back("path");
  }
  if (held.tags > after.tags) parts.push_back("tag");
  if (held.numbers > after.numbers) parts.push_back("number");
  std::string what = "its";
  for (size_t i = 0; i < parts.size(); ++i) {
    what += i == 0 ? " " : i + 1 == parts.size() ? " and " : ", ";
    what += parts[i];
  }
  return what;
}

}  // namespace

std::string MisreadLine(const BlockTemplate& plate,
                        const TemplateValues& values,
                        const TargetLayout& layout) {
  const size_t number_bytes =
      plate.measures_number ? NumberBytes(values.number) : 0;
  ValueEnds ends(values);
  for (const BlockTemplate::Line& line : plate.measured) {
    std::string why = CutShort(line, values, ends, layout);
    if (!why.empty()) return why;
    size_t bytes = line.fixed + BytesOf(line.held, values, number_bytes);
    bool long_line = line.most > 0 && bytes > line.most;
    size_t value = line.value_most > 0
                       ? bytes - line.around_value -
                             BytesOf(line.after_value, values, number_bytes)
                       : 0;
    if (!long_line && value <= line.value_most) continue;
    // Named: what stands in the line, or in its value alone.
    if (!long_line) {
      return TooLongBy(line.held, line.after_value) +
             " would make the value of the line \"" + line.shown +
             "\" of its block " + std::to_string(value) + " bytes long, and " +
             layout.title + " keeps " + std::to_string(line.value_most) +
             " bytes of it";
    }
    return TooLongBy(line.held, BlockTemplate::Held()) +
           " would make the line \"" + line.shown + "\" of its block " +
           std::to_string(bytes) + " bytes long, and " + layout.title +
           " reads " + std::to_string(line.most) + " bytes of it";
  }
  return std::string();
}

void FillTemplate(const BlockTemplate& plate, const TemplateValues& values,
                  std::string_view eol, std::string* block) {
  for (const BlockTemplate::Piece& piece : plate.pieces) {
    switch (piece.part) {
      case BlockTemplate::Part::kText:
        block->append(piece.text);
        break;
      case BlockTemplate::Part::kName:
        block->append(values.name);
        break;
      case BlockTemplate::Part::kPath:
        block->append(values.path);
        break;
      case BlockTemplate::Part::kFileList: {
        // The list always lies inside the directory, whatever the path ends
        // with; written whole, so a long path keeps its file-list name.
        std::string_view path = values.path;
        block->append(path);
        if (LacksSeparator(path)) block->append(IsUnixPath(path) ? "/" : "\\");
        block->append(kFileListName);
        break;
      }
      case BlockTemplate::Part::kTag:
        block->append(values.tag);
        break;
      case BlockTemplate::Part::kNumber: {
        char digits[24];
        char* end =
            std::to_chars(digits, digits + sizeof digits, values.number).ptr;
        block->append(digits, end);
        break;
      }
      case BlockTemplate::Part::kLineEnd:
        block->append(eol);
        break;
      case BlockTemplate::Part::kCode:
        block->append(values.code);
        break;
      case BlockTemplate::Part::kShortName:
        block->append(values.short_name);
        break;
    }
  }
}
