// The list read by its scanner, held to the list as the word reader read it
// (reference/word_list_reader.h): the same areas, warnings and lines, on
// lists made to trip a reader of windows, through windows of 1 to 4,096
// bytes and of 64 KiB.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "driver/areas_list.h"
#include "driver/list_rules.h"
#include "e2e.h"
#include "reference/list_transcript.h"
#include "reference/word_list_reader.h"

namespace {

// What a list is made to hold besides plain areas.
enum Hostile : unsigned {
  kCases = 1,        // keywords in every letter case, and words like them
  kAreaMidLine = 2,  // AREA inside a description, or in place of a value
  kRemarks = 4,      // ";" to the line's end, AREA in a remark
  kQuotes = 8,       // quotes, tabs and control bytes between words
  kEndMark = 16,     // a 0x1A, with bytes after it
  kLineEnds = 32,    // LF, a lone CR, CR CR LF, LF CR
  kLongUtf8 = 64,    // words over 255 bytes of UTF-8 characters
  kLongCp866 = 128,  // the same in code page 866
  kNoBreak = 256,    // UTF-8 no-break spaces, and a lone first byte of one
  kBom = 512,        // a UTF-8 byte-order mark
  kCut = 1024,       // the list cut off anywhere, an area left half written
  kEverything = 2047,
};

class ListMaker {
 public:
  ListMaker(unsigned seed, unsigned hostile) : rng_(seed), hostile_(hostile) {
    utf8_ = (hostile_ & kLongCp866) == 0 ||
            ((hostile_ & kLongUtf8) != 0 && Chance(2));
  }

  std::string List() {
    std::string list;
    if (Has(kBom) && Chance(2)) list = "\xEF\xBB\xBF";
    for (int i = Pick(12); i >= 0; --i) {
      if (Chance(4)) list += Word() + Gap() + Word() + LineEnd();
      if (Has(kRemarks) && Chance(3)) list += Remark();
      list += Area();
      if (Chance(3)) list += LineEnd();
    }
    if (Has(kCut) && Chance(2)) list.resize(Pick(list.size()));
    return list;
  }

 private:
  bool Has(unsigned h) const { return (hostile_ & h) != 0; }
  size_t Pick(size_t n) {
    return std::uniform_int_distribution<size_t>(0, n)(rng_);
  }
  bool Chance(size_t one_in) { return Pick(one_in - 1) == 0; }
  template <size_t N>
  std::string OneOf(const char* const (&choices)[N]) {
    return choices[Pick(N - 1)];
  }

  std::string Keyword(std::string word) {
    if (!Has(kCases)) return word;
    for (char& c : word) {
      if (Chance(2)) c = static_cast<char>(c - 'A' + 'a');
    }
    return word;
  }

  std::string LineEnd() {
    if (Has(kLineEnds) && Chance(3)) {
      return OneOf({"\n", "\r", "\r\r\n", "\n\r", "\r\n\r\n"});
    }
    return "\r\n";
  }

  std::string Gap() {
    std::string gap = Chance(5) ? "  " : " ";
    if (Has(kQuotes) && Chance(3)) gap = OneOf({"\t", "\"", " \" ", "\x01"});
    if (Has(kNoBreak) && utf8_ && Chance(3)) {
      gap = OneOf({"\xC2\xA0", " \xC2\xA0 ", "\xC2\xA0\xC2\xA0"});
    }
    if (Has(kQuotes) && Chance(20)) gap += std::string(1, '\0');
    if (Chance(8)) gap += LineEnd() + "     ";
    if (Has(kEndMark) && Chance(60)) gap += "\x1A" + Word();
    return gap;
  }

  std::string Remark() {
    return OneOf({";", "; group ", "; AREA x c:\\x\\ DESC y", ";;"}) +
           (Chance(2) ? Word() : "") + LineEnd();
  }

  std::string LongWord() {
    std::string word;
    size_t length = 240 + Pick(70);
    bool utf8 = Has(kLongUtf8) && (utf8_ || !Has(kLongCp866));
    while (word.size() < length) {
      if (utf8) {
        word += OneOf({"a", "\xD0\xB0", "\xE2\x80\x94", "\xF0\x9F\x98\x80"});
      } else {
        word += static_cast<char>(Chance(3) ? 'x' : 0x80 + Pick(0x7E));
      }
    }
    // A word may end with the first byte of a character and no more.
    if (Chance(4)) word += utf8 ? "\xE2\x80" : "\xC3";
    return word;
  }

  std::string Word() {
    if ((Has(kLongUtf8) || Has(kLongCp866)) && Chance(6)) return LongWord();
    if (Has(kCases) && Chance(6)) {
      return Keyword(OneOf({"AREAS", "ARE", "DESC:", "LINK", "XAREA"}));
    }
    if (Chance(5)) {
      return utf8_ ? OneOf({"\xD0\x9F\xD1\x80\xD0\xBE", "\xD1\x91\xD0\xBB"})
                   : OneOf({"\x8F\xE0\xAE", "\xF1\xAB\xAA\xA0", "\xFF"});
    }
    return OneOf({"t1", "FILES", "c:\\f\\a\\", "/srv/Files/", "d:\\x", "files",
                  "2:5020/1", "new", "tools", "T7", "c:\\f\\b"});
  }

