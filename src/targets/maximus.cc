#include "targets/maximus.h"

#include "targets/block.h"

int64_t CheckMaximusArea(TextFile& target, const ShortString& name,
                         MaximusScan& scan) {
  OpenRead(target);
  int64_t MatchCount = 0;
  scan.MaximusAreaCount = 0;
  scan.UsedNumbers.clear();
  // Keys count only where they open a line, so the "% `Desc' specifies ..."
  // remarks of real control files, or a name holding "Download", cannot
  // mislead.
  ShortString word = ReadWord(target);
  while (!word.empty()) {
    if (!WordBeganLine(target)) {
      word = ReadWord(target);
      continue;
    }
    ShortString key = UpperCase(word);
    if (key == "DESC") {
      if (ReadRestOfLine(target, word) == name) ++MatchCount;
      ++scan.MaximusAreaCount;
    } else {
      word = ReadWord(target);
      if (key == "FILEAREA" && !word.empty() && !WordBeganLine(target)) {
        scan.UsedNumbers.insert(word);
        word = ReadWord(target);
      }
    }
  }
  scan.line_end = target.first_line_end;
  return MatchCount;
}

int64_t NextMaximusNumber(const MaximusScan& scan) {
  int64_t n = scan.MaximusAreaCount + 1;
  while (scan.UsedNumbers.count(std::to_string(n)) != 0) ++n;
  return n;
}

void WriteMaximusArea(TextFile& target, const ShortString& name,
                      const ShortString& path, MaximusScan& scan) {
  CloseFile(target);
  BeginBlock(target, scan.line_end);
  int64_t number = NextMaximusNumber(scan);
  ++scan.MaximusAreaCount;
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
}
