// Text between code page 866 and UTF-8, at the ends of the ranges where a
// conversion table or a decoder goes wrong.
#include "text/charset.h"

#include <gtest/gtest.h>

#include "e2e.h"

namespace {

TEST(ConvertText, BothWays) {
  struct {
    const char* name;
    std::string text;
    Charset from;
    std::string out;
    bool whole;
  } rows[] = {
      {"AsciiAsItIs", "az\x7F", Charset::kCp866, "az\x7F", true},
      {"FirstCp866Letter", "\x80", Charset::kCp866, "\xD0\x90", true},
      {"LastCp866Byte", "\xFF", Charset::kCp866, "\xC2\xA0", true},
      {"ShadesAndYo", "\xB0\xF1", Charset::kCp866, "\xE2\x96\x91\xD1\x91",
       true},
      {"BackToCp866", "\xD0\x90\xE2\x96\x91\xD1\x91\xC2\xA0", Charset::kUtf8,
       "\x80\xB0\xF1\xFF", true},
      // What code page 866 lacks is one "?" a character, whatever its length.
      {"ThreeBytesFromE0", "\xE0\xA0\x80x", Charset::kUtf8, "?x", false},
      {"ThreeBytesFromEF", "\xEF\xBF\xBDx", Charset::kUtf8, "?x", false},
      {"FourBytesFromF0", "\xF0\x9D\x84\x9Ex", Charset::kUtf8, "?x", false},
      {"Euro", "5\xE2\x82\xAC", Charset::kUtf8, "5?", false},
      // A lead byte without its continuation is one "?", and what follows it
      // is read again.
      {"BrokenSequence",
       "\xD0"
       "A",
       Charset::kUtf8, "?A", false},
      {"LoneContinuation",
       "\x80"
       "A",
       Charset::kUtf8, "?A", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Charset to = r.from == Charset::kCp866 ? Charset::kUtf8 : Charset::kCp866;
    std::string out;
    EXPECT_EQ(ConvertText(r.text, r.from, to, &out), r.whole);
    EXPECT_EQ(Visible(out), Visible(r.out));
  }
}

}  // namespace
