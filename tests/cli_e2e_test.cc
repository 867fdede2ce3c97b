// The sysop's command line around the three arguments: help, version, options,
// warnings that point at the list's line, and the check that the file-area file
// is of the selected layout.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iostream>

#include "e2e.h"

namespace {

const std::string kUsage = UsageText();

const char kVersion[] = "ovx2bbs 1.3.0\r\n";

class CommandLine : public testing::TestWithParam<E2eCase> {};

TEST_P(CommandLine, RunsAsExpected) { CheckCase(GetParam()); }

const std::string kList = "AREA a c:\\a\\ DESC Apps\r\n";

const E2eCase kCommandLines[] = {
    {"Version", {"--version"}, {}, kVersion, "", 0, {}},
    // A file named like an option still works in a run of three arguments.
    {"FileNamedLikeAnOption",
     {"-n", "tgt", "-T"},
     {{"-n", kList}},
     Console("+"),
     "",
     0,
     {{"tgt", Tornado("Apps", "C:\\A\\")}}},
    {"UnknownOption",
     {"-x", "src", "tgt", "-T"},
     {{"src", kList}},
     kUsage,
     "ovx2bbs: unknown option: -x\n",
     2,
     {}},
    {"OptionAfterTheArguments",
     {"src", "tgt", "-T", "-n"},
     {{"src", kList}},
     kUsage,
     "ovx2bbs: options go before the three arguments: -n\n",
     2,
     {}},
    {"DoubleDashEndsOptions",
     {"-v", "--", "-n", "tgt", "-T"},
     {{"-n", kList}},
     Console("+") + "Added:\r\n  \"Apps\"  C:\\A\\\r\n",
     "",
     0,
     {{"tgt", Tornado("Apps", "C:\\A\\")}}},
    {"TooManyArgumentsAfterOptions",
     {"-n", "src", "tgt", "-T", "extra"},
     {{"src", kList}},
     kUsage,
     "ovx2bbs: too many arguments: extra\n",
     2,
     {}},
    {"VerboseTornado",
     {"-v", "src", "tgt", "-T"},
     {{"src", kList + "AREA b /srv/b/ DESC Old\r\n"},
      {"tgt", Tornado("Old", "/srv/b/")}},
     Console("+.") + "Added:\r\n  \"Apps\"  C:\\A\\\r\n",
     "",
     0,
     {{"tgt", Tornado("Old", "/srv/b/") + Tornado("Apps", "C:\\A\\")}}},
    {"VerboseMaximusGivesNumbers",
     {"--verbose", "src", "tgt", "-M"},
     {{"src", kList + "AREA b c:\\b\\\r\n"},
      {"tgt", "FileArea 7\r\nEnd FileArea\r\n"}},
     Console("++") +
         "Added:\r\n      1  \"Apps\"  C:\\A\\\r\n      2  \"B\"  C:\\B\\\r\n",
     "",
     0,
     {{"tgt", "FileArea 7\r\nEnd FileArea\r\n" + Maximus(1, "Apps", "C:\\A\\") +
                  Maximus(2, "B", "C:\\B\\")}}},
    // Warnings name the list's line where the area's AREA stands; the run and
    // its status go on as before.
    {"ForgottenPathPassesTheAreaOver",
     {"src", "tgt", "-T"},
     {{"src",
       "; remark\r\nAREA newapps DESC New apps\r\nAREA b c:\\b\\ DESC "
       "Intact\r\n"}},
     Console("+"),
     Warning(2,
             "area NEWAPPS has no path (DESC follows its tag); the area is "
             "passed over"),
     0,
     {{"tgt", Tornado("Intact", "C:\\B\\")}}},
    {"KeywordForTag",
     {"src", "tgt", "-M"},
     {{"src", "AREA\r\nLINKS 2:5020/1\r\nAREA b c:\\b\\\r\n"}},
     Console("+"),
     Warning(1,
             "AREA is followed by LINKS instead of a tag and a path; the area "
             "is passed over"),
     0,
     {{"tgt", Maximus(1, "B", "C:\\B\\", NewFileEol())}}},
    {"ListEndsBeforePath",
     {"src", "tgt", "-T"},
     {{"src", kList + "\r\nAREA last"}},
     Console("+"),
     Warning(3,
             "the list ends before the path of area LAST; the area is passed "
             "over"),
     0,
     {{"tgt", Tornado("Apps", "C:\\A\\")}}},
    {"AreaInsideDescription",
     {"src", "tgt", "-T"},
     {{"src", "AREA l c:\\l\\\r\nDESC Local area network c:\\n\\\r\n"}},
     Console("++"),
     AreaInDescription(2, "area", "L"),
     0,
     {{"tgt", Tornado("Local", "C:\\L\\") + Tornado("NETWORK", "C:\\N\\")}}},
    {"PathThatIsNoDirectory",
     {"src", "tgt", "-T"},
     {{"src", "\r\n\r\nAREA t tools\r\n"}},
     Console("+"),
     Warning(3,
             "the path tools of area T does not look like a directory (no \\, "
             "/ or :)"),
     0,
     {{"tgt", Tornado("T", "TOOLS")}}},
    // A lone LF, a lone CR and CR LF each end one line.
    {"LineNumbersCountEveryLineEnd",
     {"src", "tgt", "-T"},
     {{"src", "\n\r\r\nAREA t tools\r\n"}},
     Console("+"),
     NotDirectory(4, "tools", "T"),
     0,
     {{"tgt", Tornado("T", "TOOLS")}}},
    {"SameNameTwiceInTheList",
     {"src", "tgt", "-T"},
     {{"src", kList + "AREA b c:\\b\\ DESC Apps\r\n"},
      {"tgt", "[FileArea]\r\nName \"Old\"\r\n"}},
     Console("+."),
     Warning(2,
             "area B is not added: an earlier area of this list has the same "
             "name, \"Apps\""),
     0,
     {{"tgt", "[FileArea]\r\nName \"Old\"\r\n" + Tornado("Apps", "C:\\A\\")}}},
    // The file-area file must look like the selected layout; the wrong one is
    // refused before anything is touched.
    {"ArgumentsSwappedTornado",
     {"tgt", "src", "-T"},
     {{"src", kList}, {"tgt", Tornado("Apps", "C:\\A\\")}},
     kTitle,
     "ovx2bbs: target file has Area lines but no [FileArea] line, so it is not "
     "a Tornado file: src (an areas list? It is the first argument)\n",
     1,
     {}},
    {"ArgumentsSwappedMaximus",
     {"tgt", "src", "-M"},
     {{"src", "AREA a c:\\a\\\r\nDESC Apps\r\n"}, {"tgt", ""}},
     kTitle,
     "ovx2bbs: target file has Desc lines but no FileArea line, so it is not "
     "a Maximus file: src (an areas list? It is the first argument)\n",
     1,
     {}},
    {"MaximusSwitchOnTornadoFile",
     {"src", "tgt", "-M"},
     {{"src", kList}, {"tgt", Tornado("Old", "C:\\O\\")}},
     kTitle,
     "ovx2bbs: target file holds Tornado areas, not Maximus ones: tgt (use "
     "-T)\n",
     1,
     {}},
    // Real control files open with "%" remarks: the block lines after them
    // still tell the layout.
    {"TornadoSwitchOnMaximusFileAfterRemarks",
     {"src", "tgt", "-T"},
     {{"src", kList}, {"tgt", "% my areas\r\n" + Maximus(1, "Old", "C:\\O\\")}},
     kTitle,
     "ovx2bbs: target file holds Maximus areas, not Tornado ones: tgt (use "
     "-M)\n",
     1,
     {}},
    {"TornadoSwitchOnMaximusFile",
     {"src", "tgt", "-T"},
     {{"src", kList}, {"tgt", Maximus(1, "Old", "C:\\O\\")}},
     kTitle,
     "ovx2bbs: target file holds Maximus areas, not Tornado ones: tgt (use "
     "-M)\n",
     1,
     {}},
    {"RemarksOnlySuitEither",
     {"src", "tgt", "-M"},
     {{"src", kList}, {"tgt", "; areas follow\r\n"}},
     Console("+"),
     "",
     0,
     {{"tgt", "; areas follow\r\n" + Maximus(1, "Apps", "C:\\A\\")}}},
    // Blank lines, separators and the remarks of the layout only: still a
    // file-area file, for Maximus with its "%" remarks too.
    {"BlankLinesAndRemarksAccepted",
     {"src", "tgt", "-M"},
     {{"src", kList},
      {"tgt", "\xEF\xBB\xBF\r\n  \t\"\r\n% Maximus remark\r\n  ; mine\n"}},
     Console("+"),
     "",
     0,
     {{"tgt", "\xEF\xBB\xBF\r\n  \t\"\r\n% Maximus remark\r\n  ; mine\n" +
                  Maximus(1, "Apps", "C:\\A\\", "\r\n")}}},
    // Any other text file given by mistake is left alone: blocks appended to
    // it would spoil it.
    {"PlainTextRefused",
     {"src", "x.txt", "-T"},
     {{"src", kList},
      {"x.txt", "; notes\r\n\r\nhello world\nthis is not a BBS file\n"}},
     kTitle,
     "ovx2bbs: target file has no [FileArea] line, so it is not a Tornado "
     "file: x.txt: line 3 is neither blank nor a remark\n",
     1,
     {}},
    {"ShellScriptRefused",
     {"src", "run.sh", "-M"},
     {{"src", kList}, {"run.sh", "#!/bin/sh\n# starts the BBS\nexec bbs\n"}},
     kTitle,
     "ovx2bbs: target file has no FileArea line, so it is not a Maximus "
     "file: run.sh: line 1 is neither blank nor a remark\n",
     1,
     {}},
    {"PercentIsNoTornadoRemark",
     {"src", "tgt", "-T"},
     {{"src", kList}, {"tgt", "; one\r\n% two\r\n"}},
     kTitle,
     "ovx2bbs: target file has no [FileArea] line, so it is not a Tornado "
     "file: tgt: line 2 is neither blank nor a remark\n",
     1,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, testing::ValuesIn(kCommandLines),
                         RowName());

// A mistake on the command line is named on stderr, one line, before the
// usage; stdout and the status are those of any wrong command line, and no
// file is made or touched.
class Mistake : public testing::TestWithParam<E2eCase> {};

TEST_P(Mistake, IsNamedBeforeTheUsage) { CheckCase(GetParam()); }

const std::string kInvalid = std::string(kTitle) + "Invalid switch!\r\n";
const std::string kOld = Tornado("Old", "C:\\O\\");

E2eCase Named(const char* name, std::vector<std::string> args,
              const std::string& out, const std::string& line) {
  return {name,
          std::move(args),
          {{"src", kList}, {"tgt", kOld}, {"new", std::nullopt}},
          out,
          "ovx2bbs: " + line + "\n",
          2,
          {}};
}

const E2eCase kMistakes[] = {
    Named("UnknownLongOption", {"--bogus", "src", "tgt", "-T"}, kUsage,
          "unknown option: --bogus"),
    Named("UnknownOptionAlone", {"--bogus"}, kUsage, "unknown option: --bogus"),
    Named("UnknownOptionAfterKnownOnes",
          {"-v", "--strict", "-x", "src", "tgt", "-T"}, kUsage,
          "unknown option: -x"),
    Named("CharsetNotKnown", {"--charset", "koi8-r", "src", "tgt", "-T"},
          kUsage, "--charset takes cp866, utf-8 or cp437, not koi8-r"),
    // The usage as the table's lines make it, written out once.
    Named("UsageNamesEveryLayout", {"--charset", "cp850", "src", "tgt", "-S"},
          std::string(kTitle) +
              "Example: ovx2bbs.exe ovxareas.ini filearea.ctl <switch>\r\n"
              "Available switches are:\r\n"
              "  -T - convert to Tornado 1.x BBS\r\n"
              "  -M - convert to Maximus 3.x BBS\r\n"
              "  -S - convert to Synchronet 3.19+ BBS (file.ini)\r\n",
          "--charset takes cp866, utf-8 or cp437, not cp850"),
    // The value is told apart from the arguments it would leave too few of.
    Named("CharsetCutsIntoTheArguments", {"--charset", "utf-8", "tgt", "-T"},
          kUsage,
          "3 arguments needed (areas list, file-area file, switch), not 2"),
    Named("TemplateCutsIntoTheArguments",
          {"-q", "--template", "src", "tgt", "-T"}, kUsage,
          "3 arguments needed (areas list, file-area file, switch), not 2"),
    Named("VerboseAfterTheArguments", {"src", "tgt", "-M", "-v"}, kUsage,
          "options go before the three arguments: -v"),
    Named("LongOptionAfterTheArguments",
          {"-q", "src", "tgt", "-T", "--exit-code"}, kUsage,
          "options go before the three arguments: --exit-code"),
    Named("CharsetAfterTheArguments",
          {"src", "tgt", "-T", "--charset", "utf-8"}, kUsage,
          "options go before the three arguments: --charset"),
    // After "--" every word is an argument, an option's name too.
    Named("OptionAfterTheEndOfOptions", {"--", "src", "tgt", "-T", "-v"},
          kUsage, "too many arguments: -v"),
    Named("OneArgument", {"src"}, kUsage,
          "3 arguments needed (areas list, file-area file, switch), not 1"),
    Named("HelpWithMore", {"--help", "src"}, kUsage,
          "--help stands alone, with nothing after it"),
    Named("PrintTemplateOfNoLayout", {"--print-template", "-X"}, kUsage,
          "--print-template takes -T, -M or -S, not -X"),
    Named("PrintTemplateWithoutSwitch", {"--print-template"}, kUsage,
          "--print-template takes one switch: -T, -M or -S"),
    Named("InvalidSwitch", {"src", "new", "-X"}, kInvalid,
          "invalid switch: -X"),
    Named("SlashSwitchOfNoLayout", {"src", "new", "/X"}, kInvalid,
          "invalid switch: /X"),
    Named("SwitchAfterOptions", {"-n", "-v", "src", "new", "-Tx"}, kInvalid,
          "invalid switch: -Tx"),
};

INSTANTIATE_TEST_SUITE_P(Cases, Mistake, testing::ValuesIn(kMistakes),
                         RowName());

// "/T" and "/M" select their layouts as "-T" and "-M" do, in either letter
// case, and print the same template.
TEST(SlashSwitch, SelectsTheLayoutAsTheDashDoes) {
  for (const char* sw : {"T", "t", "M", "m"}) {
    SCOPED_TRACE(sw);
    RunResult runs[2];
    std::optional<std::string> after[2];
    for (int slash = 0; slash < 2; ++slash) {
      ScratchDir dir;
      WriteBytes(dir / "src", kList + "AREA u /srv/u/\r\n");
      const std::string arg = (slash ? "/" : "-") + std::string(sw);
      runs[slash] = RunProgram(dir.path(), {"-v", "src", "tgt", arg});
      after[slash] = ReadBytes(dir / "tgt");
    }
    EXPECT_EQ(runs[1].status, 0);
    EXPECT_EQ(Visible(runs[1].out), Visible(runs[0].out));
    EXPECT_EQ(runs[1].err, runs[0].err);
    EXPECT_EQ(after[1], after[0]);
    EXPECT_NE(after[1]->find("C:\\A\\"), std::string::npos);
  }
  ScratchDir dir;
  for (const char* sw : {"M", "T"}) {
    RunResult dash =
        RunProgram(dir.path(), {"--print-template", "-" + std::string(sw)});
    RunResult slash =
        RunProgram(dir.path(), {"--print-template", "/" + std::string(sw)});
    EXPECT_EQ(slash.status, 0);
    EXPECT_EQ(slash.out, dash.out);
  }
}

// With --exit-code a run that added an area, or with -n would add one, ends
// with 3; one that added none with 0; a failure with 1 and a wrong command
// line with 2 as always. Without it, an addition ends with 0.
class ExitCode : public testing::TestWithParam<E2eCase> {};

TEST_P(ExitCode, TellsWhetherAreasWereAdded) { CheckCase(GetParam()); }

const std::string kTwo = kList + "AREA b c:\\b\\ DESC Old\r\n";
const std::string kOldB = Tornado("Old", "C:\\B\\");

const E2eCase kExitCodes[] = {
    {"Added",
     {"--exit-code", "src", "tgt", "-T"},
     {{"src", kTwo}, {"tgt", kOldB}},
     Console("+."),
     "",
     3,
     {{"tgt", kOldB + Tornado("Apps", "C:\\A\\")}}},
    {"AddedWithoutTheOption",
     {"src", "tgt", "-T"},
     {{"src", kTwo}, {"tgt", kOldB}},
     Console("+."),
     "",
     0,
     {{"tgt", kOldB + Tornado("Apps", "C:\\A\\")}}},
    {"WouldAdd",
     {"-n", "--exit-code", "src", "tgt", "-M"},
     {{"src", kTwo}},
     Console("++"),
     "",
     3,
     {{"tgt", std::nullopt}}},
    {"NothingToAdd",
     {"--exit-code", "-q", "src", "tgt", "-T"},
     {{"src", kTwo}, {"tgt", kOldB + Tornado("Apps", "C:\\A\\")}},
     "",
     "",
     0,
     {}},
    {"WouldAddNothing",
     {"--dry-run", "--exit-code", "src", "tgt", "-T"},
     {{"src", kTwo}, {"tgt", kOldB + Tornado("Apps", "C:\\A\\")}},
     Console(".."),
     "",
     0,
     {}},
    // Areas passed over are no additions.
    {"OnlyAreasPassedOver",
     {"--exit-code", "-q", "src", "tgt", "-T"},
     {{"src", "AREA x DESC No path\r\n"}},
     "",
     Warning(1,
             "area X has no path (DESC follows its tag); the area is passed "
             "over"),
     0,
     {{"tgt", ""}}},
    {"FailureBeforeAnyArea",
     {"--exit-code", "missing", "tgt", "-T"},
     {},
     kTitle,
     "ovx2bbs: cannot open source file: missing: " + Reason(Why::kNoSuchFile) +
         "\n",
     1,
     {{"tgt", ""}}},
    {"WrongCommandLine",
     {"--exit-code", "src", "tgt", "-T", "-v"},
     {{"src", kTwo}},
     kUsage,
     "ovx2bbs: options go before the three arguments: -v\n",
     2,
     {{"tgt", std::nullopt}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExitCode, testing::ValuesIn(kExitCodes),
                         RowName());

// A failure after areas went in is still a failure: 1, never 3.
TEST(ExitCodeAfterAFailure, IsOne) {
  ScratchDir dir;
  const std::string before = Tornado("Old", "C:\\B\\");
  WriteBytes(dir / "src", Areas(2000));
  WriteBytes(dir / "tgt", before);
  RunOptions options;
  options.file_size_limit = static_cast<long>(before.size()) + 100000;
  RunResult r =
      RunProgram(dir.path(), {"--exit-code", "src", "tgt", "-T"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ovx2bbs: cannot write target file: tgt: " +
                       Reason(Why::kTooLarge) + "\n");
  auto after = ReadBytes(dir / "tgt");
  ASSERT_TRUE(after);
  EXPECT_GT(after->size(), before.size()) << "no block went in first";
}

// With --strict, an area the reading warns of is passed over instead of
// appended, its warning saying so; areas read cleanly beside it go in.
class Strict : public testing::TestWithParam<E2eCase> {};

TEST_P(Strict, PassesOverWhatItWarnsOf) { CheckCase(GetParam()); }

std::string StrictWarning(int line, const std::string& what) {
  return Warning(line, what + "; the area is passed over (--strict)");
}

const std::string kIntact = "AREA ok c:\\ok\\ DESC Intact\r\n";
const std::string kIntactBlock = Tornado("Intact", "C:\\OK\\");

const E2eCase kStrictCases[] = {
    // The description's "area" begins FOR with the path MY: neither FOR nor
    // LOCAL, whose name it cut short, goes in.
    {"AreaBegunInsideADescription",
     {"--strict", "src", "tgt", "-T"},
     {{"src", "AREA local c:\\l\\ DESC Local area for my users\r\n" + kIntact}},
     Console("+"),
     Warning(1,
             "\"area\" in the description of area LOCAL began a new area: a "
             "description cannot hold the word \"area\"; both areas are "
             "passed over (--strict)") +
         StrictWarning(1,
                       "the path my of area FOR does not look like a "
                       "directory (no \\, / or :)"),
     0,
     {{"tgt", kIntactBlock}}},
    // An AREA that opens its line ends the description as meant: no warning,
    // nothing passed over.
    {"AreaOpeningItsLineAfterADescription",
     {"--strict", "src", "tgt", "-T"},
     {{"src", "AREA local c:\\l\\ DESC Local\r\n  area net c:\\n\\\r\n"}},
     Console("++"),
     "",
     0,
     {{"tgt", Tornado("Local", "C:\\L\\") + Tornado("NET", "C:\\N\\")}}},
    {"PathThatIsNoDirectory",
     {"--strict", "src", "tgt", "-T"},
     {{"src", "AREA TOOLS tools\r\n" + kIntact}},
     Console("+"),
     StrictWarning(1,
                   "the path tools of area TOOLS does not look like a "
                   "directory (no \\, / or :)"),
     0,
     {{"tgt", kIntactBlock}}},
    // A drive or either separator makes a directory.
    {"PathsThatAreDirectories",
     {"--strict", "src", "tgt", "-M"},
     {{"src", "AREA d d:\r\nAREA u srv/u\r\nAREA w files\\w\r\n"}},
     Console("+++"),
     "",
     0,
     {{"tgt", Maximus(1, "D", "D:", NewFileEol()) +
                  Maximus(2, "U", "srv/u", NewFileEol()) +
                  Maximus(3, "W", "FILES\\W", NewFileEol())}}},
    // Passed over with or without --strict: the warning is the same.
    {"KeywordAsTag",
     {"--strict", "src", "tgt", "-T"},
     {{"src", "AREA desc c:\\d\\\r\n" + kIntact}},
     Console("+"),
     Warning(1,
             "AREA is followed by desc instead of a tag and a path; the area "
             "is passed over"),
     0,
     {{"tgt", kIntactBlock}}},
    {"KeywordAsPath",
     {"--strict", "src", "tgt", "-T"},
     {{"src", "AREA newapps links 2:5020/1\r\n" + kIntact}},
     Console("+"),
     Warning(1,
             "area NEWAPPS has no path (links follows its tag); the area is "
             "passed over"),
     0,
     {{"tgt", kIntactBlock}}},
    // A rerun with --strict adds nothing more, and warns again.
    {"Rerun",
     {"--strict", "--exit-code", "src", "tgt", "-T"},
     {{"src", "AREA TOOLS tools\r\n" + kIntact}, {"tgt", kIntactBlock}},
     Console("."),
     StrictWarning(1,
                   "the path tools of area TOOLS does not look like a "
                   "directory (no \\, / or :)"),
     0,
     {}},
    // The dry run passes over what the real run would.
    {"DryRun",
     {"-n", "-v", "--strict", "src", "tgt", "-T"},
     {{"src", "AREA TOOLS tools\r\n" + kIntact}},
     Console("+") + "Would add:\r\n  \"Intact\"  C:\\OK\\\r\n",
     StrictWarning(1,
                   "the path tools of area TOOLS does not look like a "
                   "directory (no \\, / or :)"),
     0,
     {{"tgt", std::nullopt}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Strict, testing::ValuesIn(kStrictCases),
                         RowName());

// Help goes to stdout with status 0, however it is asked for.
TEST(Help, ExplainsTheArguments) {
  for (const char* ask : {"--help", "-h", "/?"}) {
    SCOPED_TRACE(ask);
    ScratchDir dir;
    RunResult r = RunProgram(dir.path(), {ask});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, kUsage.size()), kUsage);
    for (const char* part :
         {"--dry-run", "--verbose", "Exit status", "README", "\r\n"}) {
      EXPECT_NE(r.out.find(part), std::string::npos) << part;
    }
  }
}

// A dry run prints what the real run prints, failures and statuses included,
// and leaves every file as it was, a missing one missing.
TEST(DryRun, PrintsTheRealRunAndTouchesNothing) {
  const std::string list = kList + "AREA b c:\\b\\ DESC Old\r\n";
  struct {
    const char* name;
    std::optional<std::string> target;
    bool read_only;  // the file, or for a new file its folder, as nobody
    const char* target_name = "tgt";
  } rows[] = {
      {"NewTarget", std::nullopt, false},
      {"ExistingTarget", Tornado("Old", "C:\\B\\") + "\x1A junk after the mark",
       false},
      {"ReadOnlyTarget", Tornado("Old", "C:\\B\\"), true},
      {"ReadOnlyTargetHoldingEveryArea",
       Tornado("Old", "C:\\B\\") + Tornado("Apps", "C:\\A\\"), true},
      {"NewTargetInFolderNotWritable", std::nullopt, true},
      {"TargetInMissingFolder", std::nullopt, false, "missing/tgt"},
      {"DirectoryAsTarget", std::nullopt, false, "adir"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.read_only && TestingWindowsBuild()) continue;  // runs as nobody
    if (row.read_only && geteuid() == 0 && !NobodyCannotRun().empty()) {
      std::cout << "[ SKIPPED  ] " << row.name
                << ": no run as nobody here: " << NobodyCannotRun() << "\n";
      continue;
    }
    RunResult runs[2];
    std::optional<std::string> after[2];
    for (int dry = 0; dry < 2; ++dry) {
      ScratchDir dir;
      WriteBytes(dir / "src", list);
      ASSERT_EQ(mkdir((dir / "adir").c_str(), 0755), 0);
      if (row.target) WriteBytes(dir / "tgt", *row.target);
      if (row.read_only && row.target) {
        ASSERT_EQ(chmod((dir / "tgt").c_str(), 0444), 0);
      }
      RunOptions options;
      options.as_nobody = row.read_only && geteuid() == 0;
      std::vector<std::string> args = {"src", row.target_name, "-T"};
      if (dry) args.insert(args.begin(), "--dry-run");
      runs[dry] = RunProgram(dir.path(), args, options);
      after[dry] = ReadBytes(dir / "tgt");
    }
    EXPECT_EQ(after[1], row.target) << "the dry run touched the file";
    EXPECT_EQ(Visible(runs[1].out), Visible(runs[0].out));
    EXPECT_EQ(runs[1].err, runs[0].err);
    EXPECT_EQ(runs[1].status, runs[0].status);
  }
}

// A dry run opens no pipe or device for writing: into a FIFO that no one
// reads it ends at once, as a run into an empty file would.
TEST(DryRun, IntoAFifoWaitsForNoReader) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "wine's FIFOs do not hold a writer";
  }
  ScratchDir dir;
  WriteBytes(dir / "src", kList);
  RunResult real = RunProgram(dir.path(), {"src", "new", "-T"});
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0666), 0);
  RunOptions options;
  options.time_limit_s = 10;
  RunResult dry = RunProgram(dir.path(), {"-n", "src", "pipe", "-T"}, options);
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.err, real.err);
  EXPECT_EQ(Visible(dry.out), Visible(real.out));
}

