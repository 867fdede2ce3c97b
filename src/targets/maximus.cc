#include "targets/maximus.h"

#include <algorithm>
#include <string_view>

#include "targets/block.h"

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

// The most bytes of a name Maximus keeps: its compiler reads a line of at most
// 119 bytes, 16 of them before the value. A longer line is split, and its tail
// read as a statement of its own.
constexpr size_t kMaximusNameMax = 103;

// "[FileArea]" and "FileArea" open the blocks of either layout; "Desc" and
// "Description" name an area.
constexpr LineStarts kMaximusKeyStarts = MakeLineStarts("[FD");

// Keys count only where they open a line, so the "% `Desc' specifies ..."
// remarks of real control files, or a name holding "Download", cannot mislead.
void ReadMaximusLine(TextFile* file, std::string_view& word,
                     ShortString& scratch, AreaIndex& index) {
  if (FoldsTo(word, "DESC") || FoldsTo(word, "DESCRIPTION")) {
    AddIndexName(index, ReadRestOfLine(file, word, scratch));
    ++index.MaximusAreaCount;
    return;
  }
  if (FoldsTo(word, "FILEAREA")) {
    word = ReadWordView(file, scratch);
    if (word.empty() || WordBeganLine(file)) return;
    if (int64_t n = NumberWritten(word)) index.used_numbers.push_back(n);
  }
  word = ReadLineStartingWith(file, scratch, kMaximusKeyStarts);
}

// The first number at or above MaximusAreaCount + 1 that no "FileArea" line
// carries yet.
int64_t NextNumber(const AreaIndex& index) {
  // Every number from MaximusAreaCount + 1 below search_from is in use, so a
  // long run of numbers in use is walked once per run, not once per block.
  int64_t n = std::max(index.MaximusAreaCount + 1, index.search_from);
  const std::vector<int64_t>& used = index.used_numbers;
  for (auto it = std::lower_bound(used.begin(), used.end(), n);
       it != used.end() && *it <= n; ++it) {
    if (*it == n) ++n;
  }
  return n;
}

int64_t WriteMaximusArea(TextFile* file, AreaIndex& index,
                         const AreaEntry& entry) {
  // Maximus for Unix keeps a CR as part of each value it reads: a new file, or
  // one without a line end yet, gets the host's own line ends.
  BlockText block;
  BeginBlock(
      file,
      index.line_end == LineEnd::kUnknown ? HostLineEnd() : index.line_end,
      block);
  int64_t number = NextNumber(index);
  Put(block, "FileArea ");
  PutNumber(block, number);
  EndBlockLine(block);
  PutBlockLine(block, "   ACS          Demoted");
  PutBlockLine(block, "   Desc         ", entry.Name);
  PutBlockLine(block, "   Download     ", entry.Path);
  PutBlockLine(block, "   Upload       ", entry.Path);
  PutBlockLine(block, "End FileArea");
  PutBlockLine(block, ";");
  WriteBlock(file, block);
  ++index.MaximusAreaCount;
  // Numbers of appended blocks stay below search_from, where no search goes.
  index.search_from = number + 1;
  return number;
}

}  // namespace

const TargetLayout kMaximusLayout = {
    "Maximus", "Desc",          "FileArea",      "Tornado",       "-T",
    "%;",      kMaximusNameMax, ReadMaximusLine, WriteMaximusArea};
