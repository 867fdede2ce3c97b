#include "text/words.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "e2e.h"

namespace {

struct WordCase {
  const char* name;
  std::string input;
  // Each word as read, with "^" in front when it was the first of its line.
  std::vector<std::string> words;
};

std::vector<std::string> ReadAll(const std::string& bytes, size_t most = 100,
                                 size_t window = kWindowBytes) {
  ScratchDir dir;
  WriteBytes(dir / "f", bytes);
  InputFile f(window);
  EXPECT_TRUE(f.Open(dir / "f", "source file").ok());
  WordReader reader(f);
  std::vector<std::string> words;
  for (std::string_view w = reader.Next(); !w.empty(); w = reader.Next()) {
    words.push_back((reader.BeganLine() ? "^" : "") + std::string(w));
    if (words.size() > most) break;  // a reader that never ends
  }
  EXPECT_EQ(reader.Next(), "") << "a word after the end";
  EXPECT_TRUE(reader.status().ok()) << reader.status().Line();
  return words;
}

const WordCase kWordCases[] = {
    {"CommentRightAfterWord",
     "AREA;remark here\r\nnext\r\n",
     {"^AREA", "^next"}},
    {"CommentOnlyLine", "; nothing\r\n  ; more\r\n", {}},
    {"QuotesSeparate", "Area \"New files\"\r\n", {"^Area", "New", "files"}},
    {"SemicolonInsideQuotes", "\"a;b c\"\r\nd", {"^a", "^d"}},
    {"ControlBytesSeparate",
     std::string("a\tb\0c\x1F"
                 "d\xFF"
                 "e",
                 9),
     {"^a", "b", "c", "d", "e"}},
    {"HighBytesAndDelJoin", "a\x7F\x80\xFE\xA0z", {"^a\x7F\x80\xFE\xA0z"}},
    {"Byte254StartsAWord",
     "\xFE"
     "a \xFE",
     {"^\xFE"
      "a",
      "\xFE"}},
    {"Byte33StartsAWord", "!a !", {"^!a", "!"}},
    {"PunctuationJoins",
     "Key=Value [x] a/b\\c:d",
     {"^Key=Value", "[x]", "a/b\\c:d"}},
    {"MarkEndsData",
     "before\x1A"
     "after",
     {"^before"}},
    {"MarkAfterSeparator", "one two \x1A three", {"^one", "two"}},
    {"LastWordWithoutLineEnd", "x\r\nlast", {"^x", "^last"}},
    {"LfOnlyCommentEndsAtLf", "a ; c\nb ; c\nc\n", {"^a", "^b", "^c"}},
    {"LoneCrEndsComment", "a ;c\rb", {"^a", "^b"}},
    {"LoneCrAndLfStartLines", "a\rb\nc\r\n d e", {"^a", "^b", "^c", "^d", "e"}},
    {"CommentLineKeepsNextLineFresh", "x ;c\r\n\r\n  y z", {"^x", "^y", "z"}},
    {"LeadingBlanksStillFirst", "  \t a b\r\n", {"^a", "b"}},
    {"FirstWordAfterMidLineGap", "a  b\r\n", {"^a", "b"}},
};

TEST(ReadWord, SplitsAsWritten) {
  for (const WordCase& c : kWordCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(c.input), c.words);
  }
}

// The line a word stands on: CR LF is one line end, a lone CR or LF one each,
// whatever stands between them.
TEST(ReadWord, CountsLinesByEveryKindOfLineEnd) {
  struct {
    const char* input;
    int64_t last_line;
  } rows[] = {
      {"a\r\nb", 2},      {"a \nb", 2},      {"a\n\rb", 3},    {"a\r \nb", 3},
      {"a\rb\nc", 3},     {"a\r\n\r\nb", 3}, {"a ;c\r\nb", 2}, {"a\r;c\nb", 3},
      {"a ;c\r\n\nb", 3}, {"a\r;c\n\nb", 4}, {"a b", 1},
  };
  for (const auto& r : rows) {
    ScratchDir dir;
    WriteBytes(dir / "f", r.input);
    InputFile f;
    ASSERT_TRUE(f.Open(dir / "f", "source file").ok());
    WordReader reader(f);
    int64_t line = 0;
    for (std::string_view w = reader.Next(); !w.empty(); w = reader.Next()) {
      line = reader.Line();
    }
    EXPECT_EQ(line, r.last_line) << Visible(r.input);
  }
}

// A word beyond 255 bytes keeps its head, and what follows it is read as usual.
TEST(ReadWord, LongWordIsCutButFullyConsumed) {
  std::string input = std::string(300, 'w') + " next";
  EXPECT_EQ(ReadAll(input),
            (std::vector<std::string>{"^" + std::string(255, 'w'), "next"}));
}

