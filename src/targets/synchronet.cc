#include "targets/synchronet.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "targets/template.h"
#include "text/words.h"

namespace {

// What Synchronet keeps of each value (sbbsdefs.h: LEN_CODE, LEN_GSNAME,
// LEN_SSNAME, LEN_SLNAME, LEN_DIR; FIDO_AREATAG_LEN): the rest is cut
// without a word.
constexpr size_t kCodeMax = 16;
constexpr size_t kLibraryMax = 15;
constexpr size_t kShortNameMax = 25;
constexpr size_t kDescriptionMax = 60;
constexpr size_t kTagMax = 60;
constexpr size_t kPathMax = 100;
// Any other value: INI_MAX_VALUE_LEN, its NUL aside.
constexpr size_t kValueMax = 1023;
// The reader (strListReadFile) takes a line with fgets into
// INI_MAX_LINE_LEN + 1 bytes, so 2048 bytes at a time: the rest of a longer
// line is read as a line of its own.
constexpr size_t kLineMax = 2048;

// Synchronet's own FidoNet set-up (exec/init-fidonet.js) names what it makes
// "FidoNet": a library of that name keeps the file echoes beside it.
constexpr char kDefaultOpening[] = "[dir:FidoNet:{code}]";

// The sections Synchronet's loader reads from file.ini: a file holding one is
// one of its.
constexpr const char* kSectionPrefixes[] = {
    "LIB:",    "DIR:",    "DIR_DEFAULTS:", "EXTRACTOR:", "COMPRESSOR:",
    "VIEWER:", "TESTER:", "DLEVENT:",      "PROTOCOL:",  "TEXT:",
};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
         c == '\f';
}

