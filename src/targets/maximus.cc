#include "targets/maximus.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// The number a word is the decimal text of, or 0 when none is: no sign, no
// leading zero, and short enough that it fits. Blocks are numbered from 1, so 0
// is never looked for.
int64_t NumberWritten(std::string_view word) {
  if (word.empty() || word.size() > 18 || word[0] == '0') return 0;
  int64_t n = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The most bytes of a line Maximus's compiler reads; with the 16 bytes before
// the value of the built-in Desc line, the most bytes of a name.
constexpr size_t kMaximusLineMax = 119;
constexpr size_t kMaximusNameMax = kMaximusLineMax - 16;

// What the Maximus layout keeps of a file: its "Desc" lines and blocks
// appended, and the numbers after "FileArea" in the file as it was, ascending
// (only words that some number writes as, so "07" or "Files" are not among
// them). Every number from areas + 1 below search_from is in use.
struct MaximusNumbers {
  int64_t areas = 0;
  std::vector<int64_t> used;
  int64_t search_from = 0;
};

MaximusNumbers& Numbers(AreaIndex& index) {
  if (!index.layout_state.has_value()) index.layout_state = MaximusNumbers();
  return std::any_cast<MaximusNumbers&>(index.layout_state);
}

// Keys count only where they open a line, so the "% `Desc' specifies ..."
// remarks of real control files, or a name holding "Download", cannot mislead.
bool ReadMaximusLine(WordReader& reader, std::string_view* word,
                     AreaIndex& index) {
  if (FoldsTo(*word, "DESC") || FoldsTo(*word, "DESCRIPTION")) {
    ReadIndexName(reader, word, index);
    ++Numbers(index).areas;
    return true;
  }
  if (!FoldsTo(*word, "FILEAREA")) return false;
  *word = reader.Next();
  if (word->empty() || reader.BeganLine()) return true;
  if (int64_t n = NumberWritten(*word)) Numbers(index).used.push_back(n);
  return false;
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

int64_t TakeMaximusNumber(AreaIndex& index) {
  MaximusNumbers& numbers = Numbers(index);
  int64_t number = NextNumber(numbers);
  ++numbers.areas;
  // Numbers of appended blocks stay below search_from, where no search goes.
  numbers.search_from = number + 1;
  return number;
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

}  // namespace

const TargetLayout kMaximusLayout = {
    .switches = "Mm",
    .title = "Maximus",
    .usage = "  -M - convert to Maximus 3.x BBS",
    .block_key = "FileArea",
    .name_key = "Desc",
    .remark_starts = "%;",
    .name_max = kMaximusNameMax,
    .key_starts = MakeLineStarts("DF"),
    .read_line = ReadMaximusLine,
    .finish_index = FinishMaximusIndex,
    .block_lines = kMaximusBlock,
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
};
