// The sysop's own block: a template given with --template, filled in for
// every area appended, and checked against the layout before anything is
// touched.
#include <gtest/gtest.h>

#include "e2e.h"

namespace {

const std::string kList =
    "AREA newApps c:\\files\\newapps DESC New applications\r\n";

// A Tornado block with security levels, a group and a remark, every
// placeholder but {number} in it.
const std::string kTornadoTemplate =
    Lines({"[FileArea]", "Name           \"{name}\"", "DLPath         {path}",
           "FileList       {filelist}", "ULPath         {path}",
           "; from the list's area {tag}", "Scan_NewFiles  No",
           "DL_Security    20", "UL_Security    50", "List_Security  10",
           "Show_Security  10", "Group          FILES", ";"},
          "\n");

std::string TornadoFromTemplate(const std::string& eol) {
  return Lines(
      {"[FileArea]", "Name           \"New applications\"",
       "DLPath         C:\\FILES\\NEWAPPS",
       "FileList       C:\\FILES\\NEWAPPS\\FILES.BBS",
       "ULPath         C:\\FILES\\NEWAPPS", "; from the list's area newApps",
       "Scan_NewFiles  No", "DL_Security    20", "UL_Security    50",
       "List_Security  10", "Show_Security  10", "Group          FILES", ";"},
      eol);
}

// A Maximus block with its own access and a Type line.
const std::string kMaximusTemplate = Lines(
    {"FileArea {number}", "   ACS          Normal", "   Desc         {name}",
     "   Download     {path}", "   Upload       {path}", "   Type         Slow",
     "End FileArea", ";"},
    "\r\n");

std::string MaximusFromTemplate(int number, const std::string& eol) {
  return Lines(
      {"FileArea " + std::to_string(number), "   ACS          Normal",
       "   Desc         New applications", "   Download     C:\\FILES\\NEWAPPS",
       "   Upload       C:\\FILES\\NEWAPPS", "   Type         Slow",
       "End FileArea", ";"},
      eol);
}

E2eCase Templated(const char* name, const char* sw, const std::string& plate,
                  const std::optional<std::string>& target,
                  const std::string& appended) {
  FileSet before = {{"src", kList}, {"tpl", plate}};
  if (target) before["tgt"] = *target;
  return {
      name, {"--template", "tpl", "src", "tgt", sw},  before, Console("+"), "",
      0,    {{"tgt", target.value_or("") + appended}}};
}

// Refused before anything is touched: status 2, the title, one line on
// stderr, the file-area file as it was (a missing one still missing).
E2eCase Refused(const char* name, const char* sw, const std::string& plate,
                const std::string& err) {
  return {name,
          {"--template", "tpl", "src", "tgt", sw},
          {{"src", kList}, {"tpl", plate}, {"tgt", std::nullopt}},
          kTitle,
          "ovx2bbs: " + err + "\n",
          2,
          {}};
}

const E2eCase kTemplateCases[] = {
    // The template's own line ends, LF here, give way to the file's.
    Templated("TornadoIntoNewFile", "-T", kTornadoTemplate, std::nullopt,
              TornadoFromTemplate("\r\n")),
    Templated("TornadoIntoLfFile", "-T", kTornadoTemplate, "; mine\n",
              TornadoFromTemplate("\n")),
    Templated("MaximusCrLfTemplateIntoLfFile", "-M", kMaximusTemplate,
              "% mine\n", MaximusFromTemplate(1, "\n")),
    Templated("MaximusIntoCrLfFile", "-M", kMaximusTemplate,
              Maximus(1, "Old", "C:\\OLD\\"), MaximusFromTemplate(2, "\r\n")),
    // Blank lines at the end and a missing last line end change nothing; a
    // lone CR ends a line as well.
    Templated(
        "TrailingBlankLinesAndNoLastLineEnd", "-M",
        "FileArea {number}\r   Desc {name}\r\n\r\nEnd FileArea\n\n \n",
        std::nullopt,
        Lines({"FileArea 1", "   Desc New applications", "", "End FileArea"},
              NewFileEol())),
    // A block that names itself by its tag has no number.
    {"MaximusByTagVerbose",
     {"-v", "--template", "tpl", "src", "tgt", "-M"},
     {{"src", kList},
      {"tpl",
       "FileArea {tag}\n Desc {name}\n Download {path}\nEnd FileArea\n"}},
     Console("+") + "Added:\r\n  \"New applications\"  C:\\FILES\\NEWAPPS\r\n",
     "",
     0,
     {{"tgt", Lines({"FileArea newApps", " Desc New applications",
                     " Download C:\\FILES\\NEWAPPS", "End FileArea"},
                    NewFileEol())}}},
    {"DryRunWithTemplate",
     {"-n", "-v", "--template", "tpl", "src", "tgt", "-M"},
     {{"src", kList}, {"tpl", kMaximusTemplate}, {"tgt", std::nullopt}},
     Console("+") +
         "Would add:\r\n      1  \"New applications\"  C:\\FILES\\NEWAPPS\r\n",
     "",
     0,
     {}},
    Refused("NoNameLine", "-T", "[FileArea]\nDLPath {path}\n",
            "template has no name line: tpl (a Tornado block names its area "
            "with Name \"{name}\")"),
    Refused("TwoNameLines", "-M",
            "FileArea {number}\nDesc {name}\nDescription {name}\nEnd "
            "FileArea\n",
            "template has a second name line: tpl:3: the rerun finds an area "
            "by its one name line"),
    Refused("NameLineNotAsRead", "-T", "[FileArea]\nName {name} ({tag})\n",
            "template's name line is not as the BBS reads it: tpl:2: it must "
            "read Name \"{name}\""),
    Refused("SynchronetPlaceholderInTornado", "-T",
            "[FileArea]\nName \"{name}\"\nDLPath {code}\n",
            "template has a placeholder the layout has no value for: tpl:3: "
            "{code} and {shortname} are Synchronet's"),
    Refused("UnknownPlaceholder", "-T",
            "[FileArea]\nName \"{name}\"\nDLPath {Path}\n",
            "template has an unknown placeholder: tpl:3: {Path} (known: "
            "{name} {path} {filelist} {tag} {number} {code} {shortname})"),
    Refused("WrongLayout", "-M", kTornadoTemplate,
            "template holds a Tornado block, not a Maximus one: tpl:1 (use "
            "-T)"),
    // Remarks and blank lines may stand before the block's first line, and
    // are kept; any other line may not.
    Templated("RemarksBeforeTheBlockLine", "-T",
              "; new areas\n\n  ; from the list\n[FileArea]\nName "
              "\"{name}\"\nDLPath {path}\n",
              std::nullopt,
              Lines({"; new areas", "", "  ; from the list", "[FileArea]",
                     "Name \"New applications\"", "DLPath C:\\FILES\\NEWAPPS"},
                    "\r\n")),
    Templated("MaximusRemarksBeforeTheBlockLine", "-M",
              "% new areas\n; from the list\nFileArea {number}\nDesc "
              "{name}\nEnd FileArea\n",
              Maximus(1, "Old", "C:\\OLD\\"),
              Lines({"% new areas", "; from the list", "FileArea 2",
                     "Desc New applications", "End FileArea"},
                    "\r\n")),
    // What follows a ";" is a remark to Tornado, whatever it holds.
    Templated("TornadoRemarkAfterAValue", "-T",
              "[FileArea]\nName \"{name}\"\nDLPath {path} ; [x] #x {1-2}\n",
              std::nullopt,
              Lines({"[FileArea]", "Name \"New applications\"",
                     "DLPath C:\\FILES\\NEWAPPS ; [x] #x {1-2}"},
                    "\r\n")),
    Refused("NotOpenedByTheBlockLine", "-T",
            "; mine\nDLPath {path}\n[FileArea]\nName \"{name}\"\n",
            "template is not a Tornado block: tpl:2: it must open with a "
            "[FileArea] line"),
    Refused("OnlyRemarks", "-T", "; a block\n\n; to come\n",
            "template is not a Tornado block: tpl:1: it must open with a "
            "[FileArea] line"),
    Refused("OtherLayoutAfterRemarks", "-M", "; mine\n" + kTornadoTemplate,
            "template holds a Tornado block, not a Maximus one: tpl:2 (use "
            "-T)"),
    Refused("MaximusWithoutEnd", "-M",
            "FileArea {number}\nDesc {name}\n; no end\n",
            "template is not a Maximus block: tpl:2: it must end with an End "
            "FileArea line"),
    Refused("MaximusFixedNumber", "-M",
            "FileArea 7\nDesc {name}\nEnd FileArea\n",
            "template is not a Maximus block: tpl:1: its first line must read "
            "FileArea {number} or FileArea {tag}"),
    Refused("TwoBlocks", "-T",
            "[FileArea]\nName \"{name}\"\n[FileArea]\nName \"{name}\"\n",
            "template is not a Tornado block: tpl:3: a template is one block: "
            "a second [FileArea] line"),
    Refused("NoRoomForTheName", "-M",
            "FileArea {number}\nDesc " + std::string(120, ' ') +
                "{name}\nEnd FileArea\n",
            "template's name line leaves no room for a name: tpl:2: the BBS "
            "reads 119 bytes of a line"),
    Refused("Empty", "-M", "\r\n\r\n", "template is empty: tpl"),
    // A template that cannot be read fails as any file does: status 1.
    {"MissingTemplate",
     {"--template", "none.tpl", "src", "tgt", "-T"},
     {{"src", kList}, {"tgt", "; mine\r\n"}},
     kTitle,
     "ovx2bbs: cannot open template: none.tpl: " + Reason(Why::kNoSuchFile) +
         "\n",
     1,
     {}},
    {"TemplateInAMissingFolder",
     {"--template", "none/new.tpl", "src", "tgt", "-T"},
     {{"src", kList}, {"tgt", std::nullopt}},
     kTitle,
     "ovx2bbs: cannot open template: none/new.tpl: " +
         Reason(Why::kNoSuchPath) + "\n",
     1,
     {}},
    // Quiet, a template's failure is one line on stderr, no title.
    {"QuietRefused",
     {"-q", "--template", "tpl", "src", "tgt", "-T"},
     {{"src", kList}, {"tpl", "FileArea {number}\n"}, {"tgt", std::nullopt}},
     "",
     "ovx2bbs: template holds a Maximus block, not a Tornado one: tpl:1 (use "
     "-M)\n",
     2,
     {}},
    {"QuietMissingTemplate",
     {"-q", "--template", "none.tpl", "src", "tgt", "-M"},
     {{"src", kList}, {"tgt", std::nullopt}},
     "",
     "ovx2bbs: cannot open template: none.tpl: " + Reason(Why::kNoSuchFile) +
         "\n",
     1,
     {}},
    {"QuietRefusedTemplate",
     {"-q", "-v", "--exit-code", "--template", "tpl", "src", "tgt", "-M"},
     {{"src", kList}, {"tpl", "FileArea {number}\nEnd FileArea\n"}},
     "",
     "ovx2bbs: template has no name line: tpl (a Maximus block names its "
     "area with Desc {name})\n",
     2,
     {{"tgt", std::nullopt}}},
    Refused("TooLong", "-T",
            "[FileArea]\nName \"{name}\"\n;" + std::string(65536, ' ') + "\n",
            "template is too long: tpl: more than 65536 bytes"),
};

// A template that reads back as more than its one area, or as an area of
// another name, by the BBS's own parser or by the next run: each line that
// makes it so is named, status 2, nothing touched. Seen with Tornado's parser
// and SILT.
const E2eCase kMisreadCases[] = {
    // Tornado ends an area at any line that begins with "[", whatever
    // follows: the rest of the block would be a nameless area.
    Refused("TornadoOtherSection", "-T",
            "[FileArea]\nName \"{name}\"\n[Extra]\nDLPath {path}\n;\n",
            "template is not a Tornado block: tpl:3: Tornado opens another "
            "area at every line that begins with \"[\""),
    Refused("TornadoBlockLineWithMore", "-T",
            "[FileArea]\nName \"{name}\"\n[FileArea]x\nDLPath {path}\n;\n",
            "template is not a Tornado block: tpl:3: Tornado opens another "
            "area at every line that begins with \"[\""),
    Refused("TornadoSectionAfterATab", "-T",
            "[FileArea]\nName \"{name}\"\n\t  [Extra] ; mine\n;\n",
            "template is not a Tornado block: tpl:3: Tornado opens another "
            "area at every line that begins with \"[\""),
    Refused("TornadoNodeRange", "-T",
            "[FileArea]\nName \"{name}\"\n{1-65535} Name \"Hijacked\"\n;\n",
            "template is not a Tornado block: tpl:3: Tornado reads a line that "
            "begins with \"{\" as one for the nodes it names ({from-to})"),
    Refused("TornadoDefine", "-T",
            "[FileArea]\nName \"{name}\"\n#define C:\\FILES D:\\EVIL\n"
            "DLPath {path}\n",
            "template is not a Tornado block: tpl:3: Tornado reads a line that "
            "begins with \"#\" as a directive (#include, #define)"),
    Refused("TornadoInclude", "-T",
            "[FileArea]\nName \"{name}\"\n  #INCLUDE more.ctl\n;\n",
            "template is not a Tornado block: tpl:3: Tornado reads a line that "
            "begins with \"#\" as a directive (#include, #define)"),
    // A ";" outside quotes ends what Tornado reads of a line; inside them it
    // does not.
    Refused("TornadoRangeAfterAQuotedRemark", "-T",
            "[FileArea]\nName \"{name}\"\n\"x;\" [Extra]\n{2-3}\n;\n",
            "template is not a Tornado block: tpl:4: Tornado reads a line that "
            "begins with \"{\" as one for the nodes it names ({from-to})"),
    Refused(
        "TornadoNulInAKey", "-T",
        std::string("[FileArea]\nName \"{name}\"\nDL\0Path {path}\n;\n", 40),
        "template is not a Tornado block: tpl:3: it holds a NUL byte "
        "(0x00), which the BBS does not read as text"),
    Refused("TornadoEndOfFileMark", "-T",
            "[FileArea]\nName \"{name}\"\nGroup ALL\x1A\n;\n",
            "template is not a Tornado block: tpl:3: it holds an end-of-file "
            "mark (0x1A): the BBS and the next run read no further"),
    // Its first line would be read twice, and the second time lost at the
    // end of the file: the last area appended would have no name.
    Refused("TornadoOneLineArea", "-T", "[FileArea]\nName \"{name}\"\n\n",
            "template is not a Tornado block: tpl:2: Tornado drops the first "
            "line of an area when no line follows it at the end of the file (a "
            "remark line after it will do)"),
    // Tornado reads 255 bytes of a line: the quote that closes the name
    // would be lost.
    Refused("TornadoNameLineBeyondItsLine", "-T",
            "[FileArea]\nName" + std::string(251, ' ') + "\"{name}\"\n;\n",
            "template's name line leaves no room for a name: tpl:2: the BBS "
            "reads 255 bytes of a line"),
    // Tornado takes the line for an unknown key; the next run, which parts
    // words at control bytes, for a second name.
    Refused("TornadoNameAfterAControlByte", "-T",
            "[FileArea]\nName \"{name}\"\n\x01Name \"Other\"\n;\n",
            "template has a second name line: tpl:3: the next run reads one "
            "there"),
    // The area's own value would make the line: a name "#define ..." or a
    // tag "[x]".
    Refused("TornadoPlaceholderAsKey", "-T",
            "[FileArea]\nName \"{name}\"\n{tag} x\n;\n",
            "template is not a Tornado block: tpl:3: a placeholder in a line's "
            "first word: the area's value would make the line's key"),
    Refused("MaximusPlaceholderInKey", "-M",
            "FileArea {number}\nDesc {name}\nX{tag}\nEnd FileArea\n",
            "template is not a Maximus block: tpl:3: a placeholder in a line's "
            "first word: the area's value would make the line's key"),
    // SILT ends the area at the first line whose first word is End, in any
    // case: what follows is read as statements, "Include" reading a file.
    Refused("MaximusEndBeforeItsEnd", "-M",
            "FileArea {number}\nDesc {name}\nend\nInclude /etc/x.ctl\nEnd "
            "FileArea\n",
            "template is not a Maximus block: tpl:3: SILT ends the area at a "
            "line whose first word is End, and reads the lines after it as "
            "statements"),
    Refused("MaximusEndAfterAMark", "-M",
            "FileArea {number}\nDesc {name}\n  END % of the area\n"
            "Download {path}\nEnd FileArea\n",
            "template is not a Maximus block: tpl:3: SILT ends the area at a "
            "line whose first word is End, and reads the lines after it as "
            "statements"),
    // A line longer than SILT reads at a time: its tail, here "End", is read
    // as a line of its own.
    Refused("MaximusLongRemarkInTheArea", "-M",
            "FileArea {number}\nDesc {name}\n% " + std::string(117, ' ') +
                "End\nEnd FileArea\n",
            "template is not a Maximus block: tpl:3: SILT reads 119 bytes of a "
            "line in an area, and the rest as a line of its own"),
    Refused("MaximusLongRemarkAfterTheArea", "-M",
            "FileArea {number}\nDesc {name}\nEnd FileArea\n% " +
                std::string(252, ' ') + "Include x\n",
            "template is not a Maximus block: tpl:4: SILT reads 254 bytes of a "
            "line, and the rest as a line of its own"),
    Refused("MaximusNul", "-M",
            std::string("FileArea {number}\nDesc {name}\nUp\0load {path}\nEnd "
                        "FileArea\n",
                        58),
            "template is not a Maximus block: tpl:3: it holds a NUL byte "
            "(0x00), which the BBS does not read as text"),
    Refused("MaximusNameAfterAControlByte", "-M",
            "FileArea {number}\nDesc {name}\n\x02"
            "Description Other\nEnd "
            "FileArea\n",
            "template has a second name line: tpl:3: the next run reads one "
            "there"),
};

class TemplateMisread : public testing::TestWithParam<E2eCase> {};

TEST_P(TemplateMisread, IsRefused) { CheckCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, TemplateMisread,
                         testing::ValuesIn(kMisreadCases), RowName());

class TemplateRun : public testing::TestWithParam<E2eCase> {};

TEST_P(TemplateRun, RunsAsExpected) { CheckCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, TemplateRun, testing::ValuesIn(kTemplateCases),
                         RowName());

// The built-in block, printed as a template and given back, makes the very
// bytes a run without a template makes, into a new file and onto an old one.
TEST(PrintedTemplate, GivenBackChangesNothing) {
  const std::string list = kList + "AREA u /srv/Files/u DESC Unix files\r\n";
  for (const char* sw : {"-T", "-M"}) {
    SCOPED_TRACE(sw);
    ScratchDir dir;
    RunResult printed = RunProgram(dir.path(), {"--print-template", sw});
    ASSERT_EQ(printed.status, 0);
    EXPECT_EQ(printed.err, "");
    WriteBytes(dir / "tpl", printed.out);
    WriteBytes(dir / "src", list);
    for (const char* file : {"plain", "templated"}) {
      WriteBytes(dir / file, "; old\r\n");
    }
    RunResult plain = RunProgram(dir.path(), {"src", "plain", sw});
    RunResult templated =
        RunProgram(dir.path(), {"--template", "tpl", "src", "templated", sw});
    EXPECT_EQ(templated.status, 0);
    EXPECT_EQ(Visible(templated.out), Visible(plain.out));
    EXPECT_EQ(Visible(ReadBytes(dir / "templated").value_or("")),
              Visible(ReadBytes(dir / "plain").value_or("")));
  }
}

// A name line longer before the name than the built-in one leaves less room:
// the name is cut so that Maximus reads the line whole (119 bytes), on a
// character boundary, and the rerun finds the area by the name as cut.
TEST(TemplateNames, CutToFitTheLine) {
  const std::string prefix = "   Desc" + std::string(33, ' ');  // 40 bytes
  const std::string plate =
      "FileArea {number}\n" + prefix + "{name}\nEnd FileArea\n";
  const std::string name = std::string(78, 'n') + " " + std::string(30, 'm');
  ScratchDir dir;
  WriteBytes(dir / "tpl", plate);
  WriteBytes(dir / "src", "AREA t c:\\t\\ DESC " + name + "\r\n");
  const std::vector<std::string> args = {"--template", "tpl", "src", "tgt",
                                         "-M"};
  RunResult first = RunProgram(dir.path(), args);
  EXPECT_EQ(first.status, 0);
  // 79 bytes of room: the cut falls right after the blank, which goes too.
  const std::string expected =
      Lines({"FileArea 1", prefix + std::string(78, 'n'), "End FileArea"},
            NewFileEol());
  EXPECT_EQ(ReadBytes(dir / "tgt"), expected);
  RunResult again = RunProgram(dir.path(), args);
  EXPECT_EQ(Visible(again.out), Visible(Console(".")));
  EXPECT_EQ(ReadBytes(dir / "tgt"), expected);
}

}  // namespace

