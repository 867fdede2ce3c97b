#include "targets/synchronet.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "targets/ini_lines.h"
#include "targets/template.h"
#include "text/byte_runs.h"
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

// Synchronet's own FidoNet set-up (exec/init-fidonet.js) names what it makes
// "FidoNet": a library of that name keeps the file echoes beside it.
constexpr char kDefaultOpening[] = "[dir:FidoNet:{code}]";

// The sections Synchronet's loader reads from file.ini: a file holding one is
// one of its.
constexpr const char* kSectionPrefixes[] = {
    "LIB:",    "DIR:",    "DIR_DEFAULTS:", "EXTRACTOR:", "COMPRESSOR:",
    "VIEWER:", "TESTER:", "DLEVENT:",      "PROTOCOL:",  "TEXT:",
};

// isspace in the C locale: a blank, or a tab, LF, VT, FF or CR (9 to 13).
bool IsSpace(char c) {
  return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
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
using FoldTable = std::array<char, 256>;

constexpr FoldTable MakeFoldTable(char from, char to) {
  FoldTable table{};
  for (int c = 0; c < 256; ++c) {
    const char b = static_cast<char>(c);
    table[c] =
        b >= from && b < from + 26 ? static_cast<char>(b - from + to) : b;
  }
  return table;
}

constexpr FoldTable kAsciiUpper = MakeFoldTable('a', 'A');
constexpr FoldTable kAsciiLower = MakeFoldTable('A', 'a');

// Each byte of s as the table has it. Its bytes are taken through a
// pointer of its own: a byte written may be the string's own size to the
// compiler, which would then read that again for every byte.
void Fold(std::string& s, const FoldTable& table) {
  char* p = s.data();
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) p[i] = table[static_cast<unsigned char>(p[i])];
}

// The ASCII letters of s from first ('a' or 'A') to the other case, eight
// bytes at a time (a letter's cases differ in the bit 0x20 alone), the last
// few by the table. The marks are made byte by byte, in any byte order.
void FoldLetters(std::string& s, unsigned char first, const FoldTable& table) {
  char* p = s.data();
  size_t i = 0;
  for (; s.size() - i >= 8; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    w ^= (MarkAtLeast(w, first) & ~MarkAtLeast(w, first + 26u)) >> 2;
    std::memcpy(p + i, &w, 8);
  }
  for (; i < s.size(); ++i) p[i] = table[static_cast<unsigned char>(p[i])];
}

void ToAsciiUpper(std::string& s) { FoldLetters(s, 'a', kAsciiUpper); }

void ToAsciiLower(std::string& s) { FoldLetters(s, 'A', kAsciiLower); }

std::string AsciiUpper(std::string_view s) {
  std::string folded(s);
  ToAsciiUpper(folded);
  return folded;
}

std::string AsciiLower(std::string_view s) {
  std::string folded(s);
  ToAsciiLower(folded);
  return folded;
}

// Copies a value into the room the string has: cheaper than assign, which
// makes room for any replacement.
void Keep(std::string& to, std::string_view from) {
  to.clear();
  to.append(from);
}

bool StartsFolded(std::string_view s, std::string_view upper_prefix) {
  return s.size() >= upper_prefix.size() &&
         FoldsTo(s.substr(0, upper_prefix.size()), upper_prefix);
}

// A line's first word as the layouts' block keys are looked for: up to a
// blank or a tab.
std::string_view FirstWord(std::string_view text) {
  std::string_view word = text.substr(0, text.find(' '));
  return word.substr(0, word.find('\t'));
}

// A line as xpdev's INI reader takes it apart: its name and value stand in
// the line, or for a "key:value" line with escapes in the rooms here, valid
// until the next line is parsed into it.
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
  IniLine() = default;
  IniLine(const IniLine&) = delete;
  IniLine& operator=(const IniLine&) = delete;

  Kind kind = Kind::kBlank;
  std::string_view name;  // a "key:value" line's key unescaped
  std::string_view value;
  bool literal = false;   // "key:value", which keeps blanks and takes escapes
  std::string_view rest;  // what follows the "=" or ":", the value unread
  std::string name_room;
  std::string value_room;
};

// The value of a digit in base 10 or 16, or -1.
int DigitOf(char c, int base) {
  int digit = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
  return digit < base ? digit : -1;
}

