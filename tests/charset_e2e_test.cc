// Names and paths in the file-area file's charset, whatever the list's; what
// a person is shown in the terminal's; and a run quiet enough for cron.
#include <gtest/gtest.h>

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