namespace {

// A block named by its tag is the area of that name to Maximus, which finds
// areas by their names in any case of their letters: the file holds the area
// when it holds a block of that tag, whatever its description. A tag SILT
// would refuse as an area's name (a ".", which divides divisions; more bytes
// than Maximus keeps) is passed over with a warning on its list line, on
// every run, and nothing of it is written.
TEST(TemplateTags, NameTheAreasAsMaximusDoes) {
  const std::string longest(63, 'U');
  const std::string too_long(64, 'T');
  const std::string list =
      "AREA R50.SOFT c:\\files\\r50 DESC Soft\r\n"
      "AREA dup c:\\files\\a DESC First\r\n"
      "AREA DUP c:\\files\\b DESC Second\r\n"
      "AREA " +
      too_long +
      " c:\\files\\t DESC Long\r\n"
      "AREA old c:\\files\\old DESC Renamed\r\n"
      "AREA " +
      longest + " c:\\files\\u DESC Longest\r\n";
  const std::string before =
      "FileArea OLD\n Desc Old files\n Download C:\\OLD\nEnd FileArea\n";
  ScratchDir dir;
  WriteBytes(dir / "src", list);
  WriteBytes(dir / "tgt", before);
  WriteBytes(dir / "tpl",
             "FileArea {tag}\n Desc {name}\n Download {path}\nEnd FileArea\n");
  const std::vector<std::string> args = {"--template", "tpl", "src", "tgt",
                                         "-M"};
  const std::string dotted =
      Warning(1,
              "area R50.SOFT is passed over: SILT refuses a \".\" in the name "
              "of an area (it divides divisions)");
  const std::string overlong =
      Warning(4, "area " + too_long +
                     " is passed over: Maximus keeps at most 63 bytes of the "
                     "name of an area");
  RunResult first = RunProgram(dir.path(), args);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(Visible(first.out), Visible(Console("+..+")));
  EXPECT_EQ(first.err, dotted +
                           Warning(3,
                                   "area DUP is not added: an earlier area of "
                                   "this list has the same tag") +
                           overlong);
  const std::string expected =
      before + Lines({"FileArea dup", " Desc First", " Download C:\\FILES\\A",
                      "End FileArea", "FileArea " + longest, " Desc Longest",
                      " Download C:\\FILES\\U", "End FileArea"},
                     "\n");
  EXPECT_EQ(ReadBytes(dir / "tgt"), expected);
  // The rerun finds every area by its tag, and refuses the same two again.
  RunResult again = RunProgram(dir.path(), args);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(Visible(again.out), Visible(Console("....")));
  EXPECT_EQ(again.err, dotted + overlong);
  EXPECT_EQ(ReadBytes(dir / "tgt"), expected);
}

}  // namespace
