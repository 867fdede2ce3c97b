// Keeping the BBS in step with the list: paths mapped from the processor's
// system to the BBS's, areas kept or left out by their tags, and the check
// that shows what differs between the list and the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "e2e.h"

namespace {

struct LayoutFor {
  const char* sw;
  const char* title;
};
const LayoutFor kBoth[] = {{"-T", "Tornado"}, {"-M", "Maximus"}};

// The blocks of one layout, numbered from first for Maximus, in a new file.
std::string Blocks(const std::string& sw,
                   std::vector<std::pair<std::string, std::string>> areas,
                   int first = 1) {
  std::string text;
  for (const auto& [name, path] : areas) {
    text += sw == "-T" ? Tornado(name, path)
                       : Maximus(first++, name, path, NewFileEol());
  }
  return text;
}

// A row's name, with its layout's, kept for the whole test program.
const char* Row(const char* what, const std::string& sw) {
  static std::deque<std::string> names;
  return names
      .emplace_back(std::string(what) + (sw == "-T" ? "Tornado" : "Maximus"))
      .c_str();
}

const char kNodediff[] =
    "AREA NODEDIFF /var/spool/files/nodediff/ DESC Nodediff\r\n";

class MappedPaths : public testing::TestWithParam<E2eCase> {};

TEST_P(MappedPaths, WriteTheBbsPath) { CheckCase(GetParam()); }

std::vector<E2eCase> MapCases() {
  std::vector<E2eCase> cases;
  for (const LayoutFor& l : kBoth) {
    std::string sw = l.sw;
    cases.push_back(
        {Row("UnixToDos", sw),
         {"--map", "/var/spool/files=C:\\FILES", "src", "tgt", sw},
         {{"src", kNodediff}},
         Console("+"),
         "",
         0,
         {{"tgt", Blocks(sw, {{"Nodediff", "C:\\FILES\\NODEDIFF\\"}})}}});
    // A DOS FROM in any letter case; the rest keeps the list's case on Unix.
    cases.push_back(
        {Row("DosToUnix", sw),
         {"--map", "C:\\FILES\\=/srv/bbs/files", "src", "tgt", sw},
         {{"src", "AREA APPS c:\\Files\\Apps\\ DESC Apps\r\n"}},
         Console("+"),
         "",
         0,
         {{"tgt", Blocks(sw, {{"Apps", "/srv/bbs/files/Apps/"}})}}});
    // The longer FROM wins whichever comes first; a root maps to a drive.
    cases.push_back(
        {Row("LongerFromWins", sw),
         {"--map", "/var/spool=D:\\", "--map", "/var/spool/files=C:\\FILES",
          "--map", "/var=E:\\VAR", "src", "tgt", sw},
         {{"src", std::string(kNodediff) +
                      "AREA OTHER /var/spool/other/ DESC Other\r\n"}},
         Console("++"),
         "",
         0,
         {{"tgt", Blocks(sw, {{"Nodediff", "C:\\FILES\\NODEDIFF\\"},
                              {"Other", "D:\\OTHER\\"}})}}});
    // Only on a boundary of the path's parts, and a Unix FROM exactly; a
    // path no map matches is written as today.
    cases.push_back({Row("NoMapMatches", sw),
                     {"--map", "/var/spool/files=C:\\FILES", "--map",
                      "d:\\x=/x", "src", "tgt", sw},
                     {{"src",
                       "AREA A /var/spool/filesX/a/ DESC A\r\n"
                       "AREA B /VAR/spool/files/b/ DESC B\r\n"
                       "AREA C d:\\xy\\ DESC C\r\n"}},
                     Console("+++"),
                     "",
                     0,
                     {{"tgt", Blocks(sw, {{"A", "/var/spool/filesX/a/"},
                                          {"B", "/VAR/spool/files/b/"},
                                          {"C", "D:\\XY\\"}})}}});
    // A drive's root maps the paths below it, not the drive's current
    // folder "c:".
    cases.push_back({Row("DriveRootFrom", sw),
                     {"--map", "C:\\=/mnt/c", "src", "tgt", sw},
                     {{"src", "AREA A c:\\a\\ DESC A\r\nAREA R c: DESC R\r\n"}},
                     Console("++"),
                     "",
                     0,
                     {{"tgt", Blocks(sw, {{"A", "/mnt/c/a/"}, {"R", "C:"}})}}});
    cases.push_back(
        {Row("MappedRerunAppendsNothing", sw),
         {"--map", "/var/spool/files=C:\\FILES", "src", "tgt", sw},
         {{"src", kNodediff},
          {"tgt", Blocks(sw, {{"Nodediff", "C:\\FILES\\NODEDIFF\\"}})}},
         Console("."),
         "",
         0,
         {}});
  }
  const std::string usage = UsageText();
  cases.push_back({"MapWithoutEquals",
                   {"--map", "/var/spool", "src", "tgt", "-T"},
                   {{"src", kNodediff}},
                   usage,
                   "ovx2bbs: --map takes FROM=TO, not /var/spool\n",
                   2,
                   {{"tgt", std::nullopt}}});
  // An empty pattern (an unset variable in a cron line) would leave out
  // every area, or none, in silence.
  for (const char* option : {"--only", "--skip"}) {
    cases.push_back({option[2] == 'o' ? "EmptyOnly" : "EmptySkip",
                     {option, "", "src", "tgt", "-T"},
                     {{"src", kNodediff}},
                     usage,
                     "ovx2bbs: " + std::string(option) + " needs a pattern\n",
                     2,
                     {{"tgt", std::nullopt}}});
  }
  cases.push_back({"MapWithoutFrom",
                   {"--map", "=C:\\FILES", "src", "tgt", "-T"},
                   {{"src", kNodediff}},
                   usage,
                   "ovx2bbs: --map needs a path before =: =C:\\FILES\n",
                   2,
                   {{"tgt", std::nullopt}}});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Paths, MappedPaths, testing::ValuesIn(MapCases()),
                         RowName());

class FilteredTags : public testing::TestWithParam<E2eCase> {};

TEST_P(FilteredTags, LeaveAreasOutInSilence) { CheckCase(GetParam()); }

// Line 3's area would warn of its path; line 5's area warns of its own.
const char kMixed[] =
    "AREA NODEDIFF c:\\nd\\ DESC Nodediff\r\n"
    "AREA PASSON c:\\po\\ DESC Passed on\r\n"
    "AREA PASSTOOLS tools DESC Passed tools\r\n"
    "AREA APPS c:\\apps\\ DESC Apps\r\n"
    "AREA MORETOOLS tools DESC More tools\r\n";

std::vector<E2eCase> FilterCases() {
  std::vector<E2eCase> cases;
  for (const LayoutFor& l : kBoth) {
    std::string sw = l.sw;
    // Left out: no block, no mark, no count, no warning of its own; the
    // warning after it keeps its line.
    cases.push_back({Row("SkipInAnyCase", sw),
                     {"--skip", "pass*", "src", "tgt", sw},
                     {{"src", kMixed}},
                     Console("+++"),
                     NotDirectory(5, "tools", "MORETOOLS"),
                     0,
                     {{"tgt", Blocks(sw, {{"Nodediff", "C:\\ND\\"},
                                          {"Apps", "C:\\APPS\\"},
                                          {"More tools", "TOOLS"}})}}});
    // --skip wins over --only; sets and "?" on the tag.
    cases.push_back({Row("OnlyAndSkip", sw),
                     {"--only", "[np]*", "--only", "AP?S", "--skip", "*tools",
                      "src", "tgt", sw},
                     {{"src", kMixed}},
                     Console("+++"),
                     "",
                     0,
                     {{"tgt", Blocks(sw, {{"Nodediff", "C:\\ND\\"},
                                          {"Passed on", "C:\\PO\\"},
                                          {"Apps", "C:\\APPS\\"}})}}});
    // An area left out that a rerun would find present gets no mark either.
    cases.push_back(
        {Row("LeftOutPresentArea", sw),
         {"--only", "APPS", "src", "tgt", sw},
         {{"src", kMixed}, {"tgt", Blocks(sw, {{"Nodediff", "C:\\ND\\"}})}},
         Console("+"),
         "",
         0,
         {{"tgt", Blocks(sw, {{"Nodediff", "C:\\ND\\"}, {"Apps", "C:\\APPS\\"}},
                         1)}}});
    // An area left out that began inside the description of one kept: the
    // warning tells of the kept one's name cut short, so it stays; under
    // --strict it says why the kept one is passed over. The left-out one
    // stays silent when the one it cut is left out too.
    const std::string cut =
        "AREA X c:\\x\\ DESC Files of the area Y c:\\y\\ stuff\r\n"
        "LINKS 2:5020/1\r\nAREA Z zz DESC Z\r\n";
    cases.push_back(
        {Row("LeftOutCutsAKeptName", sw),
         {"--skip", "y", "src", "tgt", sw},
         {{"src", cut}},
         Console("++"),
         AreaInDescription(1, "area", "X") + NotDirectory(3, "zz", "Z"),
         0,
         {{"tgt", Blocks(sw, {{"Files of the", "C:\\X\\"}, {"Z", "ZZ"}})}}});
    cases.push_back(
        {Row("LeftOutCutsAKeptNameStrict", sw),
         {"--strict", "--skip", "Y", "--skip", "Z", "src", "tgt", sw},
         {{"src", cut}},
         Console(""),
         Warning(1,
                 "\"area\" in the description of area X began a new area: a "
                 "description cannot hold the word \"area\"; both areas are "
                 "passed over (--strict)"),
         0,
         {{"tgt", ""}}});
    cases.push_back({Row("LeftOutCutsALeftOutName", sw),
                     {"--skip", "[xy]", "src", "tgt", sw},
                     {{"src", cut}},
                     Console("+"),
                     NotDirectory(3, "zz", "Z"),
                     0,
                     {{"tgt", Blocks(sw, {{"Z", "ZZ"}})}}});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Tags, FilteredTags, testing::ValuesIn(FilterCases()),
                         RowName());

const char kAnsiArguments[] =
    "a Windows program gets its arguments in the ANSI code page, which these "
    "UTF-8 ones are not";

// A map's FROM and TO are typed in the locale's charset (UTF-8 here), and
// match and are written in the file's: a code page 866 file gets its own
// letters, and a DOS FROM matches Cyrillic letters in either case.
TEST(MappedPaths, InTheFilesCharset) {
  if (TestingWindowsBuild()) GTEST_SKIP() << kAnsiArguments;
  // "Ру", "C:\ФАЙЛЫ\РУ" in code page 866.
  const std::string ru = "\x90\xE3";
  const std::string path = "C:\\\x94\x80\x89\x8B\x9B\\\x90\x93";
  const std::string list =
      "AREA RU /srv/\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD1\x8B/"
      "\xD1\x80\xD1\x83 DESC \xD0\xA0\xD1\x83\r\n";
  const std::string map =
      "/srv/\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD1\x8B=C:\\"
      "\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B\xD0\xAB";
  for (const LayoutFor& l : kBoth) {
    std::string sw = l.sw;
    SCOPED_TRACE(l.title);
    CheckCase({"Written",
               {"--charset", "cp866", "--map", map, "src", "tgt", sw},
               {{"src", list}},
               Console("+"),
               "",
               0,
               {{"tgt", Blocks(sw, {{ru, path}})}}});
    CheckCase({"CheckedUnchanged",
               {"--check", "-q", "--exit-code", "--map", map, "src", "tgt", sw},
               {{"src", list}, {"tgt", Blocks(sw, {{ru, path}})}},
               "",
               "",
               0,
               {}});
    // "c:\Файлы\x" under a FROM of capitals.
    CheckCase({"DosFromAnyCase",
               {"--charset", "cp866", "--map",
                "C:\\\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B\xD0\xAB=/srv/f", "src",
                "tgt", sw},
               {{"src",
                 "AREA X c:\\\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB\xD1\x8B\\x "
                 "DESC X\r\n"}},
               Console("+"),
               "",
               0,
               {{"tgt", Blocks(sw, {{"X", "/srv/f/x"}})}}});
  }
  // A TO the file's charset cannot hold is refused, not written in UTF-8.
  CheckCase({"ToLacking",
             {"-q", "--charset", "cp866", "--map", "/srv=C:\\\xE2\x98\x83",
              "src", "tgt", "-T"},
             {{"src", list}, {"tgt", ""}},
             "",
             "ovx2bbs: cannot write a --map path in the file's charset: tgt: "
             "/srv=C:\\\xE2\x98\x83 holds a character code page 866 lacks\n",
             1,
             {{"tgt", ""}}});
  // Nor one typed in another charset than the locale's.
  CheckCase({"NotTypedInUtf8",
             {"-q", "--charset", "cp866", "--map", "/srv=C:\\\xE4\xA0", "src",
              "tgt", "-T"},
             {{"src", list}, {"tgt", ""}},
             "",
             "ovx2bbs: cannot write a --map path in the file's charset: tgt: "
             "/srv=C:\\\\344\\240 holds bytes that are no UTF-8 character, "
             "the charset it is typed in\n",
             1,
             {{"tgt", ""}}});
}

// A pattern is typed in the locale's charset (UTF-8 here) and matches a tag
// of a code page 866 list, and of a UTF-8 one, as typed.
TEST(FilteredTags, TypedInTheLocalesCharset) {
  if (TestingWindowsBuild()) GTEST_SKIP() << kAnsiArguments;
  // "ФАЙЛ*" and the tags "ФАЙЛЫ" and "ФОТО".
  const std::string pattern = "\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B*";
  const std::string cp866 =
      "AREA \x94\x80\x89\x8B\x9B c:\\f\\ DESC F\r\n"
      "AREA \x94\x8E\x92\x8E c:\\p\\ DESC P\r\n";
  const std::string utf8 =
      "AREA \xD0\xA4\xD0\x90\xD0\x99\xD0\x9B\xD0\xAB c:\\f\\ DESC F\r\n"
      "AREA \xD0\xA4\xD0\x9E\xD0\xA2\xD0\x9E c:\\p\\ DESC P\r\n";
  for (const LayoutFor& l : kBoth) {
    std::string sw = l.sw;
    SCOPED_TRACE(l.title);
    for (const std::string& list : {cp866, utf8}) {
      CheckCase({"Skip",
                 {"--skip", pattern, "src", "tgt", sw},
                 {{"src", list}},
                 Console("+"),
                 "",
                 0,
                 {{"tgt", Blocks(sw, {{"P", "C:\\P\\"}})}}});
      CheckCase({"Only",
                 {"--only", pattern, "src", "tgt", sw},
                 {{"src", list}},
                 Console("+"),
                 "",
                 0,
                 {{"tgt", Blocks(sw, {{"F", "C:\\F\\"}})}}});
    }
  }
}

// The file of the check table: an area whose path moved, one whose path
// differs only in letter case and a trailing separator, and a local one.
std::string CheckedFile(const std::string& sw) {
  return Blocks(sw, {{"Moved", "C:\\OLD\\"},
                     {"Same", "c:\\files\\same"},
                     {"Local", "C:\\LOCAL\\"}});
}

const char kChecked[] =
    "AREA NEW c:\\new\\ DESC New one\r\n"
    "AREA MOVED c:\\moved\\ DESC Moved\r\n"
    "AREA SAME /var/spool/files/same/ DESC Same\r\n";

const char kSameMap[] = "/var/spool/files=C:\\FILES";

const std::string kWouldAdd =
    "Would add 1 area(s):\r\n  NEW  \"New one\"  C:\\NEW\\\r\n";
const std::string kMoved =
    "1 area(s) with another path, the file's -> the list's:\r\n"
    "  \"Moved\"  C:\\OLD\\  ->  C:\\MOVED\\\r\n";
const std::string kLocal =
    "1 area(s) in the file that the list does not name:\r\n"
    "  \"Local\"  C:\\LOCAL\\\r\n";

class Check : public testing::TestWithParam<E2eCase> {};

TEST_P(Check, ShowsWhatDiffersAndWritesNothing) { CheckCase(GetParam()); }

std::vector<E2eCase> CheckCases() {
  std::vector<E2eCase> cases;
  for (const LayoutFor& l : kBoth) {
    std::string sw = l.sw;
    const std::string file = CheckedFile(sw);
    // Files not named after the run stay as they were: the file-area file
    // byte for byte, and no undo record or other file made.
    cases.push_back({Row("ThreeGroups", sw),
                     {"--check", "--map", kSameMap, "src", "tgt", sw},
                     {{"src", kChecked}, {"tgt", file}},
                     kTitle + kWouldAdd + kMoved + kLocal,
                     "",
                     0,
                     {}});
    cases.push_back(
        {Row("ExitCode", sw),
         {"--check", "--exit-code", "--map", kSameMap, "src", "tgt", sw},
         {{"src", kChecked}, {"tgt", file}},
         kTitle + kWouldAdd + kMoved + kLocal,
         "",
         3,
         {}});
    // Without the map, the list's path of SAME is another one.
    cases.push_back(
        {Row("UnmappedPathDiffers", sw),
         {"--check", "-q", "src", "tgt", sw},
         {{"src", kChecked}, {"tgt", file}},
         kWouldAdd +
             "2 area(s) with another path, the file's -> the list's:\r\n"
             "  \"Moved\"  C:\\OLD\\  ->  C:\\MOVED\\\r\n"
             "  \"Same\"  c:\\files\\same  ->  /var/spool/files/same/\r\n",
         "",
         0,
         {}});
    cases.push_back(
        {Row("QuietVerboseListsTheThird", sw),
         {"--check", "-q", "-v", "--map", kSameMap, "src", "tgt", sw},
         {{"src", kChecked}, {"tgt", file}},
         kWouldAdd + kMoved + kLocal,
         "",
         0,
         {}});
    // In step: quiet, nothing at all, and status 0 with --exit-code; a
    // local area is not judged.
    cases.push_back(
        {Row("InStepQuiet", sw),
         {"--check", "-q", "--exit-code", "--map", kSameMap, "src", "tgt", sw},
         {{"src", "AREA SAME /var/spool/files/same/ DESC Same\r\n"},
          {"tgt", file}},
         "",
         "",
         0,
         {}});
    cases.push_back(
        {Row("InStep", sw),
         {"--check", "--map", kSameMap, "src", "tgt", sw},
         {{"src", "AREA SAME /var/spool/files/same/ DESC Same\r\n"},
          {"tgt", Blocks(sw, {{"Same", "C:\\FILES\\SAME\\"}})}},
         kTitle + std::string("Would add 0 area(s)\r\n"
                              "0 area(s) with another path, the file's -> the "
                              "list's\r\n"
                              "0 area(s) in the file that the list does not "
                              "name\r\n"),
         "",
         0,
         {}});
    // Paths as DOS and Unix read them: "c:/files/x" is "C:\FILES\X\", and
    // separators at the end count for nothing, however many; a root is not
    // the drive's current folder, and a Unix path still tells letter case.
    cases.push_back(
        {Row("SeparatorsAsTheBbsReads", sw),
         {"--check", "-q", "src", "tgt", sw},
         {{"src",
           "AREA X c:/files/x DESC X\r\nAREA Y c:\\y\\\\ DESC Y\r\n"
           "AREA Z /srv/z// DESC Z\r\nAREA R c: DESC R\r\n"
           "AREA U /srv/U// DESC U\r\n"},
          {"tgt", Blocks(sw, {{"X", "C:\\FILES\\X\\"},
                              {"Y", "C:\\Y"},
                              {"Z", "/srv/z"},
                              {"R", "C:\\"},
                              {"U", "/srv/u"}})}},
         "2 area(s) with another path, the file's -> the list's:\r\n"
         "  \"R\"  C:\\  ->  C:\r\n"
         "  \"U\"  /srv/u  ->  /srv/U//\r\n",
         "",
         0,
         {}});
    // A missing file reads as empty and is not made.
    cases.push_back({Row("MissingFile", sw),
                     {"--check", "--exit-code", "-q", "src", "tgt", sw},
                     {{"src", "AREA NEW c:\\new\\ DESC New one\r\n"}},
                     kWouldAdd,
                     "",
                     3,
                     {{"tgt", std::nullopt}}});
    // An area left out is not checked, and says nothing of its path; the
    // warning after it keeps its line.
    cases.push_back({Row("LeftOutIsNotChecked", sw),
                     {"--check", "-q", "--skip", "moved", "--map", kSameMap,
                      "src", "tgt", sw},
                     {{"src", std::string(kChecked) + "AREA TOOLS tools\r\n"},
                      {"tgt", file}},
                     "Would add 2 area(s):\r\n  NEW  \"New one\"  C:\\NEW\\\r\n"
                     "  TOOLS  \"TOOLS\"  TOOLS\r\n",
                     NotDirectory(4, "tools", "TOOLS"),
                     0,
                     {}});
    // A Unix path differs in letter case; the file's code page 866 names
    // are shown in the locale's charset (none named: UTF-8).
    cases.push_back(
        {Row("UnixCaseAndCharset", sw),
         {"--check", "-q", "-v", "src", "tgt", sw},
         {{"src", "AREA FILES /srv/files/ DESC Files\r\n"},
          {"tgt", Blocks(sw, {{"Files", "/srv/Files/"},
                              {"\x8D\xAE\xA2\xEB\xA5", "C:\\NEW\\"}})}},
         "1 area(s) with another path, the file's -> the list's:\r\n"
         "  \"Files\"  /srv/Files/  ->  /srv/files/\r\n"
         "1 area(s) in the file that the list does not name:\r\n"
         "  \"" +
             Shown("\xD0\x9D\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB5",
                   "\x8D\xAE\xA2\xEB\xA5") +
             "\"  C:\\NEW\\\r\n",
         "",
         0,
         {}});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Groups, Check, testing::ValuesIn(CheckCases()),
                         RowName());

// Tornado reads every DLPath line of a block, the first as the area's own
// path (its upload folder and file list when they are not given): that one
// is the path a check compares.
TEST(CheckedFile, TornadosFirstDownloadPath) {
  const std::string file =
      "[FileArea]\r\nName \"Two\"\r\nDLPath C:\\FIRST\\\r\n"
      "DLPath C:\\SECOND\\\r\n;\r\n";
  CheckCase({"First",
             {"--check", "-q", "src", "tgt", "-T"},
             {{"src", "AREA TWO c:\\first\\ DESC Two\r\n"}, {"tgt", file}},
             "",
             "",
             0,
             {}});
  CheckCase({"Second",
             {"--check", "-q", "src", "tgt", "-T"},
             {{"src", "AREA TWO c:\\second\\ DESC Two\r\n"}, {"tgt", file}},
             "1 area(s) with another path, the file's -> the list's:\r\n"
             "  \"Two\"  C:\\FIRST\\  ->  C:\\SECOND\\\r\n",
             "",
             0,
             {}});
}

// A check over a file a stopped run left tells what a run would mend, and
// mends nothing: the file and the record stay.
TEST(CheckedFile, LeavesAStoppedRunsRecord) {
  const std::string kept = Tornado("Kept", "C:\\K\\");
  const std::string marked = kept + "\x1A trailer";
  const std::string record = OldRecord(marked, kept.size());
  CheckCase({"StoppedRun",
             {"--check", "-q", "src", "tgt", "-T"},
             {{"src", "AREA KEPT c:\\k\\ DESC Kept\r\n"},
              {"tgt", kept},
              {"tgt.ovx2bbs-undo", record}},
             "",
             "ovx2bbs: warning: tgt: a run was stopped while appending; a run "
             "puts back the 9 bytes from its end-of-file mark on\n",
             0,
             {}});
}

// A check changes none of the file's times, and neither waits for nor keeps
// out a reader's shared lock; it waits for a run's.
TEST(CheckedFile, KeepsItsTimesAndSharesTheLock) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "the test holds the lock with flock, which wine's file "
                    "locks do not see";
  }
  ScratchDir dir;
  WriteBytes(dir / "src", kChecked);
  const std::string file = CheckedFile("-T");
  WriteBytes(dir / "tgt", file);
  struct timeval past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimes((dir / "tgt").c_str(), past), 0);
  struct stat before;
  ASSERT_EQ(stat((dir / "tgt").c_str(), &before), 0);
  int fd = open((dir / "tgt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(fd, LOCK_SH), 0);
  RunResult r = RunProgram(dir.path(), {"--check", "-q", "src", "tgt", "-T"});
  // The check's lock is shared too: a reader still gets one beside it.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  close(fd);
  struct stat after;
  ASSERT_EQ(stat((dir / "tgt").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  EXPECT_EQ(ReadBytes(dir / "tgt"), file);
  EXPECT_EQ(ReadBytes(dir / "tgt.ovx2bbs-undo"), std::nullopt);

  // A run's exclusive lock held: the check waits for it.
  fd = open((dir / "tgt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  ScratchDir capture;
  pid_t pid = Start(dir.path(), {"--check", "-q", "src", "tgt", "-T"},
                    RunOptions(), capture.path());
  ASSERT_TRUE(WaitForBytes(capture / "stderr", 0));
  close(fd);
  r = Wait(pid, capture.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "ovx2bbs: waiting for another run to finish with tgt\n");
}

}  // namespace
