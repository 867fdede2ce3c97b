// Names and paths in the file-area file's charset, whatever the list's; what
// a person is shown in the terminal's; and a run quiet enough for cron.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>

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

// A UTF-8 list of characters code page 866 lacks, and what a file of code
// page 866 gets of it.
const std::string kSubstituting =
    "AREA zx c:\\zx\\ DESC Foo \xE2\x80\x94 caf\xC3\xA9 \xC2\xAB"
    "news\xC2\xBB \xD2\x91\xE2\x80\xA6\xC2\xA0\xE2\x80\xAF"
    "end\xE2\x80\xAF\r\n"
    "AREA caf\xC3\xA9 c:\\\xE2\x80\x94\\\r\n";
const std::string kSubstituted =
    Tornado("Foo - cafe 'news' \xA3... end", "C:\\ZX\\") +
    Tornado("CAFE", "C:\\-\\");
const std::string kSubstitutedWarnings =
    Warning(1,
            "area ZX gets substitutes for what code page 866, the charset of "
            "the file-area file, lacks: U+2014 EM DASH as -, U+00E9 LATIN "
            "SMALL LETTER E WITH ACUTE as e, U+00AB LEFT-POINTING DOUBLE "
            "ANGLE QUOTATION MARK as ', U+00BB RIGHT-POINTING DOUBLE ANGLE "
            "QUOTATION MARK as ', U+0491 CYRILLIC SMALL LETTER GHE WITH "
            "UPTURN as " +
                Shown("\xD0\xB3", "\xA3") +
                ", U+2026 HORIZONTAL ELLIPSIS as ..., U+202F NARROW NO-BREAK "
                "SPACE as a blank") +
    Warning(2,
            "area CAFE gets substitutes for what code page 866, the charset "
            "of the file-area file, lacks: U+00E9 LATIN SMALL LETTER E WITH "
            "ACUTE as e, U+2014 EM DASH as -");