std::string_view TrimmedStart(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimmedEnd(std::string_view s) {
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trimmed(std::string_view s) {
  return TrimmedEnd(TrimmedStart(s));
}

// Synchronet compares names with stricmp: ASCII letters only.
std::string AsciiUpper(std::string_view s) {
  std::string folded(s);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

std::string AsciiLower(std::string_view s) {
  std::string folded(s);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool StartsFolded(std::string_view s, std::string_view upper_prefix) {
  return s.size() >= upper_prefix.size() &&
         FoldsTo(s.substr(0, upper_prefix.size()), upper_prefix);
}

// A line as xpdev's INI reader takes it apart.
struct IniLine {
  enum class Kind {
    kBlank,
    kRemark,   // ";" first, after blanks
    kSection,  // "[", and "]" somewhere after it: name
    kBroken,   // "[" without "]": the keys after it are not found
    kKey,      // key and value
    kOther,    // no "=" or ":": passed over
    kEnd,      // "!eof": the reader goes no further
  };
  Kind kind = Kind::kBlank;
  std::string name;  // a "key:value" line's key unescaped
  std::string value;
  bool literal = false;  // "key:value", which keeps blanks and takes escapes
};

// A "key:value" line's key and value as c_unescape_str reads them: \x and
// two hex digits at most, \ and three decimal digits at most, \e \a \b
// \f \n \r \t \v, any other byte as itself. A NUL it makes (\0, \x00,
// a \ at the end) ends the C string.
std::string Unescaped(std::string_view s) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i++];
    if (c == '\\') {
      if (i == s.size()) break;
      c = s[i++];
      if (c == 'x') {
        unsigned v = 0;
        for (int d = 0; d < 2 && i < s.size() && hex(s[i]) >= 0; ++d) {
          v = v * 16 + static_cast<unsigned>(hex(s[i++]));
        }
        c = static_cast<char>(v);
      } else if (c >= '0' && c <= '9') {
        unsigned v = static_cast<unsigned>(c - '0');
        for (int d = 1; d < 3 && i < s.size() && s[i] >= '0' && s[i] <= '9';
             ++d) {
          v = (v * 10 + static_cast<unsigned>(s[i++] - '0')) & 0xFF;
        }
        c = static_cast<char>(v);
      } else {
        const char* kFrom = "eabfnrtv";
        const char* kTo = "\x1B\a\b\f\n\r\t\v";
        const char* at = std::strchr(kFrom, c);
        if (at != nullptr && c != '\0') c = kTo[at - kFrom];
      }
    }
    if (c == '\0') break;
    out += c;
  }
  return out;
}

// key_name, section_name, is_eof and clean_value of xpdev/ini_file.c. The
// value's room is kept from one line to the next.
void ParseIniLine(std::string_view line, IniLine& out) {
  out.kind = IniLine::Kind::kBlank;
  out.name.clear();
  out.value.clear();
  out.literal = false;
  if (!line.empty() && line[0] == '!' && FoldsTo(TrimmedEnd(line), "!EOF")) {
    out.kind = IniLine::Kind::kEnd;
    return;
  }
  std::string_view p = TrimmedStart(line);
  if (p.empty()) return;
  if (p[0] == ';') {
    out.kind = IniLine::Kind::kRemark;
    return;
  }
  if (p[0] == '[') {
    size_t close = p.rfind(']');
    if (close == std::string_view::npos) {
      out.kind = IniLine::Kind::kBroken;
      return;
    }
    out.kind = IniLine::Kind::kSection;
    out.name = Trimmed(p.substr(1, close - 1));
    return;
  }
  size_t equal = p.find('=');
  size_t colon = p.find(':');
  size_t at = equal;
  if (colon != std::string_view::npos &&
      (equal == std::string_view::npos || colon < equal)) {
    at = colon;
    out.literal = true;
  }
  if (at == std::string_view::npos) {
    out.kind = IniLine::Kind::kOther;
    return;
  }
  out.kind = IniLine::Kind::kKey;
  out.name.assign(TrimmedEnd(p.substr(0, at)));
  if (out.literal) out.name = Unescaped(out.name);
  std::string_view value = TrimmedStart(p.substr(at + 1));
  if (out.literal) {
    if (!value.empty() && value[0] == '"') {
      value.remove_prefix(1);
      value = value.substr(0, value.rfind('"'));
    }
    out.value = Unescaped(value);
  } else {
    out.value.assign(TrimmedEnd(value));
  }
  if (out.value.size() > kValueMax) out.value.resize(kValueMax);
  out.value.resize(std::min(out.value.size(), out.value.find('\xFF')));
}

IniLine ParsedIniLine(std::string_view line) {
  IniLine out;
  ParseIniLine(line, out);
  return out;
}

// What the index keeps of a Synchronet file: its libraries (by name in
// capitals, cut as the loader keeps them) with their code prefixes, and the
// internal code of every area, lower-case, as its data files are named (kept
// as hashes, as names are: a million codes take 16 bytes each).
struct SynchronetFile {
  std::map<std::string, std::string> prefixes;
  NameSet codes;
  // For each code a tag gives, the number its next collision tries first,
  // so that many tags of one code are numbered in one pass, not one each.
  std::map<std::string, int> next_numbers;
};

// Held by a pointer, since the set of codes cannot be copied.
SynchronetFile& State(AreaIndex& index) {
  if (!index.layout_state.has_value()) {
    index.layout_state = std::make_shared<SynchronetFile>();
  }
  return *std::any_cast<std::shared_ptr<SynchronetFile>&>(index.layout_state);
}

// An area as the file's lines give it, until every library is known.
struct DirSection {
  std::string library;
  std::string code;
  std::string area_tag;
  std::string name;
  std::string path;
  bool has_name = false;
  bool has_tag = false;
  bool has_path = false;
  bool dropped = false;  // no ":" after its library
  int64_t line = 0;
};

// Takes the area's code as in use and its tag as present; false when its
// library is not defined (yet).
bool TakeDir(const DirSection& dir, SynchronetFile& state, AreaIndex& index,
             std::string& scratch) {
  auto found = state.prefixes.find(AsciiUpper(dir.library));
  if (dir.dropped || dir.library.size() > kLibraryMax ||
      found == state.prefixes.end()) {
    return false;
  }
  scratch.assign(found->second).append(dir.code);
  AddNameLater(state.codes, AsciiLower(scratch));
  scratch.assign(dir.area_tag);
  if (scratch.empty()) {
    scratch.assign(dir.has_name ? dir.name : dir.code.substr(0, kShortNameMax));
    std::replace(scratch.begin(), scratch.end(), ' ', '_');
  }
  for (char& c : scratch) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  AddNameLater(index.names, scratch);
  if (index.present != nullptr) {
    BeginPresentBlock(index);
    NotePresentName(index, scratch);
    if (dir.has_path) {
      NotePresentPath(index, dir.path, PathLines::kFirstCounts);
    }
  }
  return true;
}

// Reads the next line as fgets and the INI reader's truncnl do: up to a LF
// (at most kLineMax bytes), its CR and LF dropped; the data ends at a 0x1A.
bool NextLine(InputFile& file, std::string* line, LineEnd* first_end) {
  line->clear();
  bool any = false;
  while (file.Fill()) {
    const unsigned char* start = file.window() + file.pos();
    size_t n = std::min(file.len() - file.pos(), kLineMax - line->size());
    size_t k = 0;
    while (k < n && start[k] != kLf && start[k] != kEndOfFileMark) ++k;
    line->append(reinterpret_cast<const char*>(start), k);
    if (k < n && start[k] == kLf) {
      file.set_pos(file.pos() + k + 1);
      if (*first_end == LineEnd::kUnknown) {
        *first_end = !line->empty() && line->back() == '\r' ? LineEnd::kCrLf
                                                            : LineEnd::kLf;
      }
      while (!line->empty() && (line->back() == '\r')) line->pop_back();
      return true;
    }
    file.set_pos(file.pos() + k);
    any = any || k > 0;
    if (k < n) break;  // a 0x1A
    if (line->size() == kLineMax) return true;
  }
  while (!line->empty() && line->back() == '\r') line->pop_back();
  return any;
}

Status ReadSynchronetIndex(InputFile& file, AreaIndex& index) {
  SynchronetFile& state = State(index);
  // Areas whose library no line before them defined: taken once every
  // library is known.
  std::vector<DirSection> later;
  DirSection dir;
  std::string scratch;
  enum class In { kNone, kLibrary, kDir } in = In::kNone;
  std::string* prefix = nullptr;
  bool prefix_read = false;
  std::string line;
  IniLine read;
  int64_t number = 0;
  LineEnd first_end = LineEnd::kUnknown;
  // Synchronet's reader takes a byte-order mark for bytes of the first line.
  if (file.Fill() && file.window_offset() == 0 && file.pos() == 3 &&
      std::memcmp(file.window(), "\xEF\xBB\xBF", 3) == 0) {
    file.set_pos(0);
  }
  auto end_section = [&] {
    if (in == In::kDir && !TakeDir(dir, state, index, scratch)) {
      later.push_back(dir);
    }
    in = In::kNone;
  };
  while (NextLine(file, &line, &first_end)) {
    ++number;
    // The reader's C strings end at a NUL.
    line.resize(std::min(line.size(), line.find('\0')));
    std::string_view text = TrimmedStart(line);
    CountBlockLine(text.substr(0, text.find_first_of(" \t")), index);
    ParseIniLine(line, read);
    // Blocks appended after it would never be read.
    if (read.kind == IniLine::Kind::kEnd) {
      return Status::Failure("target file has an !eof line", file.name(),
                             "line " + std::to_string(number) +
                                 ": Synchronet reads nothing after it");
    }
    // The keys after it are not found in the section.
    if (read.kind == IniLine::Kind::kBroken) end_section();
    if (read.kind == IniLine::Kind::kSection) {
      end_section();
      std::string_view name = read.name;
      if (StartsFolded(name, "LIB:")) {
        std::string library = AsciiUpper(name.substr(4).substr(0, kLibraryMax));
        // Of two sections of one library, the loader finds the first.
        if (state.prefixes.count(library) == 0) {
          prefix = &state.prefixes[library];
          prefix_read = false;
          in = In::kLibrary;
        }
      } else if (StartsFolded(name, "DIR:")) {
        dir = DirSection();
        dir.line = number;
        std::string_view rest = name.substr(4);
        size_t colon = rest.rfind(':');
        dir.dropped = colon == std::string_view::npos;
        dir.library = rest.substr(0, colon);
        if (!dir.dropped) dir.code = rest.substr(colon + 1).substr(0, kCodeMax);
        in = In::kDir;
      }
      continue;
    }
    if (read.kind != IniLine::Kind::kKey) continue;
    // The loader takes the first line of a key in a section.
    if (in == In::kLibrary && !prefix_read &&
        FoldsTo(read.name, "CODE_PREFIX")) {
      *prefix = read.value.substr(0, kCodeMax);
      prefix_read = true;
    }
    if (in != In::kDir) continue;
    if (FoldsTo(read.name, "AREA_TAG")) {
      ++index.name_lines;
      if (!dir.has_tag) dir.area_tag = read.value.substr(0, kTagMax);
      dir.has_tag = true;
    } else if (!dir.has_name && FoldsTo(read.name, "NAME")) {
      dir.name = read.value.substr(0, kShortNameMax);
      dir.has_name = true;
    } else if (!dir.has_path && FoldsTo(read.name, "PATH")) {
      dir.path = read.value.substr(0, kPathMax);
      dir.has_path = true;
    }
  }
  end_section();
  index.line_end = first_end;
  if (!file.status().ok()) return file.status();
  for (const DirSection& area : later) {
    // Synchronet drops such an area, and its loader then crashes on an area
    // after it: one appended would take the BBS down.
    if (TakeDir(area, state, index, scratch)) continue;
    return Status::Failure(
        "target file has an area Synchronet drops", file.name(),
        "line " + std::to_string(area.line) + ": [dir:" + area.library +
            (area.dropped ? "] names no library"
                          : ":" + area.code +
                                "] is of a library the file does not define"),
        "(an area after it crashes Synchronet's loader: define the library "
        "or remove the area first)");
  }
  return Status();
}

bool OpensSynchronetBlock(std::string_view word) {
  if (word.empty() || word[0] != '[') return false;
  for (const char* prefix : kSectionPrefixes) {
    if (StartsFolded(word.substr(1), prefix)) return true;
  }
  return false;
}

const char* TagKey(std::string_view tag, std::string* key) {
  *key = AsciiUpper(tag);
  if (tag.size() > kTagMax) {
    return "Synchronet keeps at most 60 bytes of an area_tag";
  }
  return nullptr;
}

void PrepareSynchronetBlock(AreaIndex& index, const BlockTemplate& plate,
                            const AreaEntry& entry, std::string_view eol,
                            BlockExtras* extras) {
  SynchronetFile& state = State(index);
  extras->before.clear();
  std::string library = AsciiUpper(plate.library);
  auto found = state.prefixes.find(library);
  if (found == state.prefixes.end()) {
    extras->before.append("[lib:").append(plate.library).append("]");
    extras->before.append(eol);
    found = state.prefixes.emplace(library, "").first;
  }
  const std::string prefix = AsciiLower(found->second);
  const std::string base = SynchronetCode(entry.tag);
  std::string code = base;
  // A code in use gets "_2", "_3" and on, the base cut to leave room; the
  // first free one is taken.
  if (AddName(state.codes, prefix + AsciiLower(code)) != NameWas::kNew) {
    int& n = state.next_numbers.try_emplace(prefix + base, 2).first->second;
    do {
      std::string suffix = "_" + std::to_string(n++);
      code = base.substr(0, kCodeMax - suffix.size()) + suffix;
    } while (AddName(state.codes, prefix + AsciiLower(code)) != NameWas::kNew);
  }
  extras->code = code;
  extras->short_name = entry.tag;
  CutName(extras->short_name, plate.short_name_max, index.charset);
}

// The most bytes of a key's value that Synchronet keeps.
size_t ValueMax(std::string_view key) {
  std::string folded = AsciiUpper(key);
  if (folded == "DESCRIPTION") return kDescriptionMax;
  if (folded == "NAME") return kShortNameMax;
  if (folded == "AREA_TAG") return kTagMax;
  if (folded == "PATH") return kPathMax;
  return kValueMax;
}

struct TemplateCheck {
  const std::string& file;

  Status Fail(size_t line, const std::string& what,
              const std::string& reason) const {
    return Status::Failure(what, file + ":" + std::to_string(line + 1), reason);
  }
  Status NotABlock(size_t line, const std::string& reason) const {
    return Fail(line, "template is not a Synchronet block", reason);
  }
};

// A library's name as a [dir:LIB:CODE] section names it and the loader finds
// it: at most 15 bytes of printable ASCII, no blank at either end, none of
// the bytes that would end or split the section's name.
bool IsLibraryName(std::string_view name) {
  if (name.empty() || name.size() > kLibraryMax) return false;
  if (name.front() == ' ' || name.back() == ' ') return false;
  for (char c : name) {
    if (c < 0x20 || c > 0x7E || std::strchr("[]:;={}", c) != nullptr) {
      return false;
    }
  }
  return true;
}

// Checks the value of one key=value line and takes from it the room each
// placeholder has.
Status CheckValue(const TemplateCheck& check, size_t i, const IniLine& read,
                  BlockTemplate* plate) {
  const std::string& value = read.value;
  size_t fixed = value.size();
  struct Room {
    const char* text;
    size_t* max;
  };
  size_t tag_room = kTagMax;
  size_t code_room = kCodeMax;
  const Room kRooms[] = {
      {"{name}", &plate->name_max}, {"{shortname}", &plate->short_name_max},
      {"{path}", &plate->path_max}, {"{filelist}", &plate->path_max},
      {"{tag}", &tag_room},         {"{code}", &code_room},
  };
  bool any = false;
  for (const Room& room : kRooms) {
    for (size_t at = value.find(room.text); at != std::string::npos;
         at = value.find(room.text, at + 1)) {
      fixed -= std::strlen(room.text);
      any = true;
    }
  }
  if (value.find("{number}") != std::string::npos) {
    return check.NotABlock(i, "a Synchronet area has no number: {number}");
  }
  if (any && read.literal) {
    return check.NotABlock(
        i,
        "a key:value line keeps blanks and reads C escapes: write "
        "key=value");
  }
  const size_t most = ValueMax(read.name);
  for (const Room& room : kRooms) {
    if (value.find(room.text) == std::string::npos) continue;
    size_t extra = std::strcmp(room.text, "{filelist}") == 0
                       ? std::strlen("\\FILES.BBS")
                       : 0;
    if (fixed + extra >= most) {
      return check.Fail(i, "template's line leaves no room for a value",
                        "Synchronet keeps " + std::to_string(most) +
                            " bytes of " + std::string(read.name));
    }
    size_t room_left = most - fixed - extra;
    if (room.max == &tag_room && room_left < kTagMax) {
      return check.NotABlock(i,
                             "Synchronet would cut the tag there: it "
                             "keeps " +
                                 std::to_string(most) + " bytes of " +
                                 std::string(read.name));
    }
    if (room.max == &code_room && room_left < kCodeMax) {
      return check.NotABlock(i, "Synchronet would cut the code there");
    }
    *room.max = std::min(*room.max, room_left);
  }
  return Status();
}

// The template filled in for a sample area, with its library defined, must
// read back as one area of the sample's tag.
Status CheckReadBack(const TemplateCheck& check, const BlockTemplate& plate,
                     size_t opening) {
  std::string block = "[lib:" + plate.library + "]\n";
  FillTemplate(plate,
               {"Sample area", "C:\\SAMPLE", "SAMPLE", 0, "SAMPLE", "SAMPLE"},
               "\n", &block);
  InputFile input;
  input.OpenBytes(block, "template");
  AreaIndex index;
  index.block_lines.assign(Layouts().size(), 0);
  Status s = ReadSynchronetIndex(input, index);
  if (!s.ok()) return check.NotABlock(opening, "its library is not read");
  if (AddName(index.names, "SAMPLE") != NameWas::kHeld ||
      index.name_lines != 1) {
    return check.Fail(opening,
                      "template's name line is not as the next run reads it",
                      "it must read area_tag={tag}");
  }
  return Status();
}

Status MakeSynchronetTemplate(const std::string& file,
                              const std::vector<std::string>& lines,
                              BlockTemplate* plate) {
  TemplateCheck check{file};
  plate->named_by_tag = true;
  plate->short_name_max = kShortNameMax;
  plate->path_max = kPathMax;
  size_t opening = lines.size();
  bool tagged = false;
  std::set<std::string> keys;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.find('\0') != std::string::npos ||
        line.find(static_cast<char>(kEndOfFileMark)) != std::string::npos) {
      return check.NotABlock(i,
                             "it holds a NUL byte or an end-of-file mark "
                             "(0x1A), which ends what Synchronet reads");
    }
    if (line.size() > kLineMax) {
      return check.NotABlock(i,
                             "Synchronet reads 2048 bytes of a line, and the "
                             "rest as a line of its own");
    }
    IniLine read = ParsedIniLine(line);
    using Kind = IniLine::Kind;
    if (read.kind == Kind::kBlank || read.kind == Kind::kRemark) {
      Status s = AddTemplatePieces(file, i, line, plate);
      if (!s.ok()) return s;
      continue;
    }
    if (opening == lines.size()) {
      opening = i;
      std::string_view name = read.name;
      const std::string_view code = ":{code}";
      if (read.kind != Kind::kSection || !StartsFolded(name, "DIR:") ||
          name.size() < 4 + code.size() ||
          name.substr(name.size() - code.size()) != code) {
        std::string_view text = TrimmedStart(line);
        AreaIndex other;
        CountBlockLine(text.substr(0, text.find_first_of(" \t")), other);
        for (size_t k = 0; k < Layouts().size(); ++k) {
          if (other.block_lines[k] == 0 || Layouts()[k] == &kSynchronetLayout) {
            continue;
          }
          return Status::Failure(
              std::string("template holds a ") + Layouts()[k]->title +
                  " block, not a Synchronet one",
              file + ":" + std::to_string(i + 1), "",
              std::string("(use -") + Layouts()[k]->switches[0] + ")");
        }
        return check.NotABlock(i,
                               "its first line must read [dir:LIBRARY:{code}]");
      }
      plate->library = name.substr(4, name.size() - 4 - code.size());
      if (!IsLibraryName(plate->library)) {
        return check.NotABlock(
            i,
            "a library's name is 1 to 15 bytes of printable ASCII, no "
            "blank at either end and none of [ ] : ; = { }");
      }
    } else if (read.kind == Kind::kSection || read.kind == Kind::kBroken) {
      return check.NotABlock(
          i, "a template is one block: a second line that begins with \"[\"");
    } else if (read.kind == Kind::kEnd) {
      return check.NotABlock(i, "Synchronet reads no further than !eof");
    } else if (read.kind == Kind::kOther) {
      return check.NotABlock(i, "Synchronet passes over a line with no \"=\"");
    } else {
      std::string key = AsciiUpper(read.name);
      if (key.find('{') != std::string::npos) {
        return check.NotABlock(i,
                               "a placeholder in a line's key: the area's "
                               "value would make the key");
      }
      if (!keys.insert(key).second) {
        return check.NotABlock(i, "a second " + std::string(read.name) +
                                      " line: Synchronet reads only the first");
      }
      if (key == "AREA_TAG") {
        if (read.value != "{tag}" || read.literal) {
          return check.Fail(i,
                            "template's name line is not as the BBS reads it",
                            "the rerun finds an area by it: it must read "
                            "area_tag={tag}");
        }
        tagged = true;
      }
      Status s = CheckValue(check, i, read, plate);
      if (!s.ok()) return s;
    }
    Status s = AddTemplatePieces(file, i, line, plate);
    if (!s.ok()) return s;
  }
  if (opening == lines.size()) {
    return check.NotABlock(0, "it must open with a [dir:LIBRARY:{code}] line");
  }
  if (!tagged) {
    return Status::Failure(
        "template has no name line", file, "",
        "(a Synchronet block names its area with area_tag={tag})");
  }
  return CheckReadBack(check, *plate, opening);
}

