// The key scanner reads a file-area file's index as the word reader did
// (tests/reference/word_index.cc keeps that reading): on hostile Tornado and
// Maximus files, through windows from one byte to 4 KiB, both indexes must be
// the same in every part (names, paths, block lines, numbers, line ends).
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "e2e.h"
#include "reference/word_index.h"
#include "targets/maximus.h"
#include "targets/tornado.h"

namespace {

class HostileFile {
 public:
  // utf8: only valid UTF-8, so that the file is read as UTF-8 and long words
  // are cut on whole characters.
  HostileFile(uint32_t seed, bool utf8) : rng_(seed), utf8_(utf8) {}

  std::string Make() {
    std::string s;
    if (Below(8) == 0) s += "\xEF\xBB\xBF";
    int lines = static_cast<int>(Below(40));
    for (int i = 0; i < lines; ++i) s += Line() + Eol();
    if (Below(4) == 0) s += Line();  // the last line without its end
    if (Below(6) == 0) s += "\x1A" + Line() + Eol() + "Name after\r\n";
    return s;
  }

 private:
  uint32_t Below(size_t n) { return rng_() % static_cast<uint32_t>(n); }

  // Of the first n of a table (the ones last in it are not UTF-8), or all.
  template <size_t N>
  const char* Pick(const char* const (&from)[N], size_t valid = N) {
    return from[Below(utf8_ ? valid : N)];
  }

  std::string Eol() {
    static const char* const kEnds[] = {"\r\n", "\r\n", "\n",
                                        "\r",   "\n\r", "\r\r\n"};
    return Pick(kEnds);
  }

  // Keys of both layouts and of none, in every case, some a byte short or
  // long, some with what ends a word stuck to them.
  std::string Key() {
    static const char* const kKeys[] = {
        "Name",      "NAME",     "name",        "nAmE",       "Area",
        "AREA",      "DLPath",   "dlpath",      "FileList",   "FileArea",
        "FILEAREA",  "filearea", "[FileArea]",  "[filearea]", "[FileAreas]",
        "[dir:a:b]", "[lib:x]",  "[",           "End",        "END",
        "end",       "End%x",    "%End",        "Endx",       "Desc",
        "DESC",      "desc",     "Description", "Descr",      "Download",
        "DOWNLOAD",  "Upload",   "ACS",         "Group",      "N",
        "Na",        "Nam",      "Names",       "F",          "File",
        "D",         "E",        "ULPath",      "\xD0\x98",   "\xCD\xE0\xEC"};
    return Pick(kKeys, std::size(kKeys) - 1);
  }

  std::string Word() {
    static const char* const kWords[] = {
        "x", "C:\\FILES\\A\\", "1", "2", "07", "0", "40", "TAG", "t.g",
        "\xD0\x9F\xD1\x80\xD0\xB8",  // UTF-8 Cyrillic
        "\xC2\xA0",
        "a\xC2\xA0"
        "b",
        "\"q\"", "\"", "%", "a%b", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "99999999999999999999", "12345",
        // not UTF-8
        "\xAF\xE0\xA8", "\xFF",
        "a\xFF"
        "b",
        "\xD0"};
    switch (Below(12)) {
      case 0:
        return LongWord();
      case 1:
        if (!utf8_) return RandomBytes();
        [[fallthrough]];
      default:
        return Pick(kWords, std::size(kWords) - 4);
    }
  }

  // Longer than a word is kept: its cut falls inside a character or not.
  std::string LongWord() {
    static const char* const kPieces[] = {"a", "\xD0\xAF", "\xE2\x82\xAC",
                                          "\xF0\x9F\x98\x80", "\xAF"};
    std::string w(Below(8), 'b');
    const char* piece = Pick(kPieces, 4);
    while (w.size() < 250 + Below(80)) w += piece;
    return w;
  }

  std::string RandomBytes() {
    std::string w;
    for (int i = 0, n = static_cast<int>(Below(8)); i < n; ++i)
      w += static_cast<char>(Below(256));
    return w;
  }

  std::string Gap() {
    static const char* const kGaps[] = {" ",    " ",        "  ",   "\t",
                                        " \t ", "\0",       "\x01", "\"",
                                        "\x1B", "\xC2\xA0", "\xFF"};
    const char* gap = Pick(kGaps, std::size(kGaps) - 1);
    return gap[0] == '\0' ? std::string(1, '\0') : std::string(gap);
  }

  std::string Line() {
    std::string line;
    if (Below(3) == 0) line += Gap();
    switch (Below(10)) {
      case 0:
        return line + ";" + Key() + Gap() + Word();
      case 1:
        return line;
      case 2:
        line += Word();  // a word no key begins
        break;
      default:
        line += Key();
    }
    if (Below(10) == 0) line += ";" + Word();  // a remark stuck to the key
    for (int i = 0, n = static_cast<int>(Below(9)); i < n; ++i) {
      line += Gap() + (Below(6) == 0 ? Key() : Word());
      if (Below(15) == 0) line += Gap() + ";" + Key() + " " + Word();
    }
    if (Below(12) == 0) line += std::string(300 + Below(400), ' ') + Word();
    return line;
  }

  std::mt19937 rng_;
  bool utf8_;
};

std::vector<size_t> Windows(bool bom) {
  std::vector<size_t> windows;
  for (size_t w : {1, 2, 3, 4, 5, 8, 13, 31, 64, 255, 256, 1000, 4096}) {
    if (!bom || w >= 3) windows.push_back(w);
  }
  windows.push_back(kWindowBytes);
  return windows;
}

TEST(KeyScanner, ReadsTheIndexAsTheWordReaderDid) {
  ScratchDir dir;
  const std::string file = dir / "areas";
  const TargetLayout* const layouts[] = {&kTornadoLayout, &kMaximusLayout};
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    const bool utf8 = seed % 3 == 0;
    const std::string bytes = HostileFile(seed, utf8).Make();
    WriteBytes(file, bytes);
    SCOPED_TRACE(Visible(bytes));
    for (const TargetLayout* layout : layouts) {
      for (int mode = 0; mode < 4; ++mode) {
        IndexReading how;
        how.checked = (mode & 1) != 0;
        how.by_tag = layout == &kMaximusLayout && (mode & 2) != 0;
        how.name_max = (mode & 2) != 0 ? 7 : layout->name_max;
        how.charset = utf8 ? Charset::kUtf8 : Charset::kCp866;
        for (size_t window : Windows(bytes.rfind("\xEF\xBB\xBF", 0) == 0)) {
          // A read for every byte or few: one mode of each file is enough.
          if (window < 8 && mode != static_cast<int>(seed % 4)) continue;
          std::string diff = CompareIndexes(file, *layout, window, how);
          ASSERT_EQ(diff, "") << layout->title << ", mode " << mode
                              << ", window " << window << ", seed " << seed;
        }
      }
    }
  }
}

}  // namespace