// Every byte of code page 866 that is a letter of a word (0xFF separates
// words), sixteen to an area, and the same in UTF-8 as Python's cp866 codec
// has them.
const char* const kEveryLetterUtf8[] = {
    "\xD0\x90\xD0\x91\xD0\x92\xD0\x93\xD0\x94\xD0\x95\xD0\x96\xD0\x97\xD0\x98"
    "\xD0\x99\xD0\x9A\xD0\x9B\xD0\x9C\xD0\x9D\xD0\x9E\xD0\x9F",
    "\xD0\xA0\xD0\xA1\xD0\xA2\xD0\xA3\xD0\xA4\xD0\xA5\xD0\xA6\xD0\xA7\xD0\xA8"
    "\xD0\xA9\xD0\xAA\xD0\xAB\xD0\xAC\xD0\xAD\xD0\xAE\xD0\xAF",
    "\xD0\xB0\xD0\xB1\xD0\xB2\xD0\xB3\xD0\xB4\xD0\xB5\xD0\xB6\xD0\xB7\xD0\xB8"
    "\xD0\xB9\xD0\xBA\xD0\xBB\xD0\xBC\xD0\xBD\xD0\xBE\xD0\xBF",
    "\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x94\x82\xE2\x94\xA4\xE2\x95\xA1"
    "\xE2\x95\xA2\xE2\x95\x96\xE2\x95\x95\xE2\x95\xA3\xE2\x95\x91\xE2\x95\x97"
    "\xE2\x95\x9D\xE2\x95\x9C\xE2\x95\x9B\xE2\x94\x90",
    "\xE2\x94\x94\xE2\x94\xB4\xE2\x94\xAC\xE2\x94\x9C\xE2\x94\x80\xE2\x94\xBC"
    "\xE2\x95\x9E\xE2\x95\x9F\xE2\x95\x9A\xE2\x95\x94\xE2\x95\xA9\xE2\x95\xA6"
    "\xE2\x95\xA0\xE2\x95\x90\xE2\x95\xAC\xE2\x95\xA7",
    "\xE2\x95\xA8\xE2\x95\xA4\xE2\x95\xA5\xE2\x95\x99\xE2\x95\x98\xE2\x95\x92"
    "\xE2\x95\x93\xE2\x95\xAB\xE2\x95\xAA\xE2\x94\x98\xE2\x94\x8C\xE2\x96\x88"
    "\xE2\x96\x84\xE2\x96\x8C\xE2\x96\x90\xE2\x96\x80",
    "\xD1\x80\xD1\x81\xD1\x82\xD1\x83\xD1\x84\xD1\x85\xD1\x86\xD1\x87\xD1\x88"
    "\xD1\x89\xD1\x8A\xD1\x8B\xD1\x8C\xD1\x8D\xD1\x8E\xD1\x8F",
    "\xD0\x81\xD1\x91\xD0\x84\xD1\x94\xD0\x87\xD1\x97\xD0\x8E\xD1\x9E\xC2\xB0"
    "\xE2\x88\x99\xC2\xB7\xE2\x88\x9A\xE2\x84\x96\xC2\xA4\xE2\x96\xA0",
};
const std::string kEveryCp866Letter = [] {
  std::string list;
  for (int first = 0x80; first < 0xFF; first += 16) {
    list += "AREA a" + std::to_string(first) + " c:\\a\\ DESC ";
    for (int c = first; c < first + 16 && c < 0xFF; ++c) {
      list += static_cast<char>(c);
    }
    list += "\r\n";
  }
  return list;
}();
const std::string kEveryLetterInUtf8 = [] {
  std::string blocks;
  int number = 2;
  for (const char* name : kEveryLetterUtf8) {
    blocks += Maximus(number++, name, "C:\\A\\");
  }
  return blocks;
}();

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
    // "☃" has no place in code page 866 and no substitute: that area is
    // passed over whole, the next one goes in.
    Run("CharacterWithNoSubstitute", "-T",
        "AREA snow c:\\s\\ DESC Snow \xE2\x98\x83\r\n" + kListUtf8, kCp866File,
        "+", Tornado(kNameCp866, kPathCp866),
        Warning(1,
                "area SNOW is passed over: its name or path holds U+2603, "
                "which code page 866 lacks, the charset of the file-area "
                "file")),
    // A blank would split a tag or a path: there a character whose
    // substitute is one has none, and is named.
    Run("BlankSubstituteInPath", "-T",
        "AREA t c:\\a\xE2\x80\x87z\\ DESC t\r\n" + kListUtf8, kCp866File, "+",
        Tornado(kNameCp866, kPathCp866),
        Warning(1,
                "area T is passed over: its name or path holds U+2007 FIGURE "
                "SPACE, which code page 866 lacks, the charset of the "
                "file-area file")),
    // Substitutes: to plain ASCII, and to a letter code page 866 has ("ґ" as
    // "г"); the no-break space and "…" in a name, blanks joined as the
    // list's are; "é" in a tag and "—" in a path. One warning names each,
    // once, on the run that appends the area.
    Run("SubstitutesIntoCp866", "-T", kSubstituting, kCp866File, "++",
        kSubstituted, kSubstitutedWarnings),
    Run("SubstitutesRerun", "-T", kSubstituting, kCp866File + kSubstituted,
        "..", ""),
    // The names as written, in a list of code page 866.
    Run("SubstitutesFoundFromCp866List", "-T",
        "AREA zx c:\\zx\\ DESC Foo - cafe 'news' \xA3... end\r\n"
        "AREA cafe c:\\-\\\r\n",
        kCp866File + kSubstituted, "..", ""),
    {"SubstitutesDryRun",
     {"-n", "src", "tgt", "-T"},
     {{"src", kSubstituting}, {"tgt", kCp866File}},
     Console("++"),
     kSubstitutedWarnings,
     0,
     {}},
    Run("SubstitutesIntoMaximus", "-M",
        "AREA caf\xC3\xA9 c:\\\xE2\x80\x94\\ DESC \xE2\x80\x9C"
        "Caf\xC3\xA9\xE2\x80\x9D\r\n",
        Maximus(1, "\x8E\xAB\xA4", "C:\\OLD\\"), "+",
        Maximus(2, "'Cafe'", "C:\\-\\"),
        Warning(1,
                "area CAFE gets substitutes for what code page 866, the "
                "charset of the file-area file, lacks: U+00E9 LATIN SMALL "
                "LETTER E WITH ACUTE as e, U+2014 EM DASH as -, U+201C LEFT "
                "DOUBLE QUOTATION MARK as ', U+201D RIGHT DOUBLE QUOTATION "
                "MARK as '")),
    // Every character of code page 866 has its place in UTF-8: none needs
    // a substitute.
    Run("Cp866IntoUtf8NeedsNone", "-M", kEveryCp866Letter, kUtf8File,
        "++++++++", kEveryLetterInUtf8),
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
    // Converted to UTF-8, a path of 36 code page 866 letters is 76 bytes:
    // its file list, 85 bytes, would be cut by the 80 Tornado keeps, so the
    // area is passed over.
    Run("ConvertedPathTooLongPassedOver", "-T",
        "AREA t c:\\" + std::string(36, '\xEF') + "\\ DESC t\r\n",
        "; utf-8 \xD1\x8F\r\n", "", "",
        Warning(1,
                "area T is passed over: its path would make the value of "
                "the line \"FileList {filelist}\" of its block 85 bytes "
                "long, and Tornado keeps 80 bytes of it")),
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
    // Redirected, the listing holds the names in UTF-8 where no locale is
    // named; the Windows build, whose console's code page is neither UTF-8
    // nor 866 here, writes them as the file holds them.
    {"VerboseRedirectedInTheLocalesCharset",
     {"-v", "src", "tgt", "-T"},
     {{"src", kListUtf8}, {"tgt", kCp866File}},
     Console("+") + "Added:\r\n  \"" + Shown(kNameUtf8, kNameCp866) + "\"  " +
         Shown(kPathUtf8, kPathCp866) + "\r\n",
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

// A run of the program in dir, held to what it must print and leave.
void ExpectRun(const ScratchDir& dir, const std::vector<std::string>& args,
               const std::string& out, const std::string& err,
               const std::string& target) {
  RunResult r = RunProgram(dir.path(), args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Visible(r.out), Visible(out));
  EXPECT_EQ(Visible(r.err), Visible(err));
  EXPECT_EQ(Visible(ReadBytes(dir / "tgt").value_or("(missing)")),
            Visible(target));
}

// "Олд", already in the file, in code page 866.
const std::string kOld = "\x8E\xAB\xA4";

std::string Block(const std::string& sw, int number, const std::string& name,
                  const std::string& path) {
  return sw == "-T" ? Tornado(name, path) : Maximus(number, name, path);
}

std::string NotUtf8(int line, const std::string& tag) {
  return Warning(line, "area " + tag +
                           " is passed over: its name or path holds bytes "
                           "that are no UTF-8 character, the charset of the "
                           "list");
}

// Decoded loosely, an overlong form is a line feed that makes one area two
// ("Good" and "Hijacked"), a quote that ends a Tornado name, a 0x1A that
// hides every later block, an ESC for the terminal. In a UTF-8 list (told by
// a byte-order mark, or read as UTF-8 past its first window) the area is
// passed over, the file gets nothing of it, and the rerun appends nothing.
TEST(Structure, OverlongFormsNeverReachTheFile) {
  const struct {
    const char* name;
    std::string bytes;
  } overlong[] = {
      {"LineFeed", "\xE0\x80\x8A"},
      {"Quote", "\xE0\x80\xA2"},
      {"EndOfFileMark", "\xE0\x80\x9A"},
      {"Escape", "\xE0\x80\x9B"},
  };
  const struct {
    const char* name;
    std::string head;
    int lines;
  } starts[] = {
      {"ByteOrderMark", "\xEF\xBB\xBF", 0},
      {"PastFirstWindow", "; \xD1\x84 " + std::string(70000, 'a') + "\r\n", 1},
  };
  for (const char* sw : {"-T", "-M"}) {
    for (const auto& bad : overlong) {
      for (const auto& start : starts) {
        SCOPED_TRACE(std::string(sw) + " " + bad.name + " " + start.name);
        ScratchDir dir;
        WriteBytes(dir / "src", start.head + "AREA g c:\\g\\ DESC Good" +
                                    bad.bytes + "[FileArea]" + bad.bytes +
                                    "Name Hijacked\r\n" + "AREA u c:\\u" +
                                    bad.bytes + "etc\\ DESC Upload\r\n" +
                                    "AREA f c:\\f\\ DESC Fine\r\n");
        const std::string before = Block(sw, 1, kOld, "C:\\OLD\\");
        WriteBytes(dir / "tgt", before);
        const std::string err =
            NotUtf8(1 + start.lines, "G") + NotUtf8(2 + start.lines, "U");
        const std::string after = before + Block(sw, 2, "Fine", "C:\\F\\");
        ExpectRun(dir, {"src", "tgt", sw}, Console("+"), err, after);
        ExpectRun(dir, {"-v", "src", "tgt", sw}, Console("."), err, after);
      }
    }
  }
}

// A byte of no character in a UTF-8 list would leave a UTF-8 file no longer
// UTF-8, and the next run would read it as code page 866 and append every
// area again in that charset. Surrogates and code points above U+10FFFF are
// no characters either. Three runs into a new file: one area, every time.
TEST(Structure, BytesOfNoCharacterPassedOverInUtf8File) {
  const std::string kHello = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
  for (const std::string& bad :
       {std::string("\x8F"), std::string("\xED\xA0\x80"),
        std::string("\xF4\x90\x80\x80"), std::string("\xC1\xBF")}) {
    SCOPED_TRACE(Visible(bad));
    ScratchDir dir;
    WriteBytes(dir / "src",
               "\xEF\xBB\xBF"
               "AREA RU c:\\ru\\\nDESC " +
                   kHello + "\nAREA BAD c:\\bad\\\nDESC Bad " + bad +
                   " byte\n");
    const std::string file = Tornado(kHello, "C:\\RU\\");
    ExpectRun(dir, {"src", "tgt", "-T"}, Console("+"), NotUtf8(3, "BAD"), file);
    for (int rerun = 0; rerun < 2; ++rerun) {
      ExpectRun(dir, {"src", "tgt", "-T"}, Console("."), NotUtf8(3, "BAD"),
                file);
    }
  }
}

// A no-break space separates words in either encoding: 0xFF in code page 866
// (where the file's reader takes it for a blank), U+00A0 in UTF-8, even where
// it straddles the list's first two windows. Into either file the name gets
// blanks, and a rerun from either list finds it.
TEST(Structure, NoBreakSpaceSeparatesWords) {
  const std::string kUtf8Bom = "\xEF\xBB\xBF";
  // Puts the no-break space's first byte at the window's last.
  const std::string kTail = "AREA n c:\\n\\ DESC Foo";
  const std::string kFill =
      kUtf8Bom + "; " + std::string(65535 - 7 - kTail.size(), 'a') + "\r\n";
  ASSERT_EQ(kFill.size() + kTail.size(), 65535u);
  const struct {
    const char* name;
    std::string list;
  } lists[] = {
      {"Utf8", kUtf8Bom + "AREA n c:\\n\\ DESC \xC2\xA0"
                          "Foo\xC2\xA0"
                          "Bar "
                          "\xC2\xA0"
                          "Baz\xC2\xA0\r\n"},
      {"Cp866",
       "AREA n c:\\n\\ DESC \xFF"
       "Foo\xFF"
       "Bar \xFF"
       "Baz\xFF\r\n"},
      {"Utf8AcrossWindows", kFill + kTail +
                                "\xC2\xA0"
                                "Bar Baz\r\n"},
  };
  const struct {
    const char* name;
    std::string file;
  } files[] = {
      {"Cp866File", Tornado(kOld, "C:\\OLD\\")},
      {"Utf8File", Tornado("\xD0\x9E\xD0\xBB\xD0\xB4", "C:\\OLD\\")},
  };
  for (const auto& file : files) {
    for (const auto& first : lists) {
      SCOPED_TRACE(std::string(file.name) + " " + first.name);
      ScratchDir dir;
      WriteBytes(dir / "src", first.list);
      WriteBytes(dir / "tgt", file.file);
      const std::string after = file.file + Tornado("Foo Bar Baz", "C:\\N\\");
      ExpectRun(dir, {"src", "tgt", "-T"}, Console("+"), "", after);
      for (const auto& again : lists) {
        WriteBytes(dir / "src", again.list);
        ExpectRun(dir, {"src", "tgt", "-T"}, Console("."), "", after);
      }
    }
  }
}

// A UTF-8 description of box-drawing signs, three bytes each, is cut at 255
// bytes right after a blank; in code page 866 it shrinks to 86 bytes, within
// what Maximus keeps of a name, so no cut of the layout drops that blank. The
// Desc line then reads back without it: it must be written without it.
TEST(Structure, ShrunkNameKeepsNoBlankOfTheCut) {
  std::string boxes;
  for (int i = 0; i < 84; ++i) boxes += "\xE2\x95\x90";
  ScratchDir dir;
  WriteBytes(dir / "src",
             "\xEF\xBB\xBF"
             "AREA s c:\\s\\ DESC " +
                 boxes + " x yz\r\n");
  const std::string before = Maximus(1, kOld, "C:\\OLD\\");
  WriteBytes(dir / "tgt", before);
  const std::string after =
      before + Maximus(2, std::string(84, '\xCD') + " x", "C:\\S\\");
  ExpectRun(dir, {"src", "tgt", "-M"}, Console("+"), "", after);
  ExpectRun(dir, {"src", "tgt", "-M"}, Console("."), "", after);
}

// The first window of a list ends inside a character: that character tells
// nothing. A code page 866 list whose first byte above 0x7F is its 65,536th
// is read as code page 866, not passed over as UTF-8 that code page 866
// lacks.
TEST(Structure, CharacterCutOffByTheWindowTellsNothing) {
  const std::string fill = "; " + std::string(65535 - 5 - 4, 'a') + "\r\n";
  const std::string list = fill + "AREA \xE0\xE3\xE1 c:\\a\\\r\n";
  ASSERT_EQ(static_cast<unsigned char>(list[65535]), 0xE0);
  ScratchDir dir;
  WriteBytes(dir / "src", list);
  WriteBytes(dir / "tgt", Tornado(kOld, "C:\\OLD\\"));
  const std::string after =
      Tornado(kOld, "C:\\OLD\\") + Tornado("\x90\x93\x91", "C:\\A\\");
  ExpectRun(dir, {"src", "tgt", "-T"}, Console("+"), "", after);
  ExpectRun(dir, {"src", "tgt", "-T"}, Console("."), "", after);
}

// A file whose first window holds only ASCII (many areas of Latin names) is
// of the charset of its first name past it: a list in the other charset
// finds that name there, and the rerun appends nothing in a second charset.
TEST(Structure, FileCharsetToldPastItsFirstWindow) {
  const std::string ascii = "; " + std::string(70000, 'a') + "\r\n";
  const struct {
    const char* name;
    std::string first;
    std::string other;
    std::string name_in_file;
    std::string path_in_file;
  } orders[] = {
      {"Utf8First", "\xEF\xBB\xBF" + kListUtf8, kListCp866, kNameUtf8,
       kPathUtf8},
      {"Cp866First", kListCp866, "\xEF\xBB\xBF" + kListUtf8, kNameCp866,
       kPathCp866},
  };
  for (const char* sw : {"-T", "-M"}) {
    for (const auto& order : orders) {
      SCOPED_TRACE(std::string(sw) + " " + order.name);
      ScratchDir dir;
      const std::string before = Block(sw, 1, "Old", "C:\\OLD\\") + ascii;
      WriteBytes(dir / "tgt", before);
      WriteBytes(dir / "src", order.first);
      const std::string after =
          before + Block(sw, 2, order.name_in_file, order.path_in_file);
      ExpectRun(dir, {"src", "tgt", sw}, Console("+"), "", after);
      WriteBytes(dir / "src", order.other);
      ExpectRun(dir, {"src", "tgt", sw}, Console("."), "", after);
      WriteBytes(dir / "src", order.first);
      ExpectRun(dir, {"src", "tgt", sw}, Console("."), "", after);
    }
  }
}

// The first window ends inside a character, and nothing before it tells a
// charset: the bytes after the window are read on until that character is
// whole or proven broken, and it tells then, for the file-area file as for
// the list. Bytes text whose byte at (0-based) offset stands at the start of
// the given bytes: a remark of letters a, and those bytes ending it.
std::string WithBytesAt(const std::string& head, size_t offset,
                        const std::string& bytes,
                        const std::string& eol = "\r\n") {
  return head + "; " + std::string(offset - head.size() - 2, 'a') + bytes + eol;
}

struct WindowCase {
  const char* name;
  std::string list;
  std::string target;  // before the run
  std::string appended;
  bool list_through_fifo = false;  // its first 64 KiB first, then the rest
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

// The first window's bytes, and its last, the 65,536th byte.
constexpr size_t kWindow = 64 * 1024;
constexpr size_t kLastOfWindow = kWindow - 1;
const std::string kAsciiFile = Tornado("Old", "C:\\OLD\\");

const WindowCase kWindowCases[] = {
    // "руст" in code page 866: its "р" is shaped as a UTF-8 lead byte, and
    // the "у" after it proves it none.
    {"Cp866FileLeadAtWindowEnd", kListUtf8,
     WithBytesAt(kAsciiFile, kLastOfWindow, "\xE0\xE3\xE1\xE2"),
     Tornado(kNameCp866, kPathCp866)},
    // 0xC2, which may begin a no-break space, waits for the next window.
    {"Cp866FileHeldNoBreakLead", kListUtf8,
     WithBytesAt(kAsciiFile, kLastOfWindow, "\xC2\xC4\xC4"),
     Tornado(kNameCp866, kPathCp866)},
    // Cut off by the file's own end, the character is broken.
    {"Cp866FileLeadAtItsEnd", kListUtf8,
     WithBytesAt(kAsciiFile, kLastOfWindow, "\xE0", ""),
     "\r\n" + Tornado(kNameCp866, kPathCp866)},
    {"Utf8FileCharacterStraddles", kListCp866,
     WithBytesAt(kAsciiFile, kLastOfWindow, "\xD1\x8F"),
     Tornado(kNameUtf8, kPathUtf8)},
    // "€": two of its three bytes in the first window.
    {"Utf8FileThreeBytesStraddle", kListCp866,
     WithBytesAt(kAsciiFile, kLastOfWindow - 1, "\xE2\x82\xAC"),
     Tornado(kNameUtf8, kPathUtf8)},
    {"Utf8ListCharacterStraddles",
     WithBytesAt("", kLastOfWindow, "\xD0\x9F") + kListUtf8,
     Tornado(kOld, "C:\\OLD\\"), Tornado(kNameCp866, kPathCp866)},
    {"Utf8ListThroughFifo",
     WithBytesAt("", kLastOfWindow - 1, "\xE2\x82\xAC") + kListUtf8,
     Tornado(kOld, "C:\\OLD\\"), Tornado(kNameCp866, kPathCp866), true},
};

class Window : public testing::TestWithParam<WindowCase> {};

TEST_P(Window, CharacterCutOffIsReadOn) {
  const WindowCase& c = GetParam();
  if (c.list_through_fifo && TestingWindowsBuild()) {
    GTEST_SKIP() << "wine's FIFOs do not hold a writer";
  }
  ScratchDir dir;
  WriteBytes(dir / "tgt", c.target);
  for (const char* marks : {"+", "."}) {
    SCOPED_TRACE(marks);
    std::optional<HeldList> fifo;
    if (c.list_through_fifo) {
      fifo.emplace(dir / "src", c.list.substr(0, kWindow),
                   c.list.substr(kWindow));
      fifo->End();
    } else {
      WriteBytes(dir / "src", c.list);
    }
    ExpectRun(dir, {"src", "tgt", "-T"}, Console(marks), "",
              c.target + c.appended);
    if (fifo) {
      fifo.reset();
      std::remove((dir / "src").c_str());
    }
  }
}

// A "%" is more than text to both BBSes: inside a Maximus area SILT reads
// the rest of the line from it as a remark (the description cut short, the
// download path another folder), and Tornado puts an environment variable's
// value in place of letters between two of them in a value it reads bare
// (its paths; the name stands in quotes). Such an area is passed over on
// every run, and what either BBS reads as it stands is written.
TEST(Structure, PercentReadByTheBbsPassesTheAreaOver) {
  const std::string kOverTornado =
      " is passed over: its name, path or tag holds letters between two "
      "\"%\", which Tornado reads as an environment variable and puts its "
      "value there";
  const std::string kOverMaximus =
      " is passed over: its name, path or tag holds a \"%\", where "
      "Maximus's compiler, SILT, reads the rest of the line as a remark";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string tpl;
    std::string list;
    std::string err;
    std::string appended;
  } rows[] = {
      {"Tornado",
       {"src", "tgt", "-T"},
       "",
       "AREA env c:\\files\\%temp%\\ DESC Env path\r\n"
       "AREA num c:\\files\\%1%\\ DESC Digits\r\n"
       "AREA one c:\\files\\50%\\ DESC Name %HOME% quoted\r\n",
       Warning(1, "area ENV" + kOverTornado),
       Tornado("Digits", "C:\\FILES\\%1%\\") +
           Tornado("Name %HOME% quoted", "C:\\FILES\\50%\\")},
      {"Maximus",
       {"src", "tgt", "-M"},
       "",
       "AREA full c:\\files\\full DESC 100% Free\r\n"
       "AREA pct c:\\files\\a%b DESC Percent path\r\n"
       "AREA fine c:\\files\\fine DESC Fine\r\n",
       Warning(1, "area FULL" + kOverMaximus) +
           Warning(2, "area PCT" + kOverMaximus),
       Maximus(2, "Fine", "C:\\FILES\\FINE")},
      // A tag bare in a Tornado value is read so too; the one on Maximus's
      // opening line is read as it stands.
      {"TornadoTag",
       {"--template", "tpl", "src", "tgt", "-T"},
       "[FileArea]\nName \"{name}\"\nDLPath {path}\nGroup {tag}\n;\n",
       "AREA %all% c:\\a DESC Tag\r\nAREA b% c:\\b DESC Bare\r\n",
       Warning(1, "area %ALL%" + kOverTornado),
       "[FileArea]\r\nName \"Bare\"\r\nDLPath C:\\B\r\nGroup b%\r\n;\r\n"},
      {"MaximusOpeningTag",
       {"--template", "tpl", "src", "tgt", "-M"},
       "FileArea {tag}\n Desc {name}\n Download {path}\nEnd FileArea\n",
       "AREA a%b c:\\a DESC Tag\r\n",
       "",
       "FileArea a%b\r\n Desc Tag\r\n Download C:\\A\r\nEnd "
       "FileArea\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    const std::string sw = row.args.back();
    const std::string before = Block(sw, 1, "Old", "C:\\OLD\\");
    WriteBytes(dir / "src", row.list);
    WriteBytes(dir / "tgt", before);
    if (!row.tpl.empty()) WriteBytes(dir / "tpl", row.tpl);
    const int added =
        static_cast<int>(std::count(row.list.begin(), row.list.end(), '\n') -
                         std::count(row.err.begin(), row.err.end(), '\n'));
    ExpectRun(dir, row.args, Console(std::string(added, '+')), row.err,
              before + row.appended);
    ExpectRun(dir, row.args, Console(std::string(added, '.')), row.err,
              before + row.appended);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Window, testing::ValuesIn(kWindowCases),
                         RowName());

// What a person is shown holds no control byte as it is: a DEL in a name (a
// word byte, written to the file as it is), a C1 control of a UTF-8 name, an
// ESC in a file name, in the listing, the warnings and the failure line.
TEST(Structure, ControlBytesShownEscaped) {
  ScratchDir dir;
  WriteBytes(dir / "src",
             "\xEF\xBB\xBF"
             "AREA d\x7F p DESC Del\x7F"
             "ete \xC2\x9B"
             "2J\r\n");
  const std::string file = Tornado(
      "Del\x7F"
      "ete \xC2\x9B"
      "2J",
      "P");
  ExpectRun(dir, {"-v", "src", "tgt", "-T"},
            Console("+") + "Added:\r\n  \"Del\\177ete \\302\\2332J\"  P\r\n",
            Warning(1,
                    "the path p of area D\\177 does not look like a "
                    "directory (no \\, / or :)"),
            file);
  if (TestingWindowsBuild()) return;  // no control bytes in Windows names
  RunResult r = RunProgram(dir.path(), {"missing\x1B[2J", "tgt", "-T"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Visible(r.err),
            Visible("ovx2bbs: cannot open source file: missing\\033[2J: " +
                    Reason(Why::kNoSuchFile) + "\n"));
}

// On a terminal that shows UTF-8, the listing and the warnings show names of
// a code page 866 file in UTF-8, a DEL in them escaped; the file keeps them as
// it holds them.
TEST(Terminal, NamesShownInUtf8) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "on a terminal, wine's console redraws the text";
  }
  ScratchDir dir;
  WriteBytes(dir / "src", kListCp866 + "AREA dup c:\\d\\ DESC " + kNameCp866 +
                              "\r\nAREA d\x7F\xE4 p DESC \x8E\x7F\r\n");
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
  EXPECT_NE(r.out.find("\"\xD0\x9E\\177\"  P"), std::string::npos)
      << Visible(r.out);
  EXPECT_NE(r.out.find("of area D\\177\xD0\xA4 does not look"),
            std::string::npos)
      << Visible(r.out);
  EXPECT_EQ(r.out.find('\x7F'), std::string::npos) << Visible(r.out);
  EXPECT_EQ(
      ReadBytes(dir / "tgt"),
      kCp866File + Tornado(kNameCp866, kPathCp866) + Tornado("\x8E\x7F", "P"));
}

}  // namespace

namespace {

// What cron mails, and what a pipe or a file gets: the listing and the
// warnings in the locale's charset, whether or not a terminal shows them.
// Where the locale names no charset (no variable at all, as under cron; C;
// POSIX) or one this program does not write (KOI8-R), UTF-8; where it names
// code page 866, as a code page 866 file holds them; LC_ALL before LC_CTYPE
// before LANG. A UTF-8 file's names go out in code page 866 there.
TEST(PersonText, LocaleDecidesWhereverTheTextGoes) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "on Windows the console's code page decides, not the "
                    "locale";
  }
  // Added, repeated, and a path that is no directory of the tag "ф".
  const std::string list = kListCp866 + "AREA dup c:\\d\\ DESC " + kNameCp866 +
                           "\r\nAREA \xE4 p DESC \x8E\r\n";
  // The listing and the warnings with the names and "О" and "Ф" in one
  // charset.
  struct Told {
    std::string out;
    std::string err;
  };
  auto shown = [](const std::string& name, const std::string& path,
                  const std::string& o, const std::string& f) {
    return Told{
        "Added:\r\n  \"" + name + "\"  " + path + "\r\n  \"" + o + "\"  P\r\n",
        Warning(2,
                "area DUP is not added: an earlier area of this list "
                "has the same name, \"" +
                    name + "\"") +
            NotDirectory(3, "p", f)};
  };
  const Told in_utf8 = shown(kNameUtf8, kPathUtf8, "\xD0\x9E", "\xD0\xA4");
  const Told in_cp866 = shown(kNameCp866, kPathCp866, "\x8E", "\x94");
  struct {
    const char* name;
    std::vector<std::string> env;
    bool cleared;
    bool utf8;
  } rows[] = {
      {"NoVariableAtAll", {}, true, true},
      {"NoneOfTheThree", {}, false, true},
      {"CUtf8", {"LC_ALL=C.UTF-8"}, false, true},
      {"C", {"LC_ALL=C"}, false, true},
      {"Posix", {"LANG=POSIX"}, false, true},
      {"ThirdCharset", {"LC_ALL=ru_RU.KOI8-R"}, false, true},
      {"Cp866", {"LC_ALL=ru_RU.CP866"}, false, false},
      {"Ibm866ByCtype",
       {"LC_CTYPE=ru_RU.IBM866", "LANG=C.UTF-8"},
       false,
       false},
      {"Cp866ByLangWithModifier", {"LANG=ru_RU.cp866@mine"}, false, false},
      {"AllBeforeCtype",
       {"LC_ALL=C.UTF-8", "LC_CTYPE=ru_RU.CP866"},
       false,
       true},
      {"EmptyAllPassedOver", {"LC_ALL=", "LANG=ru_RU.CP866"}, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ScratchDir dir;
    WriteBytes(dir / "src", list);
    WriteBytes(dir / "tgt", kCp866File);
    RunOptions options;
    options.env = r.env;
    options.env_cleared = r.cleared;
    RunResult run =
        RunProgram(dir.path(), {"-q", "-v", "src", "tgt", "-T"}, options);
    EXPECT_EQ(run.status, 0);
    const Told& expected = r.utf8 ? in_utf8 : in_cp866;
    EXPECT_EQ(Visible(run.out), Visible(expected.out));
    EXPECT_EQ(Visible(run.err), Visible(expected.err));
    EXPECT_EQ(Visible(ReadBytes(dir / "tgt").value_or("")),
              Visible(kCp866File + Tornado(kNameCp866, kPathCp866) +
                      Tornado("\x8E", "P")));
  }
  // A UTF-8 file, shown under a locale of code page 866.
  ScratchDir dir;
  WriteBytes(dir / "src", kListUtf8 + "AREA \xD1\x84 p\r\n");
  WriteBytes(dir / "tgt", kUtf8File);
  RunOptions options;
  options.env = {"LC_ALL=ru_RU.CP866"};
  RunResult run =
      RunProgram(dir.path(), {"-q", "-v", "src", "tgt", "-M"}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Visible(run.out),
            Visible("Added:\r\n      2  \"" + kNameCp866 + "\"  " + kPathCp866 +
                    "\r\n      3  \"\x94\"  P\r\n"));
  EXPECT_EQ(Visible(run.err), Visible(NotDirectory(2, "p", "\x94")));
}

// The progress marks keep to their own rule: UTF-8 shades only on a terminal
// whose locale says UTF-8; code page 866's shade bytes in a pipe, whatever
// the locale, and on a terminal whose locale names no charset.
TEST(PersonText, MarksKeepTheirRule) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "on a terminal, wine's console redraws the text";
  }
  ScratchDir dir;
  WriteBytes(dir / "src", kListCp866);
  RunOptions utf8;
  utf8.env = {"LC_ALL=C.UTF-8"};
  RunResult piped = RunProgram(dir.path(), {"-n", "src", "tgt", "-T"}, utf8);
  EXPECT_EQ(Visible(piped.out), Visible(Console("+")));
  RunResult bare = RunOnTerminal(dir.path(), {"-n", "src", "tgt", "-T"}, {});
  EXPECT_NE(bare.out.find("\xB1"), std::string::npos) << Visible(bare.out);
  RunResult shown =
      RunOnTerminal(dir.path(), {"-n", "src", "tgt", "-T"}, {"LC_ALL=C.UTF-8"});
  EXPECT_NE(shown.out.find("\xE2\x96\x92"), std::string::npos)
      << Visible(shown.out);
}

}  // namespace
