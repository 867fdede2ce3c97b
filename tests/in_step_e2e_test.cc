// Keeping the BBS in step with the list: paths mapped from the processor's
// system to the BBS's, areas kept or left out by their tags, and the check
// that shows what differs between the list and the file.
#include <gtest/gtest.h>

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

// A row's name, kept for the whole test program.
const char* Kept(std::string name) {
  static std::deque<std::string> names;
  return names.emplace_back(std::move(name)).c_str();
}

const char kNodediff[] =
    "AREA NODEDIFF /var/spool/files/nodediff/ DESC Nodediff\r\n";

class MappedPaths : public testing::TestWithParam<E2eCase> {};

TEST_P(MappedPaths, WriteTheBbsPath) { CheckCase(GetParam()); }

std::vector<E2eCase> MapCases() {
  std::vector<E2eCase> cases;
  for (const LayoutFor& l : kBoth) {
    std::string sw = l.sw;
    auto named = [&](const char* what) {
      return std::string(what) + (sw == "-T" ? "Tornado" : "Maximus");
    };
    cases.push_back(
        {Kept(named("UnixToDos")),
         {"--map", "/var/spool/files=C:\\FILES", "src", "tgt", sw},
         {{"src", kNodediff}},
         Console("+"),
         "",
         0,
         {{"tgt", Blocks(sw, {{"Nodediff", "C:\\FILES\\NODEDIFF\\"}})}}});
    // A DOS FROM in any letter case; the rest keeps the list's case on Unix.
    cases.push_back(
        {Kept(named("DosToUnix")),
         {"--map", "C:\\FILES\\=/srv/bbs/files", "src", "tgt", sw},
         {{"src", "AREA APPS c:\\Files\\Apps\\ DESC Apps\r\n"}},
         Console("+"),
         "",
         0,
         {{"tgt", Blocks(sw, {{"Apps", "/srv/bbs/files/Apps/"}})}}});
    // The longer FROM wins whichever comes first; a root maps to a drive.
    cases.push_back(
        {Kept(named("LongerFromWins")),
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
    cases.push_back({Kept(named("NoMapMatches")),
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
    cases.push_back(
        {Kept(named("MappedRerunAppendsNothing")),
         {"--map", "/var/spool/files=C:\\FILES", "src", "tgt", sw},
         {{"src", kNodediff},
          {"tgt", Blocks(sw, {{"Nodediff", "C:\\FILES\\NODEDIFF\\"}})}},
         Console("."),
         "",
         0,
         {}});
  }
  const std::string usage =
      std::string(kTitle) +
      "Example: ovx2bbs.exe ovxareas.ini filearea.ctl <switch>\r\n"
      "Available switches are:\r\n  -T - convert to Tornado 1.x BBS\r\n"
      "  -M - convert to Maximus 3.x BBS\r\n";
  cases.push_back({"MapWithoutEquals",
                   {"--map", "/var/spool", "src", "tgt", "-T"},
                   {{"src", kNodediff}},
                   usage,
                   "ovx2bbs: --map takes FROM=TO, not /var/spool\n",
                   2,
                   {{"tgt", std::nullopt}}});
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
    auto named = [&](const char* what) {
      return std::string(what) + (sw == "-T" ? "Tornado" : "Maximus");
    };
    // Left out: no block, no mark, no count, no warning of its own; the
    // warning after it keeps its line.
    cases.push_back({Kept(named("SkipInAnyCase")),
                     {"--skip", "pass*", "src", "tgt", sw},
                     {{"src", kMixed}},
                     Console("+++"),
                     NotDirectory(5, "tools", "MORETOOLS"),
                     0,
                     {{"tgt", Blocks(sw, {{"Nodediff", "C:\\ND\\"},
                                          {"Apps", "C:\\APPS\\"},
                                          {"More tools", "TOOLS"}})}}});
    // --skip wins over --only; sets and "?" on the tag.
    cases.push_back({Kept(named("OnlyAndSkip")),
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
        {Kept(named("LeftOutPresentArea")),
         {"--only", "APPS", "src", "tgt", sw},
         {{"src", kMixed}, {"tgt", Blocks(sw, {{"Nodediff", "C:\\ND\\"}})}},
         Console("+"),
         "",
         0,
         {{"tgt", Blocks(sw, {{"Nodediff", "C:\\ND\\"}, {"Apps", "C:\\APPS\\"}},
                         1)}}});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Tags, FilteredTags, testing::ValuesIn(FilterCases()),
                         RowName());

}  // namespace