// At most `most` digits of the base from s[*i] on, as a byte.
char DigitsByte(std::string_view s, size_t* i, int base, int most) {
  unsigned v = 0;
  for (int d = 0; d < most && *i < s.size(); ++d) {
    int digit = DigitOf(s[*i], base);
    if (digit < 0) break;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    ++*i;
  }
  return static_cast<char>(v & 0xFF);
}

// The byte an escape makes, s[*i] the byte after its backslash; *i is left
// past the escape.
char EscapedByte(std::string_view s, size_t* i) {
  const char c = s[*i];
  if (c >= '0' && c <= '9') return DigitsByte(s, i, 10, 3);
  ++*i;
  if (c == 'x') return DigitsByte(s, i, 16, 2);
  const char* kFrom = "eabfnrtv";
  const char* kTo = "\x1B\a\b\f\n\r\t\v";
  const char* at = std::strchr(kFrom, c);
  return at != nullptr && c != '\0' ? kTo[at - kFrom] : c;
}

// A "key:value" line's key and value as c_unescape_str reads them: \x and
// two hex digits at most, \ and three decimal digits at most, \e \a \b
// \f \n \r \t \v, any other byte as itself. A NUL it makes (\0, \x00,
// a \ at the end) ends the C string. s holds no NUL (a line is a C string):
// without a backslash it is its own reading.
std::string_view Unescaped(std::string_view s, std::string& room) {
  if (s.find('\\') == std::string_view::npos) return s;
  room.clear();
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i++];
    if (c == '\\') {
      if (i == s.size()) break;
      c = EscapedByte(s, &i);
    }
    if (c == '\0') break;
    room += c;
  }
  return room;
}

bool IsEndLine(std::string_view line) {
  return !line.empty() && line[0] == '!' && FoldsTo(TrimmedEnd(line), "!EOF");
}

// section_name: p begins with "[".
void ParseSection(std::string_view p, IniLine& out) {
  size_t close = p.rfind(']');
  if (close == std::string_view::npos) {
    out.kind = IniLine::Kind::kBroken;
    return;
  }
  out.kind = IniLine::Kind::kSection;
  out.name = Trimmed(p.substr(1, close - 1));
}

// key_name: the key ends at the first "=" or ":", and a ":" makes the line
// a "key:value" one.
void ParseKey(std::string_view p, IniLine& out) {
  const auto* start = reinterpret_cast<const unsigned char*>(p.data());
  const unsigned char* end = start + p.size();
  const unsigned char* stop = FindMarked(
      start, end,
      [](uint64_t w) { return MarkEqual(w, '=') | MarkEqual(w, ':'); },
      [](unsigned char c) { return c == '=' || c == ':'; });
  if (stop == end) {
    out.kind = IniLine::Kind::kOther;
    return;
  }
  const auto at = static_cast<size_t>(stop - start);
  out.literal = *stop == ':';
  out.kind = IniLine::Kind::kKey;
  out.name = TrimmedEnd(p.substr(0, at));
  if (out.literal) out.name = Unescaped(out.name, out.name_room);
  out.rest = p.substr(at + 1);
}

// key_name, section_name and is_eof of xpdev/ini_file.c: the line's kind, and
// a key's name. line holds no NUL.
void ParseIniKey(std::string_view line, IniLine& out) {
  out.kind = IniLine::Kind::kBlank;
  out.name = out.value = out.rest = {};
  out.literal = false;
  if (IsEndLine(line)) {
    out.kind = IniLine::Kind::kEnd;
    return;
  }
  std::string_view p = TrimmedStart(line);
  if (p.empty()) return;
  if (p[0] == ';') {
    out.kind = IniLine::Kind::kRemark;
  } else if (p[0] == '[') {
    ParseSection(p, out);
  } else {
    ParseKey(p, out);
  }
}

// clean_value: a key's value, once its name is known to be wanted.
void ParseIniValue(IniLine& out) {
  std::string_view value = TrimmedStart(out.rest);
  if (out.literal) {
    if (!value.empty() && value[0] == '"') {
      value.remove_prefix(1);
      value = value.substr(0, value.rfind('"'));
    }
    value = Unescaped(value, out.value_room);
  } else {
    value = TrimmedEnd(value);
  }
  out.value = value.substr(0, std::min(kValueMax, value.find('\xFF')));
}