// The rules read byte by byte, as plainly as they can be written: what the word
// reader, which works a run of bytes at a time, must agree with across its
// read windows.
std::vector<std::string> ReadPlainly(const std::string& bytes) {
  std::vector<std::string> words;
  std::string word;
  bool fresh = true;
  bool first = false;
  auto end_word = [&] {
    if (!word.empty()) words.push_back((first ? "^" : "") + word);
    word.clear();
  };
  for (size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == ';') {
      end_word();
      while (i + 1 < bytes.size() && bytes[i + 1] != '\r' &&
             bytes[i + 1] != '\n' && bytes[i + 1] != '\x1A') {
        ++i;
      }
      if (i + 1 < bytes.size() && bytes[i + 1] != '\x1A') {
        ++i;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
          ++i;
        fresh = true;
      }
    } else if (c >= 33 && c <= 254 && c != '"') {
      if (word.empty()) {
        first = fresh;
        fresh = false;
      }
      if (word.size() < 255) word.push_back(static_cast<char>(c));
    } else {
      end_word();
      if (c == '\r' || c == '\n') fresh = true;
    }
  }
  end_word();
  return words;
}

// Pieces drawn at random up to at least size bytes.
template <size_t N>
std::string RandomText(const std::string (&pieces)[N], size_t size,
                       std::mt19937& rng) {
  std::string text;
  while (text.size() < size) {
    text += pieces[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
  }
  return text;
}

// Long files, so that words, line ends and remarks straddle the 64 KiB windows.
TEST(ReadWord, AgreesWithPlainReadingAcrossWindows) {
  const std::string pieces[] = {
      "AREA",     " ",       "  ",  "\t",
      "\r\n",     "\n",      "\r",  "; a remark\r\n",
      ";x\n",     "\"q w\"", "tag", std::string(300, 'w'),
      "\xE0\xFF", "a;b"};
  std::mt19937 rng(7);
  for (int round = 0; round < 4; ++round) {
    std::string text = RandomText(pieces, 300000, rng);
    if (round == 3) text += "\x1A tail";
    SCOPED_TRACE(round);
    std::vector<std::string> plainly = ReadPlainly(text);
    EXPECT_EQ(ReadAll(text, 100000), plainly);
    // Every run the reader takes at once, cut by a window's end.
    for (size_t window : {1, 7, 8, 9}) {
      SCOPED_TRACE(window);
      EXPECT_EQ(ReadAll(text.substr(0, 30000), 100000, window),
                ReadPlainly(text.substr(0, 30000)));
    }
  }
}

// A file-area file is read the way an index is: a line that opens with a key
// is read whole, the other lines are passed over unread. What a reader sees
// that way, line by line.
std::vector<std::string> ReadAsIndex(const std::string& path, size_t window) {
  InputFile f(window);
  EXPECT_TRUE(f.Open(path, "target file").ok());
  WordReader reader(f);
  const LineStarts starts = MakeLineStarts("N[");
  std::vector<std::string> seen;
  std::string_view word = reader.Next();
  while (!word.empty() && seen.size() < 100000) {
    std::string at =
        std::to_string(reader.Line()) + (reader.BeganLine() ? "^" : " ");
    if (reader.BeganLine() && FoldsTo(word, "NAME")) {
      std::string rest;
      reader.RestOfLine(&rest, &word);
      seen.push_back(at + "NAME=" + rest);
      continue;
    }
    seen.push_back(at + std::string(word));
    word = reader.NextOpeningLine(starts);
  }
  seen.push_back("end, first line end " +
                 std::to_string(static_cast<int>(reader.FirstLineEnd())));
  EXPECT_TRUE(reader.status().ok());
  return seen;
}

// A first window that ends inside a character, however small, reads on
// through it: the charset and the words are those a window holding the whole
// file tells (once it holds the first byte above 0x7F), a no-break space read
// on still a separator.
TEST(ReadWord, FirstWindowReadsOnThroughACharacter) {
  const std::string starts[] = {
      "\xD1\x8F x\r\n",              // UTF-8 "я"
      "\xE0\xE3 x\r\n",              // code page 866 "ру"
      "a\xE2\x82\xAC\xC2\xA0y\r\n",  // "€" and a no-break space
      "\xC2\xA0z w\r\n",             // a no-break space first
      "ab\xC2\xC4 q\r\n",            // code page 866, a lead 0xC2 first
      "\xF0\x9F\x98\x80 e",          // four bytes
      "x\xE0",                       // cut off by the file's end
  };
  for (const std::string& text : starts) {
    SCOPED_TRACE(Visible(text));
    ScratchDir dir;
    WriteBytes(dir / "f", text);
    auto read = [&](size_t window, Charset* charset) {
      InputFile f(window);
      EXPECT_TRUE(f.Open(dir / "f", "source file").ok());
      WordReader reader(f);
      *charset = reader.charset();
      std::vector<std::string> words;
      for (std::string_view w = reader.Next(); !w.empty() && words.size() < 9;
           w = reader.Next()) {
        words.emplace_back(w);
      }
      EXPECT_TRUE(reader.status().ok());
      return words;
    };
    Charset whole_charset = Charset::kCp866;
    const std::vector<std::string> whole = read(kWindowBytes, &whole_charset);
    // Windows that hold the first byte above 0x7F, which tells the charset.
    size_t first_high = 0;
    while (static_cast<unsigned char>(text[first_high]) < 0x80) ++first_high;
    for (size_t window = first_high + 1; window <= first_high + 5; ++window) {
      SCOPED_TRACE(window);
      Charset charset = Charset::kCp866;
      EXPECT_EQ(read(window, &charset), whole);
      EXPECT_EQ(charset, whole_charset);
    }
  }
}

// Lines passed over, and lines read whole, straddling windows of every size
// read the same as within one window.
TEST(ReadWord, LinesPassedOverAgreeAcrossWindows) {
  const std::string pieces[] = {"Name",
                                "name",
                                "DLPath",
                                "[FileArea]",
                                " ",
                                "   ",
                                "\t",
                                "\r\n",
                                "\n",
                                "\r",
                                "; a remark\r\n",
                                ";x",
                                "\"q w\"",
                                "tag",
                                std::string(300, 'w'),
                                "\xE0\xFF",
                                "a;b",
                                "N"};
  std::mt19937 rng(11);
  ScratchDir dir;
  for (int round = 0; round < 3; ++round) {
    std::string text = RandomText(pieces, 150000, rng);
    if (round == 2) text += "\x1A Name tail";
    WriteBytes(dir / "f", text);
    SCOPED_TRACE(round);
    std::vector<std::string> whole = ReadAsIndex(dir / "f", kWindowBytes);
    EXPECT_GT(whole.size(), 300u);
    for (size_t window : {1, 2, 3, 7, 8, 9, 31, 4096}) {
      SCOPED_TRACE(window);
      EXPECT_EQ(ReadAsIndex(dir / "f", window), whole);
    }
  }
}

// A file that cannot be read tells so, not the end of its data: a list that
// fails is no list that ends.
TEST(ReadWord, FailureIsNoEnd) {
  ScratchDir dir;
  InputFile f;
  // A folder opens on Linux, and fails at the first read.
  ASSERT_TRUE(f.Open(dir.path(), "source file").ok());
  WordReader reader(f);
  EXPECT_EQ(reader.Next(), "");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.status().Line(),
            "cannot read source file: " + dir.path() + ": Is a directory");
}

