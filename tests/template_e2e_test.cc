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
    Refused("UnknownPlaceholder", "-T",
            "[FileArea]\nName \"{name}\"\nDLPath {Path}\n",
            "template has an unknown placeholder: tpl:3: {Path} (known: "
            "{name} {path} {filelist} {tag} {number})"),
    Refused("WrongLayout", "-M", kTornadoTemplate,
            "template holds a Tornado block, not a Maximus one: tpl:1 (use "
            "-T)"),
    Refused("NotOpenedByTheBlockLine", "-T",
            "; mine\n[FileArea]\nName \"{name}\"\n",
            "template is not a Tornado block: tpl:1: it must open with a "
            "[FileArea] line"),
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
    {"MissingTemplate",
     {"--template", "none.tpl", "src", "tgt", "-T"},
     {{"src", kList}, {"tgt", "; mine\r\n"}},
     kTitle,
     "ovx2bbs: cannot open template: none.tpl: " + Reason(Why::kNoSuchFile) +
         "\n",
     2,
     {}},
};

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