constexpr const char* kSynchronetBlock[] = {
    kDefaultOpening,  "description={name}", "name={shortname}",
    "area_tag={tag}", "path={path}",        nullptr,
};

constexpr const char* kSynchronetOpenValues[] = {"", nullptr};
constexpr const char* kSynchronetNameKeys[] = {"AREA_TAG", nullptr};

constexpr const char* kSynchronetHelp[] = {
    "Synchronet 3.19+ [dir:LIB:CODE] sections of ctrl/file.ini,",
    "in code page 437, library FidoNet (the template names another);",
    "touch ctrl/recycle after a run for the BBS to read them", nullptr};

}  // namespace

std::string SynchronetCode(std::string_view tag) {
  std::string code;
  for (char c : tag.substr(0, kCodeMax)) {
    auto b = static_cast<unsigned char>(c);
    bool kept = b > 0x20 && b < 0x7F &&
                std::strchr("\\/|<>*?+[]:=\";,.%", c) == nullptr;
    code += !kept                    ? '_'
            : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20)
                                     : c;
  }
  return code;
}

const TargetLayout kSynchronetLayout = {
    .switches = "Ss",
    .title = "Synchronet",
    .usage = "  -S - convert to Synchronet 3.19+ BBS (file.ini)",
    .help = kSynchronetHelp,
    .block_key = "[dir:LIB:CODE]",
    .name_key = "area_tag",
    .remark_starts = ";",
    .name_max = kDescriptionMax,
    .key_starts = MakeLineStarts(""),
    .read_line = nullptr,
    .finish_index = nullptr,
    .built_in_block = kSynchronetBlock,
    .open_values = kSynchronetOpenValues,
    .end_line = nullptr,
    .name_line = "area_tag={tag}",
    .name_keys = kSynchronetNameKeys,
    .line_max = kLineMax,
    // Synchronet's own tools write file.ini with the host's line ends.
    .host_line_ends = true,
    .take_number = nullptr,
    .next_number = nullptr,
    // Its template is checked by its own reader's rules (make_template).
    .read_as_bbs = nullptr,
    // Its index reader notes each area's path for a check.
    .read_path = nullptr,
    .path_starts = MakeLineStarts(""),
    .block_name = TagKey,
    // Synchronet takes a value whole to its line's end: no byte of a name,
    // path or tag ends it early (0xFF is never written).
    .misread_value = nullptr,
    .read_index = ReadSynchronetIndex,
    .opens_block = OpensSynchronetBlock,
    .charset = Charset::kCp437,
    .make_template = MakeSynchronetTemplate,
    .prepare_block = PrepareSynchronetBlock,
};
