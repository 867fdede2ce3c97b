// The targets as first designed, for the differential test: every check reads
// the whole target again from its start, and every block opens the target for
// appending and closes it again. Linked in place of the indexed targets into
// the reference program, so that the conversion loop and the text layer are the
// same in both.
#include <set>
#include <string>

#include "targets/block.h"
#include "targets/maximus.h"
#include "targets/tornado.h"

namespace {

// Numbers the last Maximus check found on "FileArea" lines.
std::set<std::string> used_numbers;

// Writes a block given as its lines, each ended as the target's lines end.
void AppendBlock(TextFile& target, LineEnd line_end,
                 std::initializer_list<std::string> lines) {
  CloseFile(target);
  BeginBlock(target, line_end);
  for (const std::string& line : lines) {
    WriteText(target, line);
    EndLine(target);
  }
  EndBlock(target);
  CloseFile(target);
}

}  // namespace

int64_t CheckTornadoArea(TextFile& target, TornadoIndex& index,
                         const ShortString& name) {
  OpenRead(target);
  int64_t matches = 0;
  ShortString word = ReadWord(target);
  while (!word.empty()) {
    bool key = WordBeganLine(target) && UpperCase(word) == "AREA";
    if (!key) {
      word = ReadWord(target);
      continue;
    }
    matches += ReadRestOfLine(target, word) == name;
  }
  index.shape.line_end = target.first_line_end;
  return matches;
}

void WriteTornadoArea(TextFile& target, TornadoIndex& index,
                      const ShortString& name, const ShortString& path) {
  AppendBlock(
      target, index.shape.line_end,
      {"[FileArea]", "Area          \"" + name + "\"", "DLPath         " + path,
       "FileList       " + path + "FILES.BBS", "ULPath         " + path,
       "Scan_NewFiles  Yes", "DL_Security    0", "UL_Security    0",
       "List_Security  0", "Show_Security  0", "Group          ALL", ";"});
}

int64_t CheckMaximusArea(TextFile& target, MaximusIndex& index,
                         const ShortString& name) {
  OpenRead(target);
  int64_t matches = 0;
  index.MaximusAreaCount = 0;
  used_numbers.clear();
  ShortString word = ReadWord(target);
  while (!word.empty()) {
    ShortString key = WordBeganLine(target) ? UpperCase(word) : "";
    if (key == "DESC") {
      matches += ReadRestOfLine(target, word) == name;
      index.MaximusAreaCount++;
      continue;
    }
    word = ReadWord(target);
    if (key == "FILEAREA" && !word.empty() && !WordBeganLine(target)) {
      used_numbers.insert(word);
      word = ReadWord(target);
    }
  }
  index.shape.line_end = target.first_line_end;
  return matches;
}

void WriteMaximusArea(TextFile& target, MaximusIndex& index,
                      const ShortString& name, const ShortString& path) {
  index.MaximusAreaCount++;
  int64_t n = index.MaximusAreaCount;
  while (used_numbers.count(std::to_string(n)) != 0) n++;
  AppendBlock(target, index.shape.line_end,
              {"FileArea " + std::to_string(n), "   ACS          Demoted",
               "   Desc         " + name, "   Download     " + path,
               "   Upload       " + path, "End FileArea", ";"});
}
