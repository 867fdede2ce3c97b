// Text between code page 866 and UTF-8, at the ends of the ranges where a
// conversion table or a decoder goes wrong; and text as a person is shown it.
#include "text/charset.h"

#include <gtest/gtest.h>

#include <vector>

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
      {"Snowman", "5\xE2\x98\x83", kUtf8, kCp866, "5?", Converted::kLacking},
      // Written as its substitute, which code page 866 holds.
      {"Euro", "5\xE2\x82\xAC", kUtf8, kCp866, "5EUR", Converted::kWhole},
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
      // U+0080, a C1 control, is no byte of code page 866 (its 0x80 is "А").
      {"FirstC1Control", "\xC2\x80", kUtf8, kCp866, "?", Converted::kLacking},
      {"LeadAboveF4", "\xF5\x80\x80\x80", kUtf8, kUtf8, "????",
       Converted::kNotUtf8},
      // Bytes of no character outweigh a character the other charset lacks.
      {"InvalidAndLacking", "\xE2\x98\x83\xFF", kUtf8, kCp866, "??",
       Converted::kNotUtf8},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::string out;
    EXPECT_EQ(ConvertText(r.text, r.from, r.to, &out), r.result);
    EXPECT_EQ(Visible(out), Visible(r.out));
  }
}