void ParseIniLine(std::string_view line, IniLine& out) {
  ParseIniKey(line, out);
  if (out.kind == IniLine::Kind::kKey) ParseIniValue(out);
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
  // The library the blocks are appended to, as the template names it, and
  // its prefix in lower case; and the room a code is looked up in.
  std::string block_library;
  std::string block_prefix;
  std::string code_key;
  bool has_block_library = false;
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
  std::string area_tag;  // in capitals, as the loader tells areas apart
  std::string name;
  std::string path;
  bool has_name = false;
  bool has_tag = false;
  bool has_path = false;
  bool dropped = false;  // no ":" after its library
  int64_t line = 0;

  // Cleared for the next area, keeping the room its values had.
  void Reset(int64_t at) {
    library.clear();
    code.clear();
    area_tag.clear();
    name.clear();
    path.clear();
    has_name = has_tag = has_path = dropped = false;
    line = at;
  }
};

// Whether a line's first byte (past blanks) may begin some layout's block
// key, in either case: only such a line can open a block, as the index of
// a file read as words finds them.
std::array<bool, 256> BlockKeyStarts() {
  std::array<bool, 256> starts{};
  for (const TargetLayout* layout : Layouts()) {
    const auto first = static_cast<unsigned char>(layout->block_key[0]);
    for (int c = 0; c < 256; ++c) {
      starts[c] = starts[c] || UpperTable[c] == UpperTable[first];
    }
  }
  return starts;
}

// Reads a Synchronet file's index as its loader reads the file: the
// libraries, the areas of each, and an area whose library no line before it
// defined once every library is known.
class IndexReader {
 public:
  IndexReader(InputFile& file, AreaIndex& index)
      : file_(file), index_(index), state_(State(index)), lines_(file) {}
  Status Read();

 private:
  enum class In { kNone, kLibrary, kDir };
  bool ReadLine(std::string_view line);
  void CountBlock(std::string_view line);
  void OpenSection(std::string_view name);
  void OpenLibrary(std::string_view name);
  void OpenDir(std::string_view name);
  void ReadKey();
  void ReadDirKey();
  std::string_view Value(size_t max);
  void EndSection();
  const std::string* PrefixOf(std::string_view library);
  bool TakeDir(const DirSection& dir);
  void NoteTag(const DirSection& dir);
  Status TakeLater();

  InputFile& file_;
  AreaIndex& index_;
  SynchronetFile& state_;
  IniLines lines_;
  IniLine read_;
  int64_t number_ = 0;
  In in_ = In::kNone;
  DirSection dir_;
  // Areas whose library no line before them defined.
  std::vector<DirSection> later_;
  // The prefix of the library whose section is open, until its first
  // code_prefix line.
  std::string* prefix_ = nullptr;
  bool prefix_read_ = false;
  std::string scratch_;
  // The library an area last found, as it named it, and its prefix.
  std::string last_library_;
  const std::string* last_prefix_ = nullptr;
};

Status IndexReader::Read() {
  std::string_view line;
  while (lines_.Next(&line)) {
    ++number_;
    // Blocks appended after it would never be read.
    if (!ReadLine(line)) {
      return Status::Failure("target file has an !eof line", file_.name(),
                             "line " + std::to_string(number_) +
                                 ": Synchronet reads nothing after it");
    }
  }
  EndSection();
  index_.line_end = lines_.first_end();
  if (!file_.status().ok()) return file_.status();
  return TakeLater();
}

// False at an !eof line, which ends what the loader reads.
bool IndexReader::ReadLine(std::string_view line) {
  CountBlock(line);
  ParseIniKey(line, read_);
  switch (read_.kind) {
    case IniLine::Kind::kEnd:
      return false;
    // The keys after it are not found in the section.
    case IniLine::Kind::kBroken:
      EndSection();
      break;
    case IniLine::Kind::kSection:
      EndSection();
      OpenSection(read_.name);
      break;
    case IniLine::Kind::kKey:
      ReadKey();
      break;
    default:
      break;
  }
  return true;
}

