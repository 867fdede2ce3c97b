#include "targets/maximus.h"

#include <algorithm>
#include <string_view>
#include <vector>

int64_t NumberWritten(std::string_view word) {
  if (word.empty() || word.size() > 18 || word[0] == '0') return 0;
  int64_t n = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

MaximusNumbers& Numbers(AreaIndex& index) {
  if (!index.layout_state.has_value()) index.layout_state = MaximusNumbers();
  return std::any_cast<MaximusNumbers&>(index.layout_state);
}

namespace {

// The most bytes of a line Maximus's compiler, SILT, reads at a time inside
// an area (fgets into its PATHLEN buffer), and outside one (MAX_LINE); the
// rest of a longer line is read as a line of its own.
constexpr size_t kMaximusLineMax = 119;
constexpr size_t kSiltOuterLineMax = 254;
// Maximus copies the name of a user's area into 64 bytes (usr.files).
constexpr size_t kMaximusAreaNameMax = 63;

// Maximus finds an area by its name in any case of its ASCII letters
// (eqstri); SILT refuses a "." in it (BadDivisionName), which divides a
// division's name from its areas'.
const char* BlockName(std::string_view tag, std::string* key) {
  key->assign(tag);
  for (char& c : *key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (tag.find('.') != std::string_view::npos) {
    return "SILT refuses a \".\" in the name of an area (it divides "
           "divisions)";
  }
  if (tag.size() > kMaximusAreaNameMax) {
    return "Maximus keeps at most 63 bytes of the name of an area";
  }
  return nullptr;
}

// SILT ends an area at the first line whose first word is End, a "%" on it
// beginning a remark.
bool EndsArea(std::string_view word) {
  return word.size() >= 3 && FoldsTo(word.substr(0, 3), "END") &&
         (word.size() == 3 || word[3] == '%');
}

// Keys count only where they open a line, so the "% `Desc' specifies ..."
// remarks of real control files, or a name holding "Download", cannot mislead.
void ReadMaximusLine(KeyScanner& scanner, std::string_view word,
                     AreaIndex& index) {
  if (EndsArea(word)) {
    index.open_block_line = 0;
    return;
  }
  if (FoldsTo(word, "DESC") || FoldsTo(word, "DESCRIPTION")) {
    ReadIndexName(scanner, index);
    ++Numbers(index).areas;
    return;
  }
  if (!FoldsTo(word, "FILEAREA")) return;
  // Inside an area SILT passes over another FileArea line: the area it opens
  // stays open.
  if (index.open_block_line == 0) index.open_block_line = scanner.Line();
  word = scanner.NextOnLine();
  if (word.empty()) return;
  if (index.named_by_tag) {
    BlockName(word, &index.name_read);
    AddNameLater(index.names, index.name_read);
    if (index.present != nullptr) NotePresentName(index, index.name_read);
  }
  if (int64_t n = NumberWritten(word)) Numbers(index).used.push_back(n);
}

// The download folder is the area's path: the one a block is written with.
bool ReadMaximusPath(KeyScanner& scanner, std::string_view word,
                     AreaIndex& index) {
  if (!FoldsTo(word, "DOWNLOAD")) return false;
  ReadIndexPath(scanner, index, PathLines::kLastCounts);
  return true;
}

void FinishMaximusIndex(AreaIndex& index) {
  std::vector<int64_t>& used = Numbers(index).used;
  std::sort(used.begin(), used.end());
}

// The first number at or above areas + 1 that no "FileArea" line carries yet.
int64_t NextNumber(const MaximusNumbers& numbers) {
  // Every number from areas + 1 below search_from is in use, so a long run of
  // numbers in use is walked once per run, not once per block.
  int64_t n = std::max(numbers.areas + 1, numbers.search_from);
  const std::vector<int64_t>& used = numbers.used;
  for (auto it = std::lower_bound(used.begin(), used.end(), n);
       it != used.end() && *it <= n; ++it) {
    if (*it == n) ++n;
  }
  return n;
}

int64_t NextMaximusNumber(AreaIndex& index) {
  return NextNumber(Numbers(index));
}

int64_t TakeMaximusNumber(AreaIndex& index) {
  MaximusNumbers& numbers = Numbers(index);
  int64_t number = NextNumber(numbers);
  ++numbers.areas;
  // Numbers of appended blocks stay below search_from, where no search goes.
  numbers.search_from = number + 1;
  return number;
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsPunctuation(char c) {
  return c >= '!' && c <= '~' && !IsLetter(c) && !(c >= '0' && c <= '9');
}

// Outside an area SILT takes a line for a remark when punctuation comes
// before its first letter (Strip_Comment in util/s_misc.c of its source).
bool IsOuterRemark(std::string_view line) {
  for (char c : line) {
    if (IsLetter(c)) return false;
    if (IsPunctuation(c)) return true;
  }
  return false;
}

// The first word of a line, words parted by blanks and tabs as SILT parts
// them, and in *rest what follows it and its blanks.
std::string_view SiltWord(std::string_view line, std::string_view* rest) {
  size_t begin = line.find_first_not_of(" \t");
  if (begin == std::string_view::npos) begin = line.size();
  size_t end = std::min(line.find_first_of(" \t", begin), line.size());
  size_t next = std::min(line.find_first_not_of(" \t", end), line.size());
  *rest = line.substr(next);
  return line.substr(begin, end - begin);
}

// Where SILT stands in the lines of a block.
struct SiltState {
  bool in_area = false;
  size_t end_line = 0;  // the line of the End that closed the area, from 1
};

void Misread(BbsReading& reading, size_t line, const char* why) {
  reading.misread_line = line;
  reading.why = why;
}

// Notes what SILT reads of line i; false, the misreading noted, when it is
// longer than SILT reads as one line.
bool FitsSiltLine(std::string_view line, size_t i, const SiltState& silt,
                  BbsReading& reading) {
  size_t most = silt.in_area ? kMaximusLineMax : kSiltOuterLineMax;
  reading.line_most.push_back(most);
  // A "%" in a value is MisreadMaximusValue's to refuse, wherever it stands.
  reading.value_ends.push_back(silt.in_area ? ";" : nullptr);
  if (line.size() <= most) return true;
  Misread(reading, i + 1,
          silt.in_area ? "SILT reads 119 bytes of a line in an area, and the "
                         "rest as a line of its own"
                       : "SILT reads 254 bytes of a line, and the rest as a "
                         "line of its own");
  return false;
}

// A statement outside an area: a remark or blank line passes, the first
// FileArea opens the area; false, the misreading noted, for any other.
bool ReadSiltStatement(std::string_view line, size_t i, SiltState& silt,
                       BbsReading& reading) {
  std::string_view rest;
  if (IsOuterRemark(line) || SiltWord(line, &rest).empty()) return true;
  if (silt.end_line == 0 && FoldsTo(SiltWord(line, &rest), "FILEAREA")) {
    ++reading.areas;
    silt.in_area = true;
    return true;
  }
  if (silt.end_line != 0) {
    Misread(reading, silt.end_line,
            "SILT ends the area at a line whose first word is End, and reads "
            "the lines after it as statements");
  } else {
    Misread(reading, i + 1, "SILT reads the line as a statement of its own");
  }
  return false;
}

// A line inside the area, cut at its first "%" and its first ";".
void ReadSiltAreaLine(std::string_view line, size_t i, SiltState& silt,
                      BbsReading& reading) {
  line = line.substr(0, line.find('%'));
  line = line.substr(0, line.find(';'));
  std::string_view rest;
  std::string_view key = SiltWord(line, &rest);
  if (FoldsTo(key, "END")) {
    silt.in_area = false;
    silt.end_line = i + 1;
  } else if (FoldsTo(key, "DESC") || FoldsTo(key, "DESCRIPTION")) {
    // Blanks SILT keeps after a description show as nothing.
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
      rest.remove_suffix(1);
    reading.name = rest;
  }
}

// SILT reads statements outside areas, "FileArea <name>" among them, which
// reads the lines of that area up to a line whose first word is "End"
// (ParseFileArea and VerbParse): each cut at its first "%" and its first
// ";", its first word the key; its last Desc or Description line names the
// area. After that End, a line is a statement again ("Include" reads another
// file).
void ReadAsSilt(std::span<const std::string> lines, BbsReading& reading) {
  SiltState silt;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!FitsSiltLine(lines[i], i, silt, reading)) return;
    if (silt.in_area) {
      ReadSiltAreaLine(lines[i], i, silt, reading);
    } else if (!ReadSiltStatement(lines[i], i, silt, reading)) {
      return;
    }
  }
}

// Inside an area SILT cuts every line at its first "%", a remark to it
// (VerbParse): a "%" in a description would cut it short, one in a path make
// the area another folder's.
const char* MisreadMaximusValue(std::string_view value) {
  if (value.find('%') == std::string_view::npos) return nullptr;
  return "its name, path or tag holds a \"%\", where Maximus's compiler, "
         "SILT, reads the rest of the line as a remark";
}

constexpr const char* kMaximusBlock[] = {
    "FileArea {number}",
    "   ACS          Demoted",
    "   Desc         {name}",
    "   Download     {path}",
    "   Upload       {path}",
    "End FileArea",
    ";",
    nullptr,
};

constexpr const char* kMaximusOpenValues[] = {"{number}", "{tag}", nullptr};
constexpr const char* kMaximusNameKeys[] = {"DESC", "DESCRIPTION", nullptr};

constexpr const char* kMaximusHelp[] = {"numbered Maximus 3.x FileArea blocks",
                                        nullptr};

}  // namespace

const TargetLayout kMaximusLayout = {
    .switches = "Mm",
    .title = "Maximus",
    .usage = "  -M - convert to Maximus 3.x BBS",
    .help = kMaximusHelp,
    .block_key = "FileArea",
    .name_key = "Desc",
    .remark_starts = "%;",
    // SILT keeps a description whole: only its line limits a name.
    .name_max = kShortMax,
    .key_starts = MakeLineStarts("DEF"),
    .read_line = ReadMaximusLine,
    .finish_index = FinishMaximusIndex,
    .built_in_block = kMaximusBlock,
    .open_values = kMaximusOpenValues,
    .end_line = "End FileArea",
    .name_line = "Desc {name}",
    .name_keys = kMaximusNameKeys,
    // Maximus's compiler reads a line of at most 119 bytes; a longer one is
    // split, and its tail read as a statement of its own.
    .line_max = kMaximusLineMax,
    // Maximus for Unix keeps a CR as part of each value it reads.
    .host_line_ends = true,
    .take_number = TakeMaximusNumber,
    .next_number = NextMaximusNumber,
    .read_as_bbs = ReadAsSilt,
    .read_path = ReadMaximusPath,
    .path_starts = MakeLineStarts("D"),
    .block_name = BlockName,
    .misread_value = MisreadMaximusValue,
};
