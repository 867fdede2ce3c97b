// An area whose values would make a line of its block longer than the BBS
// reads of it, a value longer than the BBS keeps, or a path holding a byte
// where the BBS ends the value, is passed over: a cut path is another
// directory, and the rest of a line Maximus splits is read as a statement of
// its own. The block of the built-in layouts and of a
// sysop's template alike; the rerun warns again and appends nothing.
#include <gtest/gtest.h>

#include <optional>

#include "e2e.h"

namespace {

// A DOS path of exactly bytes bytes, "C:\" and letters, ending in ending.
std::string PathOf(size_t bytes, const std::string& ending = "\\") {
  return "C:\\" + std::string(bytes - 3 - ending.size(), 'A') + ending;
}

struct LineCase {
  const char* name;
  const char* sw;
  std::string plate;  // the template; empty for the built-in block
  std::string list;
  std::optional<std::string> target;  // before the run
  std::string marks;                  // of the first run
  std::string appended;
  std::string err;
  // The rerun's marks, when it finds present the areas passed over by name,
  // and so warns of none; else those of the first run, all present.
  const char* rerun_marks = nullptr;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

std::string Passed(int line, const std::string& tag, const std::string& why) {
  return Warning(line, "area " + tag + " is passed over: " + why);
}

std::string TooLong(const std::string& what, const std::string& line,
                    size_t bytes, const char* bbs, size_t most) {
  return what + " would make the line \"" + line + "\" of its block " +
         std::to_string(bytes) + " bytes long, and " + bbs + " reads " +
         std::to_string(most) + " bytes of it";
}

std::string ValueTooLong(const std::string& line, size_t bytes) {
  return "its path would make the value of the line \"" + line +
         "\" of its block " + std::to_string(bytes) +
         " bytes long, and Tornado keeps 80 bytes of it";
}

const std::string kShort = "AREA short c:\\short\\ DESC Short\r\n";

// A Maximus block whose remark in the area holds the name and the tag.
const std::string kRemarkTemplate =
    "FileArea {number}\n   % {name} from {tag}\n   Desc         {name}\n"
    "   Download     {path}\nEnd FileArea\n";

const LineCase kLineCases[] = {
    // 16 bytes before a path of 103 make the 119 SILT reads.
    {"MaximusPathFillsTheLine", "-M", "", "AREA a " + PathOf(103) + "\r\n",
     std::nullopt, "+", Maximus(1, "A", PathOf(103), NewFileEol()), ""},
    // Split, its tail "END" would end the area, and Upload and End be
    // unknown statements; the next area gets the number it would have had.
    {"MaximusPathOverTheLine", "-M", "",
     "AREA long " + PathOf(104, "\\end") + " DESC Long\r\n" + kShort,
     std::nullopt, "+", Maximus(1, "Short", "C:\\SHORT\\", NewFileEol()),
     Passed(1, "LONG",
            TooLong("its path", "Download {path}", 120, "Maximus", 119))},
    // Tornado keeps 80 bytes of a file list: the path and FILES.BBS.
    {"TornadoFileListFillsItsField", "-T", "", "AREA a " + PathOf(71) + "\r\n",
     std::nullopt, "+", Tornado("A", PathOf(71)), ""},
    {"TornadoFileListOverItsField", "-T", "",
     "AREA a " + PathOf(72) + "\r\n" + kShort, std::nullopt, "+",
     Tornado("Short", "C:\\SHORT\\"),
     Passed(1, "A", ValueTooLong("FileList {filelist}", 81))},
    // A Unix path gets its separator before FILES.BBS, and that counts too.
    {"TornadoUnixPathSeparatorCounts", "-T", "",
     "AREA a /srv/" + std::string(66, 'b') + "\r\n", std::nullopt, "", "",
     Passed(1, "A", ValueTooLong("FileList {filelist}", 81))},
    // 80 bytes of a ULPath, but more for a path of a line of its own.
    {"TornadoUploadPathOverItsField", "-T",
     "[FileArea]\nName \"{name}\"\nDLPath {path}\nULPath {path}\n;\n",
     "AREA a " + PathOf(81) + "\r\n", std::nullopt, "", "",
     Passed(1, "A", ValueTooLong("ULPath {path}", 81))},
    // What a remark after the value holds takes nothing from the value.
    {"TornadoRemarkAfterTheValue", "-T",
     "[FileArea]\nName \"{name}\"\nDLPath {path}\nULPath {path} ; for "
     "{name}\n;\n",
     "AREA a " + PathOf(80) + " DESC " + std::string(60, 'n') + "\r\nAREA b " +
         PathOf(81) + " DESC B\r\n",
     std::nullopt, "+",
     Lines({"[FileArea]", "Name \"" + std::string(60, 'n') + "\"",
            "DLPath " + PathOf(80),
            "ULPath " + PathOf(80) + " ; for " + std::string(60, 'n'), ";"},
           "\r\n"),
     Passed(2, "B", ValueTooLong("ULPath {path} ; for {name}", 81))},
    {"TornadoPathFillsTheLine", "-T",
     "[FileArea]\nName \"{name}\"\nDLPath {path}\n;\n",
     "AREA a " + PathOf(248) + "\r\n", std::nullopt, "+",
     Lines({"[FileArea]", "Name \"A\"", "DLPath " + PathOf(248), ";"}, "\r\n"),
     ""},
    {"TornadoPathOverTheLine", "-T",
     "[FileArea]\nName \"{name}\"\nDLPath {path}\n;\n",
     "AREA a " + PathOf(249) + "\r\n", std::nullopt, "", "",
     Passed(1, "A", TooLong("its path", "DLPath {path}", 256, "Tornado", 255))},
    // The name is cut to its own line, 103 bytes, not to the remark's.
    {"MaximusRemarkOfNameAndTag", "-M", kRemarkTemplate,
     "AREA longertag1 c:\\a\\ DESC " + std::string(100, 'n') + "\r\n" +
         "AREA tag2 c:\\b\\ DESC " + std::string(95, 'n') + "\r\n",
     std::nullopt, "+",
     Lines({"FileArea 1", "   % " + std::string(95, 'n') + " from tag2",
            "   Desc         " + std::string(95, 'n'),
            "   Download     C:\\B\\", "End FileArea"},
           NewFileEol()),
     Passed(1, "LONGERTAG1",
            TooLong("its name and tag", "% {name} from {tag}", 121, "Maximus",
                    119))},
    // A tag as long as the list keeps one, where Tornado keeps 100 bytes.
    {"TornadoGroupOfTag", "-T", "[FileArea]\nName \"{name}\"\nGroup {tag}\n;\n",
     "AREA " + std::string(101, 't') + " c:\\a\\ DESC A\r\n", std::nullopt, "",
     "",
     Passed(1, std::string(101, 'T'),
            "its tag would make the value of the line \"Group {tag}\" of its "
            "block 101 bytes long, and Tornado keeps 100 bytes of it")},
    // SILT ends a value at "%": the path would be C:\FILES\50. Tornado
    // reads it whole.
    {"MaximusPathWithPercent", "-M", "",
     "AREA pct c:\\files\\50%off\\ DESC Sale\r\n" + kShort, std::nullopt, "+",
     Maximus(1, "Short", "C:\\SHORT\\", NewFileEol()),
     Passed(
         1, "PCT",
         "its name, path or tag holds a \"%\", where Maximus's compiler, SILT, "
         "reads the rest of the line as a remark")},
    {"TornadoPathWithPercent", "-T", "",
     "AREA pct c:\\files\\50%off\\ DESC Sale\r\n", std::nullopt, "+",
     Tornado("Sale", "C:\\FILES\\50%OFF\\"), ""},
    // In a template's line of the area too, a tag as a path.
    {"MaximusTagWithPercent", "-M",
     "FileArea {number}\n   Desc         {name}\n   Download     "
     "C:\\FILES\\{tag}\nEnd FileArea\n",
     "AREA 50%off c:\\a\\ DESC Sale\r\n", std::nullopt, "", "",
     Passed(
         1, "50%OFF",
         "its name, path or tag holds a \"%\", where Maximus's compiler, SILT, "
         "reads the rest of the line as a remark")},
    // The file holds the area already: present, whatever its path.
    {"PresentWithPathOverTheLine", "-M", "",
     "AREA long " + PathOf(104) + " DESC Long\r\n",
     Maximus(1, "Long", "C:\\L\\"), ".", "", ""},
    // An area passed over adds no name: a later one of that name goes in,
    // not warned of as one an earlier area added.
    {"SameNameAfterOnePassedOver", "-T", "",
     "AREA one " + PathOf(90) +
         " DESC Same\r\nAREA two c:\\two\\ DESC Same\r\n",
     std::nullopt, "+", Tornado("Same", "C:\\TWO\\"),
     Passed(1, "ONE", ValueTooLong("FileList {filelist}", 99)), ".."},
};

class LongLines : public testing::TestWithParam<LineCase> {};

TEST_P(LongLines, PassedOverOnEveryRun) {
  const LineCase& c = GetParam();
  ScratchDir dir;
  WriteBytes(dir / "src", c.list);
  std::vector<std::string> args = {"src", "tgt", c.sw};
  if (!c.plate.empty()) {
    WriteBytes(dir / "tpl", c.plate);
    args.insert(args.begin(), {"--template", "tpl"});
  }
  if (c.target) WriteBytes(dir / "tgt", *c.target);
  const std::string after = c.target.value_or("") + c.appended;
  std::string rerun_marks = c.marks;
  for (char& m : rerun_marks) m = '.';
  for (bool rerun : {false, true}) {
    SCOPED_TRACE(rerun ? "rerun" : "first run");
    RunResult r = RunProgram(dir.path(), args);
    EXPECT_EQ(r.status, 0);
    std::string marks = !rerun                     ? c.marks
                        : c.rerun_marks != nullptr ? c.rerun_marks
                                                   : rerun_marks;
    EXPECT_EQ(Visible(r.out), Visible(Console(marks)));
    EXPECT_EQ(r.err, rerun && c.rerun_marks != nullptr ? "" : c.err);
    EXPECT_EQ(Visible(ReadBytes(dir / "tgt").value_or("(none)")),
              Visible(after));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LongLines, testing::ValuesIn(kLineCases),
                         RowName());

// A path that a map gives a ";" would be read cut there, in the first line
// of the block that holds it, by its own key: the area is passed over, on a
// rerun too; an area the map leaves alone goes in.
TEST(CutLines, PathHoldingALineEndPassedOver) {
  const struct {
    const char* sw;
    std::string plate;
    std::string line;  // the first line of the template holding the path
    const char* bbs;
  } rows[] = {
      {"-T", "", "DLPath {path}", "Tornado"},
      {"-M", "", "Download {path}", "Maximus"},
      {"-T", "[FileArea]\nName \"{name}\"\nFileList {filelist}\n;\n",
       "FileList {filelist}", "Tornado"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    ScratchDir dir;
    WriteBytes(dir / "src",
               "AREA one c:\\a\\ DESC One\r\nAREA two d:\\b\\ DESC Two\r\n");
    std::vector<std::string> args = {"--map", "c:\\=e:\\s;t\\", "src", "tgt",
                                     row.sw};
    if (!row.plate.empty()) {
      WriteBytes(dir / "tpl", row.plate);
      args.insert(args.begin(), {"--template", "tpl"});
    }
    for (const char* marks : {"+", "."}) {
      RunResult r = RunProgram(dir.path(), args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(Visible(r.out), Visible(Console(marks)));
      EXPECT_EQ(
          r.err,
          Passed(1, "ONE",
                 std::string("its path holds a \";\", where ") + row.bbs +
                     " ends what it reads of the line \"" + row.line + "\""));
      const std::string file = ReadBytes(dir / "tgt").value_or("");
      EXPECT_EQ(file.find("S;T"), std::string::npos);
      EXPECT_NE(file.find("D:\\B\\"), std::string::npos);
    }
  }
}

}  // namespace