  std::string Value() {
    if (Has(kAreaMidLine) && Chance(8)) {
      return Keyword(OneOf({"AREA", "DESC", "LINKS"}));
    }
    return Word();
  }

  std::string Area() {
    std::string area = Keyword("AREA") + Gap() + Value() + Gap() + Value();
    if (Chance(4)) area += Gap() + Word();
    if (Chance(4)) {
      area += Gap() + Keyword("DESC");
      // Now and then more words than 255 bytes hold.
      for (size_t i = Pick(Chance(6) ? 70 : 8); i > 0; --i) {
        area += Gap() + Word();
        if (Has(kAreaMidLine) && Chance(10)) {
          area += (Chance(2) ? Gap() : LineEnd()) + Keyword("AREA");
        }
      }
    }
    if (Chance(2)) {
      area += LineEnd() + Keyword("LINKS");
      for (int i = Pick(3); i > 0; --i) area += Gap() + Word();
    }
    return area + LineEnd();
  }

  std::mt19937 rng_;
  unsigned hostile_;
  bool utf8_ = true;
};

struct ScannerCase {
  const char* name;
  unsigned hostile;
};

void PrintTo(const ScannerCase& c, std::ostream* os) { *os << c.name; }

const ScannerCase kScannerCases[] = {
    {"PlainAreas", 0},
    {"KeywordsInEveryCase", kCases},
    {"AreaInDescriptionsAndValues", kAreaMidLine | kCases},
    {"Remarks", kRemarks | kLineEnds},
    {"QuotesAndControls", kQuotes},
    {"EndMark", kEndMark | kRemarks},
    {"LineEnds", kLineEnds | kRemarks},
    {"LongWordsUtf8", kLongUtf8},
    {"LongWordsCp866", kLongCp866},
    {"NoBreakSpaces", kNoBreak | kLongUtf8},
    {"ByteOrderMark", kBom | kLongUtf8 | kNoBreak},
    {"CutAnywhere", kCut | kRemarks | kLongUtf8},
    {"Everything", kEverything},
};

class ListScannerAgrees : public testing::TestWithParam<ScannerCase> {};

TEST_P(ListScannerAgrees, WithTheWordReader) {
  const ScannerCase& c = GetParam();
  ScratchDir dir;
  ListRules rules;
  PathMap map;
  ASSERT_EQ(ParsePathMap("c:\\f=/srv/f", &map), "");
  rules.maps.push_back(map);
  rules.skip.push_back("t*");
  bool read_area = false;
  bool warned = false;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    ListMaker maker(seed * 7919 + c.hostile, c.hostile);
    const std::string list = maker.List();
    const std::string path = dir / ("list" + std::to_string(seed));
    WriteBytes(path, list);
    const bool marked = list.starts_with("\xEF\xBB\xBF");
    ListReading how;
    how.file_charset = static_cast<Charset>(seed % 3);
    how.strict = seed % 4 == 0;
    how.rules = seed % 5 == 0 ? &rules : nullptr;
    for (size_t window :
         {1, 2, 3, 4, 5, 7, 8, 13, 16, 64, 255, 256, 257, 1024, 4096, 65536}) {
      // A byte-order mark is told only by a window that holds it whole.
      if (marked && window < 3) continue;
      how.window = window;
      const std::vector<std::string> expected =
          ListTranscript<WordListReader>(path, how);
      ASSERT_EQ(ListTranscript<AreaListReader>(path, how), expected)
          << "seed " << seed << ", window " << window << ", list:\n"
          << list;
      for (const std::string& line : expected) {
        read_area = read_area || line.find(" | ") != std::string::npos;
        warned = warned || line.find(": ") != std::string::npos;
      }
    }
  }
  // Two readers that read nothing would agree too.
  EXPECT_TRUE(read_area);
  if (c.hostile != 0) {
    EXPECT_TRUE(warned);
  }
}

INSTANTIATE_TEST_SUITE_P(RandomLists, ListScannerAgrees,
                         testing::ValuesIn(kScannerCases), RowName());

// A keyword is told by its letters in either case and by nothing else: each
// byte in each place of each keyword, and the word one byte longer or
// shorter, read as the folded comparison reads it.
ListKeyword FoldedKeyword(std::string_view word) {
  if (FoldsTo(word, "AREA")) return kAreaKeyword;
  if (FoldsTo(word, "DESC")) return kDescKeyword;
  if (FoldsTo(word, "LINKS")) return kLinksKeyword;
  return kNoKeyword;
}

TEST(ListKeywords, AreTheWordsThatFoldToThem) {
  bool told = false;
  for (std::string keyword : {"AREA", "DESC", "LINKS", "desc", "Links"}) {
    for (size_t at = 0; at < keyword.size(); ++at) {
      for (int b = 0; b < 256; ++b) {
        std::string word = keyword;
        word[at] = static_cast<char>(b);
        const std::string longer = word + "s";
        for (std::string_view w :
             {std::string_view(word), std::string_view(word).substr(1),
              std::string_view(longer)}) {
          EXPECT_EQ(KeywordOf(w), FoldedKeyword(w))
              << "byte " << b << " in " << keyword;
        }
        told = told || KeywordOf(word) != kNoKeyword;
      }
    }
  }
  EXPECT_TRUE(told);
}

}  // namespace
