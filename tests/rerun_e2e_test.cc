// Running again must add nothing: every area the first run appended reads back
// as present. Also real files, and a block that cannot be written whole.
#include <gtest/gtest.h>

#include "e2e.h"

namespace {

struct RerunCase {
  const char* name;
  std::string source;
};

void PrintTo(const RerunCase& c, std::ostream* os) { *os << c.name; }

const std::string kLong(250, 'x');

const RerunCase kAwkwardSources[] = {
    {"TornadoStopWordsInName",
     "AREA a p DESC The dlpath and FileList guide\r\n"},
    {"MaximusStopWordsInName", "AREA a p DESC Download and UPLOAD tools\r\n"},
    {"DescInName", "AREA a p DESC About desc and Desc lines\r\n"},
    // Names longer than either BBS keeps, cut right before a blank.
    {"LongNamesCutBeforeBlanks",
     "AREA a p DESC " + std::string(71, 'x') + " " + std::string(30, 'y') +
         " " + std::string(200, 'z') + "\r\nAREA b q DESC " +
         std::string(254, 'w') + " next\r\n"},
    {"KeywordAsPath",
     "AREA a area DESC Odd path\r\nAREA b desc\r\nAREA c fileArea\r\n"},
    // Areas whose tag or path is a keyword are passed over; the rest stand.
    {"KeywordAsTagPassedOver",
     "AREA links p LINKS 1\r\nAREA Desc q\r\nAREA real c:\\r\\\r\n"},
    {"CutAfterBlank",
     "AREA a p DESC " + std::string(254, 'x') + " abcd efgh\r\n"},
    {"CutInsideWord", "AREA a p DESC " + kLong + " abcdefgh\r\n"},
    {"LongWordsOnly", "AREA a p DESC " + std::string(300, 'y') + " z\r\n"},
    {"EmptyDescriptions",
     "AREA a p DESC LINKS 1\r\nAREA b q DESC\r\nAREA c r DESC"},
    {"Cyrillic",
     "AREA rus c:\\\xE0\xE3\xE1\\ DESC \x90\xE3\xE1\xE1\xAA\xA8\xA5 "
     "\xAF\xE0\xAE\xA3\xE0\xA0\xAC\xAC\xEB\r\n"},
    {"LetterCaseOnly",
     "AREA a p DESC Games\r\nAREA b q DESC GAMES\r\nAREA c r DESC games\r\n"},
    {"NamesLikeKeys",
     "AREA a p DESC FileArea 1\r\nAREA b q DESC End FileArea\r\nAREA c r DESC "
     "[FileArea]\r\n"},
    {"QuotesAndTabsInSource", "AREA a p DESC \"Quoted\"\tname\r\n"},
};

const char* const kSwitches[] = {"-T", "-M"};
// Targets the first run starts from: none, and one kept with LF line ends and
// no final line end.
const std::optional<std::string> kStarts[] = {std::nullopt, "; mine\n; last"};

class Rerun : public testing::TestWithParam<RerunCase> {};

TEST_P(Rerun, SecondRunAddsNothing) {
  for (const char* sw : kSwitches) {
    for (const auto& start : kStarts) {
      SCOPED_TRACE(std::string(sw) +
                   (start ? " into a kept file" : " into a new file"));
      ScratchDir dir;
      WriteBytes(dir / "src", GetParam().source);
      if (start) WriteBytes(dir / "tgt", *start);
      RunResult first = RunProgram(dir.path(), {"src", "tgt", sw});
      ASSERT_EQ(first.status, 0) << first.err;
      std::string after_first = ReadBytes(dir / "tgt").value_or("");
      size_t marks = first.out.size() - std::string(kTitle).size() -
                     std::string("\r\nTotal 0 new area(s)\r\n").size();
      ASSERT_GT(marks, 0u);

      RunResult second = RunProgram(dir.path(), {"src", "tgt", sw});
      EXPECT_EQ(second.status, 0);
      EXPECT_EQ(Visible(second.out),
                Visible(kTitle + std::string(marks, '\xB0') +
                        "\r\nTotal 0 new area(s)\r\n"));
      EXPECT_EQ(Visible(ReadBytes(dir / "tgt").value_or("")),
                Visible(after_first));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Awkward, Rerun, testing::ValuesIn(kAwkwardSources),
                         RowName());

std::string Fixture(const std::string& name) {
  auto bytes = ReadBytes(std::string(OVX2BBS_FIXTURES) + "/" + name);
  if (!bytes) ADD_FAILURE() << "missing fixture " << name;
  return bytes.value_or("");
}

struct RealCase {
  const char* name;
  const char* sw;
  const char* before;  // fixture the target starts as; nullptr for none
  const char* expected;
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

// The bundled example into new files, and into the sample control file of a
// real Maximus installation (LF line ends, "%" remarks, areas 0 to 3): that one
// gets LF blocks numbered from 5 and keeps every byte it had.
const RealCase kRealCases[] = {
    {"ExampleToTornado", "-T", nullptr, "example-tornado.expected"},
    {"ExampleToMaximus", "-M", nullptr, "example-maximus.expected"},
    {"ExampleToMaximusSample", "-M", "maximus-sample.ctl",
     "maximus-sample.expected"},
};

class RealFiles : public testing::TestWithParam<RealCase> {};

TEST_P(RealFiles, ConvertsExampleExactly) {
  const RealCase& c = GetParam();
  ScratchDir dir;
  WriteBytes(dir / "ovxareas.ini",
             *ReadBytes(std::string(OVX2BBS_EXAMPLES) + "/ovxareas.ini"));
  std::string before = c.before ? Fixture(c.before) : "";
  if (c.before) WriteBytes(dir / "filearea.ctl", before);
  RunResult r = RunProgram(dir.path(), {"ovxareas.ini", "filearea.ctl", c.sw});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Visible(r.out), Visible(kTitle + std::string(12, '\xB1') +
                                    "\r\nTotal 12 new area(s)\r\n"));
  std::string after = ReadBytes(dir / "filearea.ctl").value_or("");
  EXPECT_EQ(after.substr(0, before.size()), before);
  std::string expected = Fixture(c.expected);
  // A new Maximus file gets the host's line ends.
  if (TestingWindowsBuild() && c.before == nullptr && c.sw[1] == 'M') {
    for (size_t at = 0; (at = expected.find('\n', at)) != std::string::npos;
         at += 2) {
      expected.insert(at, "\r");
    }
  }
  EXPECT_EQ(Visible(after), Visible(expected));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealFiles, testing::ValuesIn(kRealCases),
                         RowName());

}  // namespace
