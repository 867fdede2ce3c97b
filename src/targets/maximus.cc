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

void ReadMaximusIndex(TextFile& target, MaximusIndex& index) {
  if (!BeginIndexRead(target, index.shape)) return;
  // Keys count only where they open a line, so the "% `Desc' specifies ..."
  // remarks of real control files, or a name holding "Download", cannot
  // mislead.
  ShortString word;
  ReadWordInto(target, word);
  while (!word.empty()) {
    if (!WordBeganLine(target)) {
      ReadWordInto(target, word);
      continue;
    }
    if (FoldsTo(word, "DESC")) {
      AddName(index.Names, ReadRestOfLine(target, word));
      ++index.MaximusAreaCount;
    } else {
      bool numbered = FoldsTo(word, "FILEAREA");
      ReadWordInto(target, word);
      if (numbered && !word.empty() && !WordBeganLine(target)) {
        if (int64_t n = NumberWritten(word)) index.UsedNumbers.push_back(n);
        ReadWordInto(target, word);
      }
    }
  }
  std::sort(index.UsedNumbers.begin(), index.UsedNumbers.end());
  EndIndexRead(target, index.shape);
}

int64_t NextNumber(MaximusIndex& index) {
  // Every number from MaximusAreaCount + 1 below search_from is in use, so a
  // long run of numbers in use is walked once per run, not once per block.
  int64_t n = std::max(index.MaximusAreaCount + 1, index.search_from);
  const std::vector<int64_t>& used = index.UsedNumbers;
  for (auto it = std::lower_bound(used.begin(), used.end(), n);
       it != used.end() && *it <= n; ++it) {
    if (*it == n) ++n;
  }
  index.search_from = n;
  return n;
}

}  // namespace

int64_t CheckMaximusArea(TextFile& target, MaximusIndex& index,
                         const ShortString& name) {
  if (!index.shape.ready) ReadMaximusIndex(target, index);
  return IoFailed() ? 0 : CountName(index.Names, name);
}

void WriteMaximusArea(TextFile& target, MaximusIndex& index,
                      const ShortString& name, const ShortString& path) {
  BeginBlock(target, index.shape.line_end);
  int64_t number = NextNumber(index);
  WriteText(target, "FileArea ");
  WriteNumber(target, number);
  EndLine(target);
  WriteBlockLine(target, "   ACS          Demoted", "");
  WriteBlockLine(target, "   Desc         ", name);
  WriteBlockLine(target, "   Download     ", path);
  WriteBlockLine(target, "   Upload       ", path);
  WriteBlockLine(target, "End FileArea", "");
  WriteBlockLine(target, ";", "");
  EndBlock(target);
  if (index.shape.grows && !IoFailed()) {
    AddName(index.Names, name);
    ++index.MaximusAreaCount;
    // Numbers of appended blocks stay below search_from, where no search goes.
    index.search_from = number + 1;
  }
}