TEST(UpperCase, FoldsLatinAndCodePage866) {
  struct {
    std::string in, out;
  } rows[] = {
      {"area", "AREA"},
      {"azAZ", "AZAZ"},
      {"DeSc", "DESC"},
      {"09:\\[]_~", "09:\\[]_~"},
      {"\xA0\xAF\xE0\xEF", "\x80\x8F\x90\x9F"},  // a, p, r, ya in code page 866
      {"\x80\x9F\xF0\xF1\xB0\xDF\xFE", "\x80\x9F\xF0\xF1\xB0\xDF\xFE"},
      {"`{@[", "`{@["},  // the neighbours of the Latin ranges stay
  };
  for (const auto& r : rows) EXPECT_EQ(UpperCase(r.in), r.out) << Visible(r.in);
}

// UTF-8 folds a..ya and yo by code point, the ends of each run included, and
// leaves every other two-byte character alone.
TEST(UpperCase, FoldsCyrillicInUtf8) {
  struct {
    std::string in, out;
  } rows[] = {
      {"\xD0\xB0\xD0\xBF", "\xD0\x90\xD0\x9F"},  // a, pe
      {"\xD1\x80\xD1\x8F", "\xD0\xA0\xD0\xAF"},  // er, ya
      {"\xD1\x91x", "\xD0\x81X"},                // yo
      {"az\xD0\x91", "AZ\xD0\x91"},              // capital be stays
      {"\xD0\xAF\xD1\x90\xD1\x92\xC3\xA9", "\xD0\xAF\xD1\x90\xD1\x92\xC3\xA9"},
      {"\xA0\xE0", "\xA0\xE0"},  // code page 866 letters are not UTF-8
  };
  for (const auto& r : rows) {
    EXPECT_EQ(UpperCase(r.in, Charset::kUtf8), r.out) << Visible(r.in);
  }
}

