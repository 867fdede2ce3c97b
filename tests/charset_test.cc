// Text between code page 866 and UTF-8, at the ends of the ranges where a
// conversion table or a decoder goes wrong; and text as a person is shown it.
#include "text/charset.h"

#include <gtest/gtest.h>

#include "e2e.h"

namespace {

TEST(ConvertText, BothWays) {
  constexpr Charset kCp866 = Charset::kCp866;
  constexpr Charset kUtf8 = Charset::kUtf8;
  struct {
    const char* name;
    std::string text;
    Charset from;
    Charset to;
    std::string out;
    Converted result;
  } rows[] = {
      {"AsciiAsItIs", "az\x7F", kCp866, kUtf8, "az\x7F", Converted::kWhole},
      {"FirstCp866Letter", "\x80", kCp866, kUtf8, "\xD0\x90",
       Converted::kWhole},
      {"LastCp866Byte", "\xFF", kCp866, kUtf8, "\xC2\xA0", Converted::kWhole},
      {"ShadesAndYo", "\xB0\xF1", kCp866, kUtf8, "\xE2\x96\x91\xD1\x91",
       Converted::kWhole},
      {"BackToCp866", "\xD0\x90\xE2\x96\x91\xD1\x91", kUtf8, kCp866,
       "\x80\xB0\xF1", Converted::kWhole},
      // Its byte 0xFF would separate words in code page 866.
      {"NoBreakSpaceIsABlank", "a\xC2\xA0z", kUtf8, kCp866, "a z",
       Converted::kWhole},
      // What code page 866 lacks is one "?" a character, whatever its length.
      {"ThreeBytesFromE0", "\xE0\xA0\x80x", kUtf8, kCp866, "?x",
       Converted::kLacking},
      {"ThreeBytesFromEF", "\xEF\xBF\xBDx", kUtf8, kCp866, "?x",
       Converted::kLacking},
      {"FourBytesFromF0", "\xF0\x9D\x84\x9Ex", kUtf8, kCp866, "?x",
       Converted::kLacking},
      {"LastCodePoint", "\xF4\x8F\xBF\xBF", kUtf8, kUtf8, "\xF4\x8F\xBF\xBF",
       Converted::kWhole},
      {"Euro", "5\xE2\x82\xAC", kUtf8, kCp866, "5?", Converted::kLacking},
      // A lead byte without its continuation is one "?", and what follows it
      // is read again.
      {"BrokenSequence",
       "\xD0"
       "A",
       kUtf8, kCp866, "?A", Converted::kNotUtf8},
      {"LoneContinuation",
       "\x80"
       "A",
       kUtf8, kCp866, "?A", Converted::kNotUtf8},
      {"CutOffAtTheEnd", "A\xE2\x82", kUtf8, kUtf8, "A??", Converted::kNotUtf8},
      // Overlong forms of a line feed, a double quote, 0x1A and ESC, and of
      // "/" in two bytes: no character at all, byte by byte.
      {"OverlongLineFeed", "a\xE0\x80\x8A", kUtf8, kCp866, "a???",
       Converted::kNotUtf8},
      {"OverlongQuote", "\xE0\x80\xA2", kUtf8, kUtf8, "???",
       Converted::kNotUtf8},
      {"OverlongEndOfFileMark", "\xE0\x80\x9A", kUtf8, kCp866, "???",
       Converted::kNotUtf8},
      {"OverlongEscape", "\xE0\x80\x9B", kUtf8, kUtf8, "???",
       Converted::kNotUtf8},
      {"OverlongInTwoBytes", "\xC0\xAF", kUtf8, kUtf8, "??",
       Converted::kNotUtf8},
      {"OverlongInFourBytes", "\xF0\x80\x80\x8A", kUtf8, kUtf8, "????",
       Converted::kNotUtf8},
      {"Surrogate", "\xED\xA0\x80", kUtf8, kUtf8, "???", Converted::kNotUtf8},
      {"AboveLastCodePoint", "\xF4\x90\x80\x80", kUtf8, kUtf8, "????",
       Converted::kNotUtf8},
      {"LeadAboveF4", "\xF5\x80\x80\x80", kUtf8, kUtf8, "????",
       Converted::kNotUtf8},
      // Bytes of no character outweigh a character the other charset lacks.
      {"InvalidAndLacking", "\xE2\x82\xAC\xFF", kUtf8, kCp866, "??",
       Converted::kNotUtf8},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::string out;
    EXPECT_EQ(ConvertText(r.text, r.from, r.to, &out), r.result);
    EXPECT_EQ(Visible(out), Visible(r.out));
  }
}

TEST(Escaped, ControlBytesOnly) {
  struct {
    const char* name;
    std::string text;
    Charset charset;
    std::string shown;
  } rows[] = {
      {"PathsAsTheyAre", "C:\\FILES\\NEW\\", Charset::kCp866,
       "C:\\FILES\\NEW\\"},
      {"LineEndsAndTab", "a\nb\rc\td", Charset::kCp866, "a\\nb\\rc\\td"},
      {"EscapeAndMark", "\x1B[2J\x1A", Charset::kCp866, "\\033[2J\\032"},
      {"NulAndDelete", std::string("a\0\x7F", 3), Charset::kUtf8,
       "a\\000\\177"},
      // In code page 866 the bytes from 0x80 up are letters.
      {"Cp866Letters", "\x80\x9B\xFF", Charset::kCp866, "\x80\x9B\xFF"},
      // In UTF-8 a C1 control and a byte of no character are escaped byte by
      // byte; letters stay.
      {"C1Control",
       "\xC2\x9B"
       "2J",
       Charset::kUtf8, "\\302\\2332J"},
      {"NotUtf8", "\xD1\x8F\xE0\x80\x8A", Charset::kUtf8,
       "\xD1\x8F\\340\\200\\212"},
      {"NoBreakSpaceStays", "\xC2\xA0", Charset::kUtf8, "\xC2\xA0"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Visible(Escaped(r.text, r.charset)), Visible(r.shown));
  }
}

}  // namespace