// On a terminal, a failure after the marks starts on a line of its own.
TEST(FailureLine, StartsOnItsOwnLineAfterMarks) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "on a terminal, wine's console redraws the text";
  }
  ScratchDir dir;
  const std::string before = Tornado("Apps", "C:\\A\\");
  WriteBytes(dir / "src", kList + "AREA b c:\\b\\ DESC New\r\n");
  WriteBytes(dir / "tgt", before);
  RunOptions options;
  options.errors_on_terminal = true;
  options.file_size_limit = static_cast<long>(before.size());
  RunResult r =
      RunOnTerminal(dir.path(), {"src", "tgt", "-T"}, {"LC_ALL=C"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Visible(r.out),
            Visible(std::string(kTitle) +
                    "\xB0\r\novx2bbs: cannot make the undo record of target "
                    "file: tgt.ovx2bbs-undo: File too large\n"));
  EXPECT_EQ(ReadBytes(dir / "tgt"), before);
}

// So does a warning; the marks go on below it.
TEST(FailureLine, WarningStartsOnItsOwnLineAfterMarks) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "on a terminal, wine's console redraws the text";
  }
  ScratchDir dir;
  WriteBytes(dir / "src", "AREA a c:\\a\\\r\nAREA b p\r\n");
  RunOptions options;
  options.errors_on_terminal = true;
  RunResult r =
      RunOnTerminal(dir.path(), {"src", "tgt", "-T"}, {"LC_ALL=C"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Visible(r.out), Visible(std::string(kTitle) + "\xB1\r\n" +
                                    NotDirectory(2, "p", "B") +
                                    "\xB1\r\nTotal 2 new area(s)\r\n"));
}

}  // namespace