void IndexReader::CountBlock(std::string_view line) {
  static const std::array<bool, 256> kStarts = BlockKeyStarts();
  std::string_view text = TrimmedStart(line);
  if (text.empty() || !kStarts[static_cast<unsigned char>(text[0])]) return;
  CountBlockLine(FirstWord(text), index_);
}

void IndexReader::OpenSection(std::string_view name) {
  if (StartsFolded(name, "LIB:")) {
    OpenLibrary(name.substr(4));
  } else if (StartsFolded(name, "DIR:")) {
    OpenDir(name.substr(4));
  }
}

void IndexReader::OpenLibrary(std::string_view name) {
  Keep(scratch_, name.substr(0, kLibraryMax));
  ToAsciiUpper(scratch_);
  // Of two sections of one library, the loader finds the first.
  auto [library, added] = state_.prefixes.try_emplace(scratch_);
  if (!added) return;
  prefix_ = &library->second;
  prefix_read_ = false;
  in_ = In::kLibrary;
}

void IndexReader::OpenDir(std::string_view name) {
  dir_.Reset(number_);
  size_t colon = name.rfind(':');
  dir_.dropped = colon == std::string_view::npos;
  Keep(dir_.library, name.substr(0, colon));
  if (!dir_.dropped)
    Keep(dir_.code, name.substr(colon + 1).substr(0, kCodeMax));
  in_ = In::kDir;
}

// The loader takes the first line of a key in a section.
void IndexReader::ReadKey() {
  if (in_ == In::kDir) {
    ReadDirKey();
  } else if (in_ == In::kLibrary && !prefix_read_ &&
             FoldsTo(read_.name, "CODE_PREFIX")) {
    prefix_->assign(Value(kCodeMax));
    prefix_read_ = true;
  }
}

void IndexReader::ReadDirKey() {
  if (FoldsTo(read_.name, "AREA_TAG")) {
    ++index_.name_lines;
    if (!dir_.has_tag) {
      Keep(dir_.area_tag, Value(kTagMax));
      ToAsciiUpper(dir_.area_tag);
    }
    dir_.has_tag = true;
  } else if (!dir_.has_name && FoldsTo(read_.name, "NAME")) {
    Keep(dir_.name, Value(kShortNameMax));
    dir_.has_name = true;
  } else if (!dir_.has_path && FoldsTo(read_.name, "PATH")) {
    Keep(dir_.path, Value(kPathMax));
    dir_.has_path = true;
  }
}

// The line's value as the loader keeps it, at most max bytes.
std::string_view IndexReader::Value(size_t max) {
  ParseIniValue(read_);
  return read_.value.substr(0, max);
}

void IndexReader::EndSection() {
  if (in_ == In::kDir && !TakeDir(dir_)) later_.push_back(dir_);
  in_ = In::kNone;
}

// The code prefix of a library the file defines, or null. Most areas are of
// the library the one before was of.
const std::string* IndexReader::PrefixOf(std::string_view library) {
  if (last_prefix_ != nullptr && library == last_library_) return last_prefix_;
  std::string folded(library);
  ToAsciiUpper(folded);
  auto found = state_.prefixes.find(folded);
  if (found == state_.prefixes.end()) return nullptr;
  last_library_.assign(library);
  last_prefix_ = &found->second;
  return last_prefix_;
}

// Takes the area's code as in use and its tag as present; false when its
// library is not defined (yet).
bool IndexReader::TakeDir(const DirSection& dir) {
  if (dir.dropped || dir.library.size() > kLibraryMax) return false;
  const std::string* prefix = PrefixOf(dir.library);
  if (prefix == nullptr) return false;
  Keep(scratch_, *prefix);
  scratch_.append(dir.code);
  ToAsciiLower(scratch_);
  AddNameLater(state_.codes, scratch_);
  NoteTag(dir);
  return true;
}

// An area is found by its tag, or its short name when it has none.
void IndexReader::NoteTag(const DirSection& dir) {
  std::string_view tag = dir.area_tag;
  if (tag.empty()) {
    Keep(scratch_, dir.has_name
                       ? std::string_view(dir.name)
                       : std::string_view(dir.code).substr(0, kShortNameMax));
    std::replace(scratch_.begin(), scratch_.end(), ' ', '_');
    ToAsciiUpper(scratch_);
    tag = scratch_;
  }
  AddNameLater(index_.names, tag);
  if (index_.present != nullptr) {
    BeginPresentBlock(index_);
    NotePresentName(index_, tag);
    if (dir.has_path) {
      NotePresentPath(index_, dir.path, PathLines::kFirstCounts);
    }
  }
}