// What code page 866 lacks is written as its substitute, the first of the
// table's that code page 866 holds: plain ASCII, or a character of its own
// tried before it. Each character is told of once, in the order it came;
// into UTF-8 nothing needs one.
TEST(ConvertText, Substitutes) {
  constexpr Charset kCp866 = Charset::kCp866;
  constexpr Charset kUtf8 = Charset::kUtf8;
  struct {
    const char* name;
    std::string text;
    Charset to;
    std::string out;
    std::vector<uint32_t> made;
    std::vector<uint32_t> lacking;
  } rows[] = {
      {"Dashes",
       "a\xE2\x80\x90"
       "b\xE2\x80\x93"
       "c\xE2\x80\x94"
       "d\xE2\x80\x95"
       "e\xE2\x88\x92",
       kCp866,
       "a-b-c-d-e-",
       {0x2010, 0x2013, 0x2014, 0x2015, 0x2212},
       {}},
      // '"' would end the word in a list and the value in a Tornado block.
      {"Quotes",
       "\xE2\x80\x9C"
       "a\xE2\x80\x9D \xE2\x80\x9E"
       "b\xE2\x80\x9F \xC2\xAB"
       "c\xC2\xBB \xE2\x80\x98"
       "d\xE2\x80\x99",
       kCp866,
       "'a' 'b' 'c' 'd'",
       {0x201C, 0x201D, 0x201E, 0x201F, 0x00AB, 0x00BB, 0x2018, 0x2019},
       {}},
      {"EllipsisAndSpaces",
       "a\xE2\x80\xA6\xE2\x80\xAF\xE2\x80\x87z",
       kCp866,
       "a...  z",
       {0x2026, 0x202F, 0x2007},
       {}},
      {"LatinLetters",
       "\xC3\xA9\xC3\x9F\xC3\xA6\xC3\x98\xC5\x81\xC5\x92\xC3\xB1\xC5\xBD",
       kCp866,
       "essaeOLOEnZ",
       {0xE9, 0xDF, 0xE6, 0xD8, 0x141, 0x152, 0xF1, 0x17D},
       {}},
      {"SignsAndBullet",
       "\xC2\xA9\xC2\xAE\xE2\x84\xA2\xE2\x80\xA2",
       kCp866,
       "(C)(R)(TM)\xF9",
       {0xA9, 0xAE, 0x2122, 0x2022},
       {}},
      // A letter code page 866 has before the plain ASCII one.
      {"CyrillicFirst",
       "\xD2\x91\xD2\x90 5\xE2\x82\xBD",
       kCp866,
       "\xA3\x83 5\xE0\xE3\xA1.",
       {0x491, 0x490, 0x20BD},
       {}},
      // Left out, and named once however often it comes.
      {"SoftHyphenTwice",
       "a\xC2\xAD"
       "b\xC2\xAD"
       "c",
       kCp866,
       "abc",
       {0xAD},
       {}},
      // What code page 866 holds needs none: "№", the degree sign, "Ё".
      {"Cp866Has",
       "\xE2\x84\x96\xC2\xB0\xD0\x81",
       kCp866,
       "\xFC\xF8\xF0",
       {},
       {}},
      {"NoneForSome",
       "\xE2\x98\x83\xE2\x80\x94\xF0\x9F\x98\x80\xE2\x98\x83",
       kCp866,
       "?-??",
       {0x2014},
       {0x2603, 0x1F600}},
      {"Utf8HasThemAll",
       "\xE2\x80\x94\xC3\xA9\xE2\x98\x83",
       kUtf8,
       "\xE2\x80\x94\xC3\xA9\xE2\x98\x83",
       {},
       {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::string out;
    Substitutions noted;
    EXPECT_EQ(ConvertText(r.text, Charset::kUtf8, r.to, &out, &noted),
              r.lacking.empty() ? Converted::kWhole : Converted::kLacking);
    EXPECT_EQ(Visible(out), Visible(r.out));
    EXPECT_EQ(noted.made, r.made);
    EXPECT_EQ(noted.lacking, r.lacking);
  }
}

// Every substitute can stand in a word of the list and a value of a block:
// no '"', ";" or control byte, and into code page 866 whole. Every Latin
// letter with marks of Latin-1 and Latin Extended-A has one, named.
TEST(ConvertText, SubstitutesAreWordsOfTheList) {
  int found = 0;
  for (uint32_t cp = 0xA0; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp < 0xE000) continue;
    std::string substitute;
    bool has = SubstituteOf(cp, Charset::kCp866, &substitute);
    bool letter = (cp >= 0xC0 && cp < 0x180 && cp != 0xD7 && cp != 0xF7);
    if (letter) {
      EXPECT_TRUE(has) << std::hex << cp;
    }
    if (!has) continue;
    ++found;
    SCOPED_TRACE(CharacterNamed(cp));
    EXPECT_GT(CharacterNamed(cp).size(), 7u);
    for (unsigned char c : substitute) {
      EXPECT_TRUE(c >= 0x20 && c != 0x7F && c != '"' && c != ';') << int(c);
    }
    std::string in_utf8;
    ConvertText(substitute, Charset::kCp866, Charset::kUtf8, &in_utf8);
    std::string back;
    EXPECT_EQ(ConvertText(in_utf8, Charset::kUtf8, Charset::kCp866, &back),
              Converted::kWhole);
    EXPECT_EQ(Visible(back), Visible(substitute));
  }
  EXPECT_GT(found, 0);
  EXPECT_EQ(CharacterNamed(0x2014), "U+2014 EM DASH");
  EXPECT_EQ(CharacterNamed(0x1F600), "U+1F600");
}

// A long text converts as its characters do one by one, its runs of ASCII
// beginning and ending at every offset of the eight bytes taken at a time.
TEST(ConvertText, LongTextAsItsCharacters) {
  struct Piece {
    std::string text;
    Charset from;
  };
  const Piece characters[] = {
      {"a", Charset::kCp866},           {"\x7F", Charset::kCp866},
      {"\x80", Charset::kCp866},        {"\xFF", Charset::kCp866},
      {"\xF1", Charset::kCp866},        {"\xD1\x8F", Charset::kUtf8},
      {"\xE2\x98\x83", Charset::kUtf8}, {"\xFF", Charset::kUtf8},
      {"\xE2\x82", Charset::kUtf8},     {"\xC2\xA0", Charset::kUtf8},
  };
  for (Charset from : {Charset::kCp866, Charset::kUtf8}) {
    for (Charset to : {Charset::kCp866, Charset::kUtf8, Charset::kCp437}) {
      for (const Piece& high : characters) {
        if (high.from != from) continue;
        std::string text;
        std::string one_by_one;
        Converted worst = Converted::kWhole;
        for (size_t run = 0; run <= 17; ++run) {
          const std::string ascii(run, static_cast<char>('A' + run));
          const std::string pieces[] = {ascii, high.text};
          for (const std::string& piece : pieces) {
            text += piece;
            Converted result = ConvertText(piece, from, to, &one_by_one);
            if (result != Converted::kWhole) worst = result;
          }
        }
        SCOPED_TRACE(Visible(high.text));
        std::string out = "kept ";
        const Converted result = ConvertText(text, from, to, &out);
        EXPECT_EQ(Visible(out), Visible("kept " + one_by_one));
        EXPECT_EQ(result, worst);
      }
    }
  }
}

// Runs of bytes that need no conversion go over whole: wherever a byte that
// does stands in a long text, before, inside or after a run of eight, the
// text converts as its characters one by one would.
TEST(ConvertText, WholeTextAsItsCharacters) {
  constexpr Charset kCharsets[] = {Charset::kCp866, Charset::kCp437,
                                   Charset::kUtf8};
  std::vector<std::string> characters;
  for (int c = 0; c < 256; ++c) characters.emplace_back(1, char(c));
  // In UTF-8: a letter, a box-drawing character, one with a substitute, one
  // with none, a byte of no character and one cut off.
  const std::vector<std::string> utf8 = {"\xD0\x90",     "\xE2\x95\x90",
                                         "\xE2\x80\x94", "\xE2\x98\x83",
                                         "\xFF",         "\xE2"};
  for (Charset from : kCharsets) {
    const std::vector<std::string>& odd =
        from == Charset::kUtf8 ? utf8 : characters;
    for (Charset to : kCharsets) {
      for (size_t k = 0; k < odd.size(); ++k) {
        for (size_t at = 0; at < 19; ++at) {
          std::string text(19, 'a');
          text.insert(at, odd[k]);
          text += odd[(k * 7 + 3) % odd.size()];
          // A cut-off character is so only at the end.
          if (from == Charset::kUtf8 && text.back() != '\xE2') text += "z";
          std::string whole;
          Substitutions noted_whole;
          Converted converted =
              ConvertText(text, from, to, &whole, &noted_whole);
          std::string pieces;
          Substitutions noted_pieces;
          Converted piecewise = Converted::kWhole;
          auto add = [&](std::string_view piece) {
            piecewise = Worse(piecewise, ConvertText(piece, from, to, &pieces,
                                                     &noted_pieces));
          };
          add(text.substr(0, at));
          add(odd[k]);
          add(std::string_view(text).substr(at + odd[k].size()));
          SCOPED_TRACE(Visible(text));
          EXPECT_EQ(Visible(whole), Visible(pieces));
          EXPECT_EQ(converted, piecewise);
          EXPECT_EQ(noted_whole.made, noted_pieces.made);
          EXPECT_EQ(noted_whole.lacking, noted_pieces.lacking);
        }
      }
    }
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
