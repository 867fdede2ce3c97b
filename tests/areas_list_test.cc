// The grammar of the areas list, read from small real files: what each area
// becomes, and what the reader warns of on the way.
#include "driver/areas_list.h"

#include <gtest/gtest.h>

#include "e2e.h"

namespace {

// One list and everything the reader must say of it. Areas and warnings share one vector, so a
// case also fixes how they interleave.
struct ListCase {
  const char* name;
  std::string list;
  // Each area as "<line> <tag> | <name> | <path>", and each warning as
  // "<line>: <what>", in the order the reader gave them.
  std::vector<std::string> read;
};

// Found by gtest through argument-dependent lookup, so it must stay in the namespace of ListCase;
// a failing case then shows its name instead of its raw bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

const ListCase kListCases[] = {
    {"DescriptionAndLinks",
     "AREA newapps c:\\files\\newapps\\\r\nDESC New applications\r\n"
     "LINKS 2:5020/1 2:5020/2\r\n",
     {"1 NEWAPPS | New applications | C:\\FILES\\NEWAPPS\\"}},
    {"NoDescriptionTakesTheTag",
     "area tag1 c:\\a\\\r\narea tag2 c:\\b\\ links 1:2/3\r\n",
     {"1 TAG1 | TAG1 | C:\\A\\", "2 TAG2 | TAG2 | C:\\B\\"}},
    {"EmptyDescKeepsTheTag",
     "AREA t c:\\t\\ DESC\r\nLINKS x\r\n",
     {"1 T | T | C:\\T\\"}},
    {"DescriptionOverLines",
     "AREA t c:\\t\\\r\nDESC one\r\ntwo   three\r\nAREA u c:\\u\\",
     {"1 T | one two three | C:\\T\\", "4 U | U | C:\\U\\"}},
    {"AreaInDescriptionBeginsANewArea",
     "AREA t c:\\t\\ DESC the local area u files\r\n",
     {"1 T | the local | C:\\T\\", "1 U | U | FILES",
      "1: \"area\" in the description of area T began a new area: a "
      "description cannot hold the word \"area\"",
      "1: the path files of area U does not look like a directory (no "
      "\\, / or :)"}},
    {"KeywordAsTag",
     "AREA DESC x\r\nAREA t c:\\t\\\r\n",
     {"1: AREA is followed by DESC instead of a tag and a path; the area is "
      "passed over",
      "2 T | T | C:\\T\\"}},
    {"KeywordAsPath",
     "AREA t area u c:\\u\\\r\n",
     {"1: area T has no path (area follows its tag); the area is passed over",
      "1 U | U | C:\\U\\"}},
    {"ListEndsAfterArea",
     "AREA t c:\\t\\\r\nAREA\r\n",
     {"1 T | T | C:\\T\\", "2: the list ends right after AREA"}},
    {"ListEndsAfterTheTag",
     "; remark\r\nAREA last\r\n",
     {"2: the list ends before the path of area LAST; the area is passed "
      "over"}},
    {"UnixPathKeepsItsCase",
     "AREA t /srv/Files/T/\r\n",
     {"1 T | T | /srv/Files/T/"}},
    {"OutsideAreasPassedOver",
     "Version 2\r\nLINKS 1:1/1\r\n\r\n  AREA t c:\\t\\ ; remark\r\n",
     {"4 T | T | C:\\T\\"}},
};

class AreaList : public testing::TestWithParam<ListCase> {};

TEST_P(AreaList, ReadsAsWritten) {
  const ListCase& c = GetParam();
  ScratchDir dir;
  WriteBytes(dir / "list", c.list);
  InputFile file;
  ASSERT_TRUE(file.Open(dir / "list", "source file").ok());
  AreaListReader reader(file, file.charset());
  std::vector<std::string> read;
  ListArea area;
  std::vector<ListWarning> warnings;
  // A reader that never reports kEnd stops after 100 calls and fails the comparison below instead
  // of hanging the test.
  for (int guard = 0; guard < 100; ++guard) {
    AreaListReader::Found found = reader.Next(&area, &warnings);
    if (found == AreaListReader::Found::kArea) {
      read.push_back(std::to_string(area.line) + " " + area.tag + " | " +
                     area.entry.name + " | " + area.entry.path);
    }
    // Taken after the area and before the test for kEnd, so a warning that comes with the end of
    // the list is kept too. In AreaInDescriptionBeginsANewArea both warnings follow area U, so
    // neither may come with the call that returns T.
    for (const ListWarning& w : warnings) {
      read.push_back(std::to_string(w.line) + ": " + w.what);
    }
    // The same vector goes into the next call; left full, it could have its old warnings recorded
    // twice.
    warnings.clear();
    if (found == AreaListReader::Found::kEnd) break;
  }
  // kEnd also follows a failed read, so only the status proves that the list was read to its end.
  EXPECT_TRUE(reader.status().ok());
  EXPECT_EQ(read, c.read);
}

// Each row becomes a test of its own; a new row in kListCases needs no other change.
INSTANTIATE_TEST_SUITE_P(Grammar, AreaList, testing::ValuesIn(kListCases),
                         RowName());

// A list that cannot be read is no list that ends: no warning of its end.
TEST(AreaList, FailureIsNoEnd) {
  ScratchDir dir;
  InputFile file;
  // Opening a folder must succeed here, so that the failure shows only in reading.
  ASSERT_TRUE(file.Open(dir.path(), "source file").ok());  // a folder
  AreaListReader reader(file, file.charset());
  ListArea area;
  std::vector<ListWarning> warnings;
  EXPECT_EQ(reader.Next(&area, &warnings), AreaListReader::Found::kEnd);
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(reader.status().ok());
}

}  // namespace