Status IndexReader::TakeLater() {
  for (const DirSection& area : later_) {
    // Synchronet drops such an area, and its loader then crashes on an area
    // after it: one appended would take the BBS down.
    if (TakeDir(area)) continue;
    return Status::Failure(
        "target file has an area Synchronet drops", file_.name(),
        "line " + std::to_string(area.line) + ": [dir:" + area.library +
            (area.dropped ? "] names no library"
                          : ":" + area.code +
                                "] is of a library the file does not define"),
        "(an area after it crashes Synchronet's loader: define the library "
        "or remove the area first)");
  }
  return Status();
}

Status ReadSynchronetIndex(InputFile& file, AreaIndex& index) {
  return IndexReader(file, index).Read();
}

bool OpensSynchronetBlock(std::string_view word) {
  if (word.empty() || word[0] != '[') return false;
  for (const char* prefix : kSectionPrefixes) {
    if (StartsFolded(word.substr(1), prefix)) return true;
  }
  return false;
}

const char* TagKey(std::string_view tag, std::string* key) {
  Keep(*key, tag);
  ToAsciiUpper(*key);
  if (tag.size() > kTagMax) {
    return "Synchronet keeps at most 60 bytes of an area_tag";
  }
  return nullptr;
}

// The prefix of the template's library in lower case; the library's section
// is put before the block where the file has none.
const std::string& BlockPrefix(SynchronetFile& state,
                               const BlockTemplate& plate, std::string_view eol,
                               BlockExtras* extras) {
  if (state.has_block_library && state.block_library == plate.library) {
    return state.block_prefix;
  }
  std::string library = AsciiUpper(plate.library);
  auto found = state.prefixes.find(library);
  if (found == state.prefixes.end()) {
    extras->before.append("[lib:").append(plate.library).append("]");
    extras->before.append(eol);
    found = state.prefixes.emplace(library, "").first;
  }
  state.block_library = plate.library;
  state.block_prefix = AsciiLower(found->second);
  state.has_block_library = true;
  return state.block_prefix;
}

// Takes the code after the prefix as in use: false when it already was.
bool TakeCode(SynchronetFile& state, std::string_view prefix,
              std::string_view code) {
  Keep(state.code_key, prefix);
  state.code_key.append(code);
  ToAsciiLower(state.code_key);
  return AddName(state.codes, state.code_key) == NameWas::kNew;
}

