// The shell patterns of --only and --skip, and the maps of --map, on the
// cases a hand-written matcher gets wrong.
#include "driver/list_rules.h"

#include <gtest/gtest.h>

namespace {

struct PatternCase {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(Pattern, MatchesAsTheShellDoes) {
  const PatternCase kCases[] = {
      {"*", "", true},
      {"*", "NODEDIFF", true},
      {"node*", "NODEDIFF", true},
      {"*DIFF", "NODEDIFF", true},
      {"N*D*F", "NODEDIFF", true},
      {"N*D*X", "NODEDIFF", false},
      // A star must give back what it took: the last "F" matches the end.
      {"*F", "FFFFF", true},
      {"*FG", "FFFFF", false},
      {"?", "", false},
      {"??", "AB", true},
      {"A?C", "ABC", true},
      {"[a-c]X", "BX", true},
      {"[!a-c]X", "BX", false},
      {"[^a-c]X", "DX", true},
      {"[]]", "]", true},
      {"[A-]", "-", true},
      // A "[" no "]" closes stands for itself.
      {"R[50", "R[50", true},
      {"R[50", "R50", false},
      {"\\*", "*", true},
      {"\\*", "A", false},
      // A "\\" at the pattern's end stands for itself.
      {"a\\", "A\\", true},
      {"R50.*", "R50.SOFT", true},
      {"R50.*", "R50SOFT", false},
  };
  for (const PatternCase& c : kCases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.text), c.matches)
        << c.pattern << " on " << c.text;
  }
}

struct MapCase {
  std::vector<const char*> maps;
  const char* path;
  const char* mapped;
};

TEST(PathMaps, LongestFromOnABoundary) {
  const MapCase kCases[] = {
      {{"/var/spool/files=C:\\FILES"}, "/var/spool/files/x/", "C:\\FILES\\x\\"},
      {{"/var/spool/files/=C:\\FILES\\"}, "/var/spool/files", "C:\\FILES"},
      {{"/var/spool/files=C:\\FILES"},
       "/var/spool/filesX/",
       "/var/spool/filesX/"},
      {{"/=D:\\"}, "/srv/x/", "D:\\srv\\x\\"},
      {{"c:\\=/mnt/c"}, "C:\\FILES\\A\\", "/mnt/c/FILES/A/"},
      {{"C:\\FILES=/srv", "C:\\FILES\\NEW=/new"},
       "c:\\files\\new\\a",
       "/new/a"},
      {{"C:\\FILES\\NEW=/new", "C:\\FILES=/srv"},
       "c:\\files\\newer\\",
       "/srv/newer/"},
      {{"/srv=/SRV"}, "/SRV/x", "/SRV/x"},
      {{"/var/spool/files=C:\\"}, "/var/spool/files", "C:\\"},
      {{"C:\\FILES=/"}, "C:\\FILES\\", "/"},
      // A drive's root is not its current folder, "c:".
      {{"c:\\=/mnt/c"}, "c:", "c:"},
      {{"c:=/mnt/c"}, "c:", "/mnt/c"},
      {{"/=D:\\"}, "/", "D:\\"},
  };
  for (const MapCase& c : kCases) {
    ListRules rules;
    for (const char* m : c.maps) {
      PathMap map;
      ASSERT_EQ(ParsePathMap(m, &map), "") << m;
      rules.maps.push_back(map);
    }
    std::string path = c.path;
    rules.Map(&path);
    EXPECT_EQ(path, c.mapped) << c.path;
  }
}

}  // namespace
