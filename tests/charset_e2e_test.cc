// Names and paths in the file-area file's charset, whatever the list's; what
// a person is shown in the terminal's; and a run quiet enough for cron.
#include <gtest/gtest.h>

#include "e2e.h"

namespace {

// "Русские программы" and the path c:\files\софт\ (folded: СОФТ).
const std::string kNameUtf8 =
    "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB5 "
    "\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD1\x8B";
const std::string kNameCp866 =
    "\x90\xE3\xE1\xE1\xAA\xA8\xA5 \xAF\xE0\xAE\xA3\xE0\xA0\xAC\xAC\xEB";
const std::string kPathUtf8 = "C:\\FILES\\\xD0\xA1\xD0\x9E\xD0\xA4\xD0\xA2\\";
const std::string kPathCp866 = "C:\\FILES\\\x91\x8E\x94\x92\\";

const std::string kListUtf8 =
    "AREA soft c:\\files\\\xD1\x81\xD0\xBE\xD1\x84\xD1\x82\\ DESC " +
    kNameUtf8 + "\r\n";
const std::string kListCp866 =
    "AREA soft c:\\files\\\xE1\xAE\xE4\xE2\\ DESC " + kNameCp866 + "\r\n";

// A file that holds code page 866 ("Олд"), and one that holds UTF-8.
const std::string kCp866File = Tornado("\x8E\xAB\xA4", "C:\\OLD\\");
const std::string kUtf8File =
    Maximus(1, "\xD0\x9E\xD0\xBB\xD0\xB4", "C:\\OLD\\");

// n times "я" in UTF-8.
std::string Ya(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xD1\x8F";
  return s;
}

E2eCase Run(const char* name, const char* sw, const std::string& list,
            const std::optional<std::string>& target, const std::string& marks,
            const std::string& appended, const std::string& err = "") {
  FileSet before = {{"src", list}};
  if (target) before["tgt"] = *target;
  return {name,
          {"src", "tgt", sw},
          before,
          Console(marks),
          err,
          0,
          {{"tgt", target.value_or("") + appended}}};
}

const E2eCase kCharsetCases[] = {
    Run("Utf8ListIntoCp866File", "-T", kListUtf8, kCp866File, "+",
        Tornado(kNameCp866, kPathCp866)),
    // Found again in either encoding.
    Run("Cp866RerunFindsIt", "-T", kListCp866,
        kCp866File + Tornado(kNameCp866, kPathCp866), ".", ""),
    Run("Utf8RerunFindsIt", "-T", kListUtf8,
        kCp866File + Tornado(kNameCp866, kPathCp866), ".", ""),
    Run("Cp866ListIntoUtf8File", "-M", kListCp866, kUtf8File, "+",
        Maximus(2, kNameUtf8, kPathUtf8)),
    Run("Cp866RerunIntoUtf8File", "-M", kListCp866,
        kUtf8File + Maximus(2, kNameUtf8, kPathUtf8), ".", ""),
    Run("Utf8RerunIntoUtf8File", "-M", kListUtf8,
        kUtf8File + Maximus(2, kNameUtf8, kPathUtf8), ".", ""),
    // "€" has no place in code page 866: that area is passed over whole, the
    // next one goes in.
    Run("CharacterCp866Lacks", "-T",
        "AREA euro c:\\e\\ DESC \xD0\xA6\xD0\xB5\xD0\xBD\xD0\xB0 \xE2\x82\xAC"
        "5\r\n" +
            kListUtf8,
        kCp866File, "+", Tornado(kNameCp866, kPathCp866),
        Warning(1,
                "area EURO is passed over: its name or path holds a "
                "character that code page 866 lacks, the charset of the "
                "file-area file")),
    // A file with no byte above 0x7F yet takes the list's charset.
    Run("AsciiFileTakesUtf8List", "-T", kListUtf8, "; ascii only\r\n", "+",
        Tornado(kNameUtf8, kPathUtf8)),
    Run("AsciiFileTakesCp866List", "-M", kListCp866, std::nullopt, "+",
        Maximus(1, kNameCp866, kPathCp866, NewFileEol())),
    // Cut on the file's characters: 40 of "я" are 40 bytes in code page 866,
    // and 36 whole ones in the 72 bytes Tornado keeps of a UTF-8 name.
    Run("CutInCp866", "-T", "AREA t c:\\t\\ DESC " + Ya(40) + "\r\n",
        kCp866File, "+", Tornado(std::string(40, '\xEF'), "C:\\T\\")),
    Run("CutInUtf8", "-T", "AREA t c:\\t\\ DESC " + Ya(40) + "\r\n",
        std::nullopt, "+", Tornado(Ya(36), "C:\\T\\")),
    // Converted to UTF-8, a path of 200 code page 866 letters is 400 bytes:
    // cut to what every text value keeps, 255 bytes, on whole characters.
    Run("ConvertedPathCutOnCharacters", "-T",
        "AREA t c:\\" + std::string(200, '\xEF') + "\\ DESC t\r\n",
        "; utf-8 \xD1\x8F\r\n", "+",
        Tornado(
            "t", "C:\\" +
                     [] {
                       std::string s;
                       for (int i = 0; i < 126; ++i) s += "\xD0\xAF";
                       return s;
                     }())),
    {"CharsetGivenUtf8",
     {"--charset", "utf-8", "src", "tgt", "-T"},
     {{"src", kListCp866}},
     Console("+"),
     "",
     0,
     {{"tgt", Tornado(kNameUtf8, kPathUtf8)}}},
    {"CharsetGivenCp866",
     {"--charset", "cp866", "src", "tgt", "-M"},
     {{"src", kListUtf8}},
     Console("+"),
     "",
     0,
     {{"tgt", Maximus(1, kNameCp866, kPathCp866, NewFileEol())}}},
    // Redirected, the listing holds the names as the file holds them.
    {"VerboseRedirectedAsTheFileHolds",
     {"-v", "src", "tgt", "-T"},
     {{"src", kListUtf8}, {"tgt", kCp866File}},
     Console("+") + "Added:\r\n  \"" + kNameCp866 + "\"  " + kPathCp866 +
         "\r\n",
     "",
     0,
     {{"tgt", kCp866File + Tornado(kNameCp866, kPathCp866)}}},
    // Quiet: nothing on stdout but the listing, warnings and failures on
    // stderr as always.
    {"Quiet",
     {"-q", "src", "tgt", "-T"},
     {{"src", "AREA a c:\\a\\ DESC Apps\r\n"}},
     "",
     "",
     0,
     {{"tgt", Tornado("Apps", "C:\\A\\")}}},
    {"QuietVerbose",
     {"-q", "-v", "src", "tgt", "-M"},
     {{"src", "AREA a c:\\a\\ DESC Apps\r\n"},
      {"tgt", Maximus(1, "Apps", "C:\\A\\")}},
     "",
     "",
     0,
     {}},
    {"QuietVerboseAdding",
     {"--quiet", "-v", "src", "tgt", "-M"},
     {{"src", "AREA a c:\\a\\ DESC Apps\r\n"}},
     "Added:\r\n      1  \"Apps\"  C:\\A\\\r\n",
     "",
     0,
     {{"tgt", Maximus(1, "Apps", "C:\\A\\", NewFileEol())}}},
    {"QuietWarning",
     {"-q", "src", "tgt", "-T"},
     {{"src", "AREA a p\r\n"}},
     "",
     NotDirectory(1, "p", "A"),
     0,
     {{"tgt", Tornado("A", "P")}}},
    {"QuietFailure",
     {"-q", "missing", "tgt", "-T"},
     {},
     "",
     "ovx2bbs: cannot open source file: missing: " + Reason(Why::kNoSuchFile) +
         "\n",
     1,
     {{"tgt", ""}}},
};

class CharsetRun : public testing::TestWithParam<E2eCase> {};

TEST_P(CharsetRun, RunsAsExpected) { CheckCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, CharsetRun, testing::ValuesIn(kCharsetCases),
                         RowName());

// On a terminal that shows UTF-8, the listing and the warnings show names of
// a code page 866 file in UTF-8; the file keeps them as it holds them.
TEST(Terminal, NamesShownInUtf8) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "on a terminal, wine's console redraws the text";
  }
  ScratchDir dir;
  WriteBytes(dir / "src",
             kListCp866 + "AREA dup c:\\d\\ DESC " + kNameCp866 + "\r\n");
  WriteBytes(dir / "tgt", kCp866File);
  RunOptions options;
  options.errors_on_terminal = true;
  RunResult r = RunOnTerminal(dir.path(), {"-v", "src", "tgt", "-T"},
                              {"LC_ALL=C.UTF-8"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\"" + kNameUtf8 + "\"  " + kPathUtf8),
            std::string::npos)
      << Visible(r.out);
  EXPECT_NE(r.out.find("has the same name, \"" + kNameUtf8 + "\""),
            std::string::npos)
      << Visible(r.out);
  EXPECT_EQ(ReadBytes(dir / "tgt"),
            kCp866File + Tornado(kNameCp866, kPathCp866));
}

}  // namespace
