#include "targets/tornado.h"

#include "targets/block.h"

int64_t CheckTornadoArea(TextFile& target, const ShortString& name,
                         TornadoScan& scan) {
  OpenRead(target);
  int64_t MatchCount = 0;
  // Only a key that opens its line counts, and the name is all the rest of that
  // line: so a name holding "DLPath", or a key standing in some value, cannot
  // mislead.
  ShortString word = ReadWord(target);
  while (!word.empty()) {
    if (WordBeganLine(target) && UpperCase(word) == "AREA") {
      if (ReadRestOfLine(target, word) == name) ++MatchCount;
    } else {
      word = ReadWord(target);
    }
  }
  scan.line_end = target.first_line_end;
  return MatchCount;
}

void WriteTornadoArea(TextFile& target, const ShortString& name,
                      const ShortString& path, const TornadoScan& scan) {
  CloseFile(target);
  BeginBlock(target, scan.line_end);
  WriteBlockLine(target, "[FileArea]", "");
  WriteText(target, "Area          \"");
  WriteText(target, name);
  WriteBlockLine(target, "\"", "");
  WriteBlockLine(target, "DLPath         ", path);
  // Written whole: a long path must not lose the end of its file-list name.
  WriteText(target, "FileList       ");
  WriteBlockLine(target, path, "FILES.BBS");
  WriteBlockLine(target, "ULPath         ", path);
  WriteBlockLine(target, "Scan_NewFiles  Yes", "");
  WriteBlockLine(target, "DL_Security    0", "");
  WriteBlockLine(target, "UL_Security    0", "");
  WriteBlockLine(target, "List_Security  0", "");
  WriteBlockLine(target, "Show_Security  0", "");
  WriteBlockLine(target, "Group          ALL", "");
  WriteBlockLine(target, ";", "");
  EndBlock(target);
}