// Eight ASCII bytes are folded at once: strings of ASCII letters, their
// neighbours and the bytes of Cyrillic letters, in every mix and at every
// distance from a multiple of eight, fold as one byte at a time folds them.
TEST(UpperCase, FoldsEightAtOnceAsOneAtATime) {
  auto utf8_folded = [](std::string s) {
    for (size_t i = 0; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      const auto next =
          i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
      if (c >= 'a' && c <= 'z') {
        s[i] = static_cast<char>(c - 0x20);
      } else if (c == 0xD0 && next >= 0xB0 && next <= 0xBF) {
        s[i + 1] = static_cast<char>(next - 0x20);
      } else if (c == 0xD1 && next >= 0x80 && next <= 0x8F) {
        s[i] = '\xD0';
        s[i + 1] = static_cast<char>(next + 0x20);
      } else if (c == 0xD1 && next == 0x91) {
        s[i] = '\xD0';
        s[i + 1] = '\x81';
      }
    }
    return s;
  };
  const std::string bytes =
      "azAZ`{@[0 ~\x7F\xD0\xD1\xB0\xBF\x80\x8F\x91\xA0\xE0\xF1\xFF";
  std::mt19937 rng(31);
  for (int n = 0; n < 3000; ++n) {
    std::string s(rng() % 40, ' ');
    // Mostly ASCII, as names are: a byte above 0x7F now and then.
    for (char& c : s) c = bytes[rng() % (rng() % 3 == 0 ? bytes.size() : 11)];
    std::string cp866 = s;
    std::string cp437 = s;
    for (size_t i = 0; i < s.size(); ++i) {
      cp866[i] = UpperCase(s.substr(i, 1), Charset::kCp866)[0];
      if (s[i] >= 'a' && s[i] <= 'z') cp437[i] = static_cast<char>(s[i] - 0x20);
    }
    EXPECT_EQ(UpperCase(s, Charset::kCp866), cp866) << Visible(s);
    EXPECT_EQ(UpperCase(s, Charset::kCp437), cp437) << Visible(s);
    EXPECT_EQ(UpperCase(s, Charset::kUtf8), utf8_folded(s)) << Visible(s);
  }
}

// A cut keeps whole characters of one to four bytes, and drops a blank left at
// the cut.
TEST(CutName, KeepsWholeCharactersAndNoBlankAtTheCut) {
  const std::string euro = "\xE2\x82\xAC";
  const std::string clef = "\xF0\x9D\x84\x9E";
  struct {
    std::string in;
    size_t max;
    std::string out;
  } rows[] = {
      {"ab" + euro, 5, "ab" + euro},
      {"ab" + euro + "c", 5, "ab" + euro},
      {"ab" + euro, 4, "ab"},
      {"ab" + euro, 3, "ab"},
      {"a\xE0\xA4\x85", 3, "a"},  // the lowest three-byte lead
      {"a" + clef + "b", 5, "a" + clef},
      {"a" + clef + "b", 4, "a"},
      {"a" + clef + "b", 2, "a"},
      {"\xD1\x8F\xD1\x8F", 3, "\xD1\x8F"},
      {"a\xC0\x80", 2, "a"},    // an invalid two-byte form still has two bytes
      {"ab\xD0", 3, "ab\xD0"},  // a name that fits is left as it is
      {"ab cd", 3, "ab"},
      {"ab cd", 2, "ab"},
  };
  for (const auto& r : rows) {
    std::string name = r.in;
    CutName(name, r.max, Charset::kUtf8);
    EXPECT_EQ(Visible(name), Visible(r.out))
        << Visible(r.in) << " at " << r.max;
  }
  // In code page 866 a cut is a cut.
  std::string name = "ab" + euro;
  CutName(name, 4, Charset::kCp866);
  EXPECT_EQ(name, "ab\xE2\x82");
}

TEST(AppendCapped, DropsWhatDoesNotFit) {
  std::string s(250, 'a');
  AppendCapped(s, "bcdefgh", Charset::kCp866);
  EXPECT_EQ(s, std::string(250, 'a') + "bcdef");
  AppendCapped(s, "x", Charset::kCp866);
  EXPECT_EQ(s.size(), 255u);
  // In UTF-8 a character that does not fit whole goes whole.
  std::string u(254, 'a');
  AppendCapped(u, "\xD0\xB0", Charset::kUtf8);
  EXPECT_EQ(u, std::string(254, 'a'));
}

}  // namespace
