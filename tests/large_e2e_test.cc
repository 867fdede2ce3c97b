// Large and degenerate inputs: the run finishes, prints what it must, and its
// memory stays that of a streamed read, whatever the size of the files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "e2e.h"

namespace {

constexpr size_t kHundredMb = 100u << 20;
// Far below the inputs' size: only a streamed read stays under it.
constexpr long kPeakKbLimit = 32 * 1024;

// A file made of one piece repeated up to about total bytes, then a tail.
struct Content {
  std::string piece;
  size_t total = 0;
  std::string tail;
};

std::string Bytes(const Content& c) {
  std::string s;
  s.reserve(c.total + c.piece.size() + c.tail.size());
  while (!c.piece.empty() && s.size() < c.total) s += c.piece;
  return s + c.tail;
}

// Written a piece at a time: the test's own memory must stay small, since a
// child counts what it was forked with in its peak.
void WriteContent(const std::string& path, const Content& c) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  for (size_t n = 0; !c.piece.empty() && n < c.total; n += c.piece.size()) {
    std::fwrite(c.piece.data(), 1, c.piece.size(), f);
  }
  std::fwrite(c.tail.data(), 1, c.tail.size(), f);
  ASSERT_EQ(std::fclose(f), 0);
}

struct LargeCase {
  const char* name;
  Content source;
  Content target;
  std::string out;       // after the title
  std::string appended;  // to the target
  Content err = {};      // built only to compare, after the run
};

void PrintTo(const LargeCase& c, std::ostream* os) { *os << c.name; }

std::string Total(int n) {
  return "\r\nTotal " + std::to_string(n) + " new area(s)\r\n";
}

class Large : public testing::TestWithParam<LargeCase> {};

TEST_P(Large, FinishesInBoundedMemory) {
  const LargeCase& c = GetParam();
  ScratchDir dir;
  WriteContent(dir / "src", c.source);
  WriteContent(dir / "tgt", c.target);
  RunResult r = RunProgram(dir.path(), {"src", "tgt", "-T"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err == Bytes(c.err))
      << "stderr differs, " << r.err.size() << " bytes";
  EXPECT_TRUE(r.out == kTitle + c.out)
      << "stdout differs, " << r.out.size() << " bytes";
  auto target = ReadBytes(dir / "tgt");
  ASSERT_TRUE(target.has_value());
  EXPECT_TRUE(*target == Bytes(c.target) + c.appended) << "target differs";
#if defined(OVX2BBS_SANITIZED)
  // The sanitizers keep freed memory aside on purpose; the figure says nothing
  // then.
#else
  if (std::getenv("OVX2BBS_RUNNER") == nullptr) {
    EXPECT_LT(r.peak_kb, kPeakKbLimit);
  }
#endif
}

const std::string kTagIsKeyword =
    "ovx2bbs: src:1: warning: AREA is followed by AREA instead of a tag and a "
    "path; the area is passed over\n";

const LargeCase kCases[] = {
    {"OneWord", {std::string(65536, 'x'), kHundredMb, ""}, {}, Total(0), ""},
    {"AllBytes0xFF",
     {std::string(65536, '\xFF'), kHundredMb, ""},
     {},
     Total(0),
     ""},
    {"SemicolonLines",
     {std::string(98, ';') + "\r\n", kHundredMb, ""},
     {},
     Total(0),
     ""},
    // Every "AREA" is followed by the keyword AREA where its tag should be:
    // each is passed over with a warning, and nothing is converted.
    {"MillionAreaWords",
     {"AREA ", 5000000, ""},
     {},
     Total(0),
     "",
     {kTagIsKeyword, kTagIsKeyword.size() * 999999,
      "ovx2bbs: src:1: warning: the list ends right after AREA\n"}},
    {"HugeTargetWithOneBlockAtItsEnd",
     {"", 0, "AREA a c:\\p\\ DESC Docs\r\nAREA b c:\\q\\ DESC New\r\n"},
     {"; filler line of a large file-area file\r\n", kHundredMb,
      Tornado("Docs", "P")},
     "\xB0\xB1" + Total(1),
     Tornado("New", "C:\\Q\\")},
};

INSTANTIATE_TEST_SUITE_P(Inputs, Large, testing::ValuesIn(kCases), RowName());

}  // namespace

namespace {

// A listing of hundreds of thousands of areas goes on into a scratch file, not
// into memory, and reads back whole and in order; where no scratch file can be
// made, it stays in memory and reads the same.
TEST(LargeListing, VerboseListingReadsBackWhole) {
  const int kAreas = 400000;  // some 17 MB of listing
  ScratchDir dir;
  // Written a thousand areas at a time: the test's own memory counts in the
  // child's peak.
  {
    std::FILE* f = std::fopen((dir / "src").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < kAreas; i += 1000) {
      std::string some = Areas(1000, i);
      std::fwrite(some.data(), 1, some.size(), f);
    }
    ASSERT_EQ(std::fclose(f), 0);
  }
  std::vector<RunResult> runs;
  // $TMPDIR is the Linux build's temporary folder; under wine it is wine's own
  // too, which then cannot start.
  std::vector<bool> scratch_or_not = {true};
  if (!TestingWindowsBuild()) scratch_or_not.push_back(false);
  for (bool scratch : scratch_or_not) {
    std::remove((dir / "tgt").c_str());
    RunOptions options;
    if (!scratch) options.env = {"TMPDIR=" + (dir / "none")};
    runs.push_back(
        RunProgram(dir.path(), {"-q", "-v", "src", "tgt", "-M"}, options));
  }
  std::string listing = "Added:\r\n";
  for (int i = 0; i < kAreas; ++i) {
    std::string n = std::to_string(i);
    std::string number = std::to_string(i + 1);
    listing +=
        "  " + std::string(number.size() < 5 ? 5 - number.size() : 0, ' ') +
        number + "  \"Files number " + n + "\"  C:\\FILES\\" + n + "\\\r\n";
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(i == 0 ? "scratch file" : "no temporary folder");
    const RunResult& r = runs[i];
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == listing)
        << r.out.size() << " bytes, not " << listing.size();
  }
#if !defined(OVX2BBS_SANITIZED)
  if (std::getenv("OVX2BBS_RUNNER") == nullptr) {
    EXPECT_LT(runs[0].peak_kb, kPeakKbLimit);
  }
#endif
}

}  // namespace