void PrepareSynchronetBlock(AreaIndex& index, const BlockTemplate& plate,
                            const AreaEntry& entry, std::string_view eol,
                            BlockExtras* extras) {
  SynchronetFile& state = State(index);
  extras->before.clear();
  const std::string& prefix = BlockPrefix(state, plate, eol, extras);
  std::string& code = extras->code;
  code = SynchronetCode(entry.tag);
  // A code in use gets "_2", "_3" and on, the base cut to leave room; the
  // first free one is taken.
  if (!TakeCode(state, prefix, code)) {
    const std::string base = code;
    int& n = state.next_numbers.try_emplace(prefix + base, 2).first->second;
    do {
      std::string suffix = "_" + std::to_string(n++);
      code = base.substr(0, kCodeMax - suffix.size()) + suffix;
    } while (!TakeCode(state, prefix, code));
  }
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
  const std::string_view value = read.value;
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

// A line Synchronet reads as the template has it: no byte that ends what it
// reads, no longer than it reads at once.
Status CheckLineBytes(const TemplateCheck& check, size_t i,
                      const std::string& line) {
  if (line.find('\0') != std::string::npos ||
      line.find(static_cast<char>(kEndOfFileMark)) != std::string::npos) {
    return check.NotABlock(i,
                           "it holds a NUL byte or an end-of-file mark "
                           "(0x1A), which ends what Synchronet reads");
  }
  if (line.size() > kIniLineMax) {
    return check.NotABlock(i,
                           "Synchronet reads 2048 bytes of a line, and the "
                           "rest as a line of its own");
  }
  return Status();
}

// A first line that is none of Synchronet's: another layout's block opening
// it is named.
Status NotAnOpening(const TemplateCheck& check, size_t i,
                    const std::string& line) {
  AreaIndex other;
  CountBlockLine(FirstWord(TrimmedStart(line)), other);
  for (size_t k = 0; k < Layouts().size(); ++k) {
    if (other.block_lines[k] == 0 || Layouts()[k] == &kSynchronetLayout) {
      continue;
    }
    return Status::Failure(
        std::string("template holds a ") + Layouts()[k]->title +
            " block, not a Synchronet one",
        check.file + ":" + std::to_string(i + 1), "",
        std::string("(use -") + Layouts()[k]->switches[0] + ")");
  }
  return check.NotABlock(i, "its first line must read [dir:LIBRARY:{code}]");
}

// The first line that is neither blank nor a remark: [dir:LIBRARY:{code}],
// which names the library.
Status CheckOpening(const TemplateCheck& check, size_t i,
                    const std::string& line, const IniLine& read,
                    BlockTemplate* plate) {
  std::string_view name = read.name;
  const std::string_view code = ":{code}";
  if (read.kind != IniLine::Kind::kSection || !StartsFolded(name, "DIR:") ||
      name.size() < 4 + code.size() ||
      name.substr(name.size() - code.size()) != code) {
    return NotAnOpening(check, i, line);
  }
  plate->library = name.substr(4, name.size() - 4 - code.size());
  if (!IsLibraryName(plate->library)) {
    return check.NotABlock(
        i,
        "a library's name is 1 to 15 bytes of printable ASCII, no "
        "blank at either end and none of [ ] : ; = { }");
  }
  return Status();
}

// A key's line after the opening: each key once, none made by a
// placeholder, the name line as the next run reads it, room for the values.
Status CheckKeyLine(const TemplateCheck& check, size_t i, const IniLine& read,
                    std::set<std::string>& keys, bool* tagged,
                    BlockTemplate* plate) {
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
      return check.Fail(i, "template's name line is not as the BBS reads it",
                        "the rerun finds an area by it: it must read "
                        "area_tag={tag}");
    }
    *tagged = true;
  }
  return CheckValue(check, i, read, plate);
}

// A line after the opening: a key's, or one the block cannot hold.
Status CheckLaterLine(const TemplateCheck& check, size_t i, const IniLine& read,
                      std::set<std::string>& keys, bool* tagged,
                      BlockTemplate* plate) {
  switch (read.kind) {
    case IniLine::Kind::kSection:
    case IniLine::Kind::kBroken:
      return check.NotABlock(
          i, "a template is one block: a second line that begins with \"[\"");
    case IniLine::Kind::kEnd:
      return check.NotABlock(i, "Synchronet reads no further than !eof");
    case IniLine::Kind::kOther:
      return check.NotABlock(i, "Synchronet passes over a line with no \"=\"");
    default:
      return CheckKeyLine(check, i, read, keys, tagged, plate);
  }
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
    Status s = CheckLineBytes(check, i, line);
    if (!s.ok()) return s;
    IniLine read;
    ParseIniLine(line, read);
    if (read.kind == IniLine::Kind::kBlank ||
        read.kind == IniLine::Kind::kRemark) {
      // Blank lines and remarks stand anywhere.
    } else if (opening == lines.size()) {
      opening = i;
      s = CheckOpening(check, i, line, read, plate);
    } else {
      s = CheckLaterLine(check, i, read, keys, &tagged, plate);
    }
    if (s.ok()) s = AddTemplatePieces(file, i, line, plate);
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

namespace {

// What each byte of a tag is in a code.
constexpr FoldTable MakeCodeBytes() {
  constexpr std::string_view kDropped = "\\/|<>*?+[]:=\";,.%";
  FoldTable bytes{};
  for (int c = 0; c < 256; ++c) {
    bool kept = c > 0x20 && c < 0x7F &&
                kDropped.find(static_cast<char>(c)) == std::string_view::npos;
    bytes[c] = kept ? kAsciiUpper[c] : '_';
  }
  return bytes;
}

constexpr FoldTable kCodeBytes = MakeCodeBytes();

}  // namespace

std::string SynchronetCode(std::string_view tag) {
  std::string code(tag.substr(0, kCodeMax));
  Fold(code, kCodeBytes);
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
    .line_max = kIniLineMax,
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
