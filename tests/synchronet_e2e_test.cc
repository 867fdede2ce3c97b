// Conversions to Synchronet's file.ini on the built program, byte for byte:
// areas found by their tags as Synchronet finds them, codes made unique, the
// library defined once, code page 437, the sysop's own file kept whole.
#include <gtest/gtest.h>

#include <set>

#include "e2e.h"

namespace {

// One [dir:LIB:CODE] section as the built-in template writes it.
std::string Dir(const std::string& library, const std::string& code,
                const std::string& description, const std::string& tag,
                const std::string& path, const std::string& eol) {
  return Lines(
      {"[dir:" + library + ":" + code + "]", "description=" + description,
       "name=" + tag.substr(0, 25), "area_tag=" + tag, "path=" + path},
      eol);
}

std::string Fido(const std::string& code, const std::string& description,
                 const std::string& tag, const std::string& path,
                 const std::string& eol = NewFileEol()) {
  return Dir("FidoNet", code, description, tag, path, eol);
}

std::string FidoLibrary(const std::string& eol = NewFileEol()) {
  return "[lib:FidoNet]" + eol;
}

E2eCase Row(const char* name, const std::string& list,
            const std::string& target, const std::string& marks,
            const std::string& appended, const std::string& err = "",
            std::vector<std::string> options = {}) {
  std::vector<std::string> args = options;
  for (const char* arg : {"src", "tgt", "-S"}) args.push_back(arg);
  return {name, args, {{"src", list}, {"tgt", target}}, Console(marks),
          err,  0,    {{"tgt", target + appended}}};
}

E2eCase Refused(const char* name, const std::string& target,
                const std::string& sw, const std::string& err) {
  return {
      name,
      {"src", "tgt", sw},
      {{"src", "AREA nodediff c:\\n DESC Nodelist diffs\r\n"}, {"tgt", target}},
      kTitle,
      err,
      1,
      {}};
}

const std::string kNew =
    FidoLibrary() +
    Fido("NODEDIFF", "Weekly nodelist diffs", "NODEDIFF",
         "C:\\FILES\\NODEDIFF") +
    Fido("FIDO_NEWS", "News", "fido.news", "/srv/files/news");

// A sysop's own file: remarks, root keys, libraries (one with a code
// prefix), keys indented with tabs, areas found by area_tag in another case,
// by the short name with blanks as "_", and by the code alone; a tag in a
// remark is none.
const std::string kSysopsFile =
    "; File areas, kept by hand\r\n"
    "min_dspace=1G\r\n"
    "[lib:Main]\r\n"
    "\tdescription=Main File Library\r\n"
    "[lib:FidoNet]\r\n"
    "\tcode_prefix=FN_\r\n"
    "[dir:Main:NODEDIFF]\r\n"
    "\tname=Node diffs\r\n"
    "\tarea_tag = nodediff \r\n"
    "[dir:Main:GAMES]\r\n"
    "\tname=Dos games\r\n"
    "[dir:FidoNet:UTIL]\r\n"
    "\tdescription=Utilities ; not a remark\r\n"
    ";\tarea_tag=HIDDEN\r\n";

const std::string kSysopsList =
    "AREA NODEDIFF c:\\n DESC Present by its area_tag\r\n"
    "AREA dos_games c:\\g DESC Present by its short name\r\n"
    "AREA util c:\\u DESC Present by its code\r\n"
    "AREA HIDDEN c:\\h DESC Only in a remark\r\n"
    "AREA games c:\\fg DESC Games echo\r\n";

const std::string kUtf8Accents =
    "AREA cafe c:\\cafe DESC Caf\xC3\xA9 \xC3\xA0 la cr\xC3\xA8me\r\n";

const std::string kCyrillic =
    "AREA ru.files c:\\ru DESC \xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB\xD1\x8B\r\n"
    "AREA latin c:\\l DESC Plain\r\n";

const std::string kLongTag = std::string(61, 'T');
const std::string kLongPath = "c:\\" + std::string(98, 'p');

const std::string kTemplate =
    "; the sysop's own keys\n"
    "[dir:Fido Files:{code}]\n"
    "\tdescription={name}\n"
    "\tname={shortname}\n"
    "\tarea_tag={tag}\n"
    "\tpath={path}\n"
    "\tupload_ars=LEVEL 50\n"
    "\tmax_files=1000\n";

class Synchronet : public testing::TestWithParam<E2eCase> {};

TEST_P(Synchronet, AppendsExactly) { CheckCase(GetParam()); }

const E2eCase kSynchronetCases[] = {
    Row("NewFile",
        "AREA NODEDIFF c:\\files\\nodediff DESC Weekly nodelist diffs\r\n"
        "AREA fido.news /srv/files/news DESC News\r\n",
        "", "++", kNew),
    Row("RerunAppendsNothing",
        "AREA NODEDIFF c:\\files\\nodediff DESC Weekly nodelist diffs\r\n"
        "AREA FIDO.NEWS /srv/files/news DESC News\r\n",
        kNew, "..", ""),
    // Codes in another library with no code prefix are taken too; FidoNet's
    // prefix keeps its GAMES apart from Main's.
    Row("SysopsOwnFile", kSysopsList, kSysopsFile, "...++",
        Dir("FidoNet", "HIDDEN", "Only in a remark", "HIDDEN", "C:\\H",
            "\r\n") +
            Dir("FidoNet", "GAMES", "Games echo", "games", "C:\\FG", "\r\n")),
    Row("TagsCollideInTheirCodes",
        "AREA fido.news c:\\1\r\nAREA FIDO_NEWS c:\\2\r\nAREA Fido:News "
        "c:\\3\r\nAREA ABCDEFGHIJKLMNOPQ c:\\4\r\nAREA ABCDEFGHIJKLMNOPR "
        "c:\\5\r\nAREA bbs c:\\6\r\n",
        "[lib:Main]\n[dir:Main:BBS]\nname=Bulletin boards\n", "++++++",
        FidoLibrary("\n") +
            Fido("FIDO_NEWS", "FIDO.NEWS", "fido.news", "C:\\1", "\n") +
            Fido("FIDO_NEWS_2", "FIDO_NEWS", "FIDO_NEWS", "C:\\2", "\n") +
            Fido("FIDO_NEWS_3", "FIDO:NEWS", "Fido:News", "C:\\3", "\n") +
            Fido("ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ",
                 "C:\\4", "\n") +
            Fido("ABCDEFGHIJKLMN_2", "ABCDEFGHIJKLMNOPR", "ABCDEFGHIJKLMNOPR",
                 "C:\\5", "\n") +
            Fido("BBS_2", "BBS", "bbs", "C:\\6", "\n")),
    // A "key:value" line takes C escapes in its key and value, and a NUL
    // they make ends the value: these areas are present, as the loader reads
    // them.
    Row("EscapedTagsPresent",
        "AREA qA c:\\q\r\nAREA rB c:\\r\r\nAREA sC c:\\s\r\nAREA t c:\\t\r\n"
        "AREA v c:\\v\r\nAREA wj c:\\w\r\nAREA xd c:\\x\r\n"
        "AREA zq c:\\z\r\nAREA ytz c:\\y\r\nAREA new c:\\n\r\n",
        "[lib:FidoNet]\n[dir:FidoNet:Q]\narea_tag:q\\x41\n"
        "[dir:FidoNet:R]\narea_tag: r\\066\n[dir:FidoNet:S]\n"
        "area\\x5ftag:sC\n[dir:FidoNet:T]\narea_tag:\"t\\x00u\"\n"
        "[dir:FidoNet:V]\narea_tag:v\\\n"
        // Lower-case hex digits, a 0 among decimal ones, a byte with no
        // escape of its own, and a tab, which no tag of the list holds.
        "[dir:FidoNet:W]\narea_tag:w\\x6a\n[dir:FidoNet:X]\narea_tag:x\\100\n"
        "[dir:FidoNet:Z]\narea_tag:z\\q\n[dir:FidoNet:Y]\narea_tag:y\\tz\n",
        "........++",
        Fido("YTZ", "YTZ", "ytz", "C:\\Y", "\n") +
            Fido("NEW", "NEW", "new", "C:\\N", "\n")),
    // Cut on what Synchronet keeps: 60 bytes of a description, 25 of a name.
    Row("LongValuesCut",
        "AREA " + std::string(30, 'n') + " c:\\n DESC " + std::string(59, 'd') +
            " abc\r\n",
        "", "+",
        FidoLibrary() +
            Lines({"[dir:FidoNet:" + std::string(16, 'N') + "]",
                   "description=" + std::string(59, 'd'),
                   "name=" + std::string(25, 'n'),
                   "area_tag=" + std::string(30, 'n'), "path=C:\\N"},
                  NewFileEol())),
    Row("Utf8LatinAccentsInCodePage437", kUtf8Accents, "", "+",
        FidoLibrary() +
            Fido("CAFE", "Caf\x82 \x85 la cr\x8Ame", "cafe", "C:\\CAFE")),
    Row("Utf8Asked", kUtf8Accents, "", "+",
        FidoLibrary() + Fido("CAFE", "Caf\xC3\xA9 \xC3\xA0 la cr\xC3\xA8me",
                             "cafe", "C:\\CAFE"),
        "", {"--charset", "utf-8"}),
    // Code page 437's 0xFF would end the value: a no-break space is a blank.
    Row("NoBreakSpaceIsABlank", "AREA nb c:\\nb DESC a\xC2\xA0z \xC3\xA9\r\n",
        "", "+", FidoLibrary() + Fido("NB", "a z \x82", "nb", "C:\\NB")),
    // What code page 437 lacks gets the substitutes code page 866 gets; a
    // letter it has stays itself.
    Row("SubstitutesInCodePage437",
        "AREA sub c:\\s DESC Caf\xC3\xA9 \xE2\x80\x94 \xC5\xBEupa "
        "\xE2\x82\xAC"
        "5\r\n",
        "", "+",
        FidoLibrary() + Fido("SUB", "Caf\x82 - zupa EUR5", "sub", "C:\\S"),
        Warning(1,
                "area SUB gets substitutes for what code page 437, the "
                "charset of the file-area file, lacks: U+2014 EM DASH as -, "
                "U+017E LATIN SMALL LETTER Z WITH CARON as z, U+20AC EURO "
                "SIGN as EUR")),
    Row("CyrillicPassedOver", kCyrillic, "", "+",
        FidoLibrary() + Fido("LATIN", "Plain", "latin", "C:\\L"),
        Warning(1,
                "area RU.FILES is passed over: its name or path holds "
                "U+0424, U+0430, U+0439, U+043B, U+044B, which code page 437 "
                "lacks, the charset of the file-area file")),
    Row("Cp866CyrillicPassedOver",
        "AREA ru c:\\ru DESC \x94\xA0\xA9\xAB\xEB\r\nAREA latin c:\\l\r\n", "",
        "+", FidoLibrary() + Fido("LATIN", "LATIN", "latin", "C:\\L"),
        Warning(1,
                "area RU is passed over: its name or path holds U+0424, "
                "U+0430, U+0439, U+043B, U+044B, which code page 437 lacks, "
                "the charset of the file-area file")),
    Row("TooLongForSynchronetPassedOver",
        "AREA " + kLongTag + " c:\\t\r\nAREA long " + kLongPath +
            "\r\nAREA fits c:\\f\r\n",
        "", "+", FidoLibrary() + Fido("FITS", "FITS", "fits", "C:\\F"),
        Warning(1, "area " + kLongTag +
                       " is passed over: Synchronet keeps at most 60 bytes "
                       "of an area_tag") +
            Warning(2,
                    "area LONG is passed over: Synchronet keeps at most 100 "
                    "bytes of a path where the template puts it")),
    // A file whose last line has no line end: the block begins on a line of
    // its own.
    Row("LastLineWithoutLineEnd", "AREA x c:\\x\r\n", "[lib:FidoNet]\r\nmax=1",
        "+", "\r\n" + Fido("X", "X", "x", "C:\\X", "\r\n")),
    // The listing names each area appended by its code.
    {"VerboseListsCodes",
     {"-v", "src", "tgt", "-S"},
     {{"src", "AREA fido.news c:\\n DESC News\r\nAREA FIDO_NEWS c:\\m\r\n"},
      {"tgt", "[lib:FidoNet]\n"}},
     Console("++") + "Added:\r\n  FIDO_NEWS  \"News\"  C:\\N\r\n  FIDO_NEWS_2  "
                     "\"FIDO_NEWS\"  C:\\M\r\n",
     "",
     0,
     {{"tgt",
       "[lib:FidoNet]\n" +
           Fido("FIDO_NEWS", "News", "fido.news", "C:\\N", "\n") +
           Fido("FIDO_NEWS_2", "FIDO_NEWS", "FIDO_NEWS", "C:\\M", "\n")}}},
    {"SysopsTemplate",
     {"--template", "tpl", "src", "tgt", "-S"},
     {{"src", "AREA nodediff c:\\n DESC Diffs\r\n"},
      {"tpl", kTemplate},
      {"tgt", "[lib:Main]\n"}},
     Console("+"),
     "",
     0,
     {{"tgt",
       "[lib:Main]\n[lib:Fido Files]\n; the sysop's own keys\n"
       "[dir:Fido Files:NODEDIFF]\n\tdescription=Diffs\n"
       "\tname=nodediff\n\tarea_tag=nodediff\n\tpath=C:\\N\n"
       "\tupload_ars=LEVEL 50\n\tmax_files=1000\n"}}},
    {"SysopsTemplateRerun",
     {"--template", "tpl", "src", "tgt", "-S"},
     {{"src", "AREA NODEDIFF c:\\n DESC Diffs\r\n"},
      {"tpl", kTemplate},
      {"tgt",
       "[lib:Fido Files]\n[dir:Fido Files:NODEDIFF]\n\tdescription="
       "Diffs\n\tname=nodediff\n\tarea_tag=nodediff\n"}},
     Console("."),
     "",
     0,
     {}},
    // A check finds areas by their tags as a run does, and compares the
    // path the loader takes (the first path= of a section) with the list's,
    // a trailing separator and the case of a DOS path not counting.
    {"CheckShowsMovedPaths",
     {"--check", "--exit-code", "src", "tgt", "-S"},
     {{"src",
       "AREA util c:\\files\\util\r\nAREA dos_games C:\\GAMES\r\n"
       "AREA new c:\\n DESC New\r\n"},
      {"tgt",
       "[lib:FidoNet]\r\n[dir:FidoNet:UTIL]\r\narea_tag=Util\r\n"
       "path=C:\\OLD\r\npath=C:\\FILES\\UTIL\r\n[dir:FidoNet:GAMES]\r\n"
       "name=Dos games\r\npath=c:\\games\\\r\n[dir:FidoNet:MINE]\r\n"
       "path=C:\\MINE\r\n"}},
     std::string(kTitle) +
         "Would add 1 area(s):\r\n  NEW  \"New\"  C:\\N\r\n"
         "1 area(s) with another path, the file's -> the list's:\r\n"
         "  \"UTIL\"  C:\\OLD  ->  C:\\FILES\\UTIL\r\n"
         "1 area(s) in the file that the list does not name:\r\n"
         "  \"MINE\"  C:\\MINE\r\n",
     "",
     3,
     {}},
    Refused("TornadoFileGivenS", "[FileArea]\r\nName \"x\"\r\n", "-S",
            "ovx2bbs: target file holds Tornado areas, not Synchronet ones: "
            "tgt (use -T)\n"),
    Refused("MaximusFileGivenS", "FileArea 1\r\n Desc x\r\nEnd FileArea\r\n",
            "-S",
            "ovx2bbs: target file holds Maximus areas, not Synchronet ones: "
            "tgt (use -M)\n"),
    Refused("SynchronetFileGivenT", kSysopsFile, "-T",
            "ovx2bbs: target file holds Synchronet areas, not Tornado ones: "
            "tgt (use -S)\n"),
    Refused("SynchronetFileGivenM", kSysopsFile, "-M",
            "ovx2bbs: target file holds Synchronet areas, not Maximus ones: "
            "tgt (use -S)\n"),
    Refused("AreasListGivenS", "AREA x c:\\x\r\n", "-S",
            "ovx2bbs: target file has no [dir:LIB:CODE] line, so it is not a "
            "Synchronet file: tgt: line 1 is neither blank nor a remark\n"),
    // Synchronet drops the area, and its loader crashes on one after it.
    Refused("AreaOfNoLibrary", "[lib:Main]\n[dir:Other:X]\nname=x\n", "-S",
            "ovx2bbs: target file has an area Synchronet drops: tgt: line 2: "
            "[dir:Other:X] is of a library the file does not define (an area "
            "after it crashes Synchronet's loader: define the library or "
            "remove the area first)\n"),
    // The loader reads 2048 bytes of a line at a time: the rest of this
    // remark is a section of its own, of no library; one byte more and the
    // rest is passed over.
    Refused("LongLineSplitIntoASection",
            "[lib:Main]\n;" + std::string(2047, 'x') + "[dir:Nope:X]\n", "-S",
            "ovx2bbs: target file has an area Synchronet drops: tgt: line 3: "
            "[dir:Nope:X] is of a library the file does not define (an area "
            "after it crashes Synchronet's loader: define the library or "
            "remove the area first)\n"),
    Row("LongLineNotSplitIntoASection", "AREA x c:\\x\r\n",
        "[lib:FidoNet]\n;" + std::string(2048, 'x') + "[dir:Nope:X]\n", "+",
        Fido("X", "X", "x", "C:\\X", "\n")),
    // Synchronet reads the mark as bytes of the first line, which then opens
    // no library.
    Refused("ByteOrderMarkHidesTheLibrary",
            "\xEF\xBB\xBF[lib:Main]\n[dir:Main:X]\nname=x\n", "-S",
            "ovx2bbs: target file has an area Synchronet drops: tgt: line 2: "
            "[dir:Main:X] is of a library the file does not define (an area "
            "after it crashes Synchronet's loader: define the library or "
            "remove the area first)\n"),
    Row("ByteOrderMarkBeforeARootKey", "AREA x c:\\x\r\n",
        "\xEF\xBB\xBFmin_dspace=1G\n[lib:FidoNet]\n", "+",
        Fido("X", "X", "x", "C:\\X", "\n")),
    Refused("EndOfFileDirective", "[lib:Main]\r\n!EOF\r\n; notes\r\n", "-S",
            "ovx2bbs: target file has an !eof line: tgt: line 2: Synchronet "
            "reads nothing after it\n"),
};

INSTANTIATE_TEST_SUITE_P(Cases, Synchronet, testing::ValuesIn(kSynchronetCases),
                         RowName());

// Tags and codes are told apart in the case of their ASCII letters alone,
// however long: "@" and "[" are no capitals of "`" and "{", in the first
// eight bytes of a name as in the rest, and so a code of "@" is none of "`".
// (Each present name is what a fold that took one of them for a letter would
// make of a new one.)
const E2eCase kFoldingCases[] = {
    Row("LettersAlone",
        "AREA ````````` c:\\1\r\nAREA {{{{{{{{{ c:\\2\r\n"
        "AREA @@@@@@@@@ c:\\3\r\n",
        "[lib:FidoNet]\n"
        "[dir:FidoNet:T1]\narea_tag=@@@@@@@@`\n"
        "[dir:FidoNet:T2]\narea_tag=````````@\n"
        "[dir:FidoNet:T3]\narea_tag=[[[[[[[[{\n"
        "[dir:FidoNet:T4]\narea_tag={{{{{{{{[\n"
        "[dir:FidoNet:````````@]\narea_tag=C1\n"
        "[dir:FidoNet:@@@@@@@@`]\narea_tag=C2\n",
        "+++",
        Fido("`````````", "`````````", "`````````", "C:\\1", "\n") +
            Fido("{{{{{{{{{", "{{{{{{{{{", "{{{{{{{{{", "C:\\2", "\n") +
            Fido("@@@@@@@@@", "@@@@@@@@@", "@@@@@@@@@", "C:\\3", "\n")),
};

INSTANTIATE_TEST_SUITE_P(Folding, Synchronet, testing::ValuesIn(kFoldingCases),
                         RowName());

// The bundled example into Synchronet's own stock file.ini: every byte of it
// kept, its GAMES area (found by its short name) left alone, the Cyrillic
// area passed over, the rest after the FidoNet library's section.
TEST(SynchronetStockFile, TakesTheExample) {
  ScratchDir dir;
  auto read = [](const std::string& path) {
    auto bytes = ReadBytes(path);
    if (!bytes) ADD_FAILURE() << "missing " << path;
    return bytes.value_or("");
  };
  const std::string before =
      read(std::string(OVX2BBS_FIXTURES) + "/synchronet-file.ini");
  WriteBytes(dir / "ovxareas.ini",
             read(std::string(OVX2BBS_EXAMPLES) + "/ovxareas.ini"));
  WriteBytes(dir / "file.ini", before);
  RunResult r = RunProgram(dir.path(), {"ovxareas.ini", "file.ini", "-S"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Visible(r.out), Visible(Console("++++++++.++")));
  EXPECT_EQ(r.err,
            "ovx2bbs: ovxareas.ini:24: warning: area RUSSOFT is passed over: "
            "its name or path holds U+0420, U+0443, U+0441, U+043A, U+0438, "
            "U+0435, U+043F, U+0440, U+043E, U+0433, U+0430, U+043C, U+044B, "
            "U+0434, U+043B, U+044F, which code page 437 lacks, the charset "
            "of the file-area file\n");
  const std::string after = ReadBytes(dir / "file.ini").value_or("");
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_EQ(Visible(after), Visible(read(std::string(OVX2BBS_FIXTURES) +
                                         "/synchronet-file.expected")));
  r = RunProgram(dir.path(), {"-q", "ovxareas.ini", "file.ini", "-S"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadBytes(dir / "file.ini").value_or(""), after);
}

// Templates refused before anything is touched, with what is wrong and where.
struct TemplateRow {
  const char* name;
  std::string text;
  std::string err;
};

class SynchronetTemplate : public testing::TestWithParam<TemplateRow> {};

TEST_P(SynchronetTemplate, IsRefused) {
  const TemplateRow& row = GetParam();
  ScratchDir dir;
  WriteBytes(dir / "src", "AREA a c:\\a\r\n");
  WriteBytes(dir / "tpl", row.text);
  RunResult r =
      RunProgram(dir.path(), {"--template", "tpl", "src", "tgt", "-S"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "ovx2bbs: " + row.err + "\n");
  EXPECT_FALSE(ReadBytes(dir / "tgt").has_value());
}

const TemplateRow kTemplateRows[] = {
    {"TagLineNotAsTheRerunReadsIt", "[dir:X:{code}]\narea_tag=x{tag}\n",
     "template's name line is not as the BBS reads it: tpl:2: the rerun finds "
     "an area by it: it must read area_tag={tag}"},
    {"NoTagLine", "[dir:X:{code}]\nname={shortname}\n",
     "template has no name line: tpl (a Synchronet block names its area with "
     "area_tag={tag})"},
    {"TornadoBlock", "[FileArea]\nName \"{name}\"\n",
     "template holds a Tornado block, not a Synchronet one: tpl:1 (use -T)"},
    {"LiteralValue", "[dir:X:{code}]\narea_tag={tag}\ndescription:{name}\n",
     "template is not a Synchronet block: tpl:3: a key:value line keeps "
     "blanks and reads C escapes: write key=value"},
    {"SecondSection", "[dir:X:{code}]\narea_tag={tag}\n[lib:X]\n",
     "template is not a Synchronet block: tpl:3: a template is one block: a "
     "second line that begins with \"[\""},
    {"KeyTwice", "[dir:X:{code}]\narea_tag={tag}\nName=a\nname={shortname}\n",
     "template is not a Synchronet block: tpl:4: a second name line: "
     "Synchronet reads only the first"},
    {"LibraryTooLong", "[dir:ABCDEFGHIJKLMNOP:{code}]\narea_tag={tag}\n",
     "template is not a Synchronet block: tpl:1: a library's name is 1 to 15 "
     "bytes of printable ASCII, no blank at either end and none of [ ] : ; = "
     "{ }"},
    {"NoRoomForTheName",
     "[dir:X:{code}]\narea_tag={tag}\ndescription=" + std::string(60, 'x') +
         "{name}\n",
     "template's line leaves no room for a value: tpl:3: Synchronet keeps 60 "
     "bytes of description"},
    {"LineWithoutEquals", "[dir:X:{code}]\narea_tag={tag}\nupload_ars\n",
     "template is not a Synchronet block: tpl:3: Synchronet passes over a "
     "line with no \"=\""},
    {"NoCodeInTheSection", "[dir:X:NEW]\narea_tag={tag}\n",
     "template is not a Synchronet block: tpl:1: its first line must read "
     "[dir:LIBRARY:{code}]"},
    {"Number", "[dir:X:{code}]\narea_tag={tag}\nsort={number}\n",
     "template is not a Synchronet block: tpl:3: a Synchronet area has no "
     "number: {number}"},
};

INSTANTIATE_TEST_SUITE_P(Rows, SynchronetTemplate,
                         testing::ValuesIn(kTemplateRows), RowName());

TEST(SynchronetTemplate, PrintedAsBuiltIn) {
  ScratchDir dir;
  RunResult r = RunProgram(dir.path(), {"--print-template", "-S"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "[dir:FidoNet:{code}]\r\ndescription={name}\r\nname={shortname}"
            "\r\narea_tag={tag}\r\npath={path}\r\n");
}

// A few thousand areas whose tags share their first 16 bytes: every code
// unique, and a rerun appends nothing.
TEST(SynchronetLarge, ThousandsOfAreasCodedApart) {
  ScratchDir dir;
  std::string list;
  const int kAreas = 3000;
  for (int i = 0; i < kAreas; ++i) {
    list += "AREA SHARED.PREFIX.TAG" + std::to_string(i) + " c:\\f\\" +
            std::to_string(i) + "\r\n";
  }
  WriteBytes(dir / "src", list);
  RunResult r = RunProgram(dir.path(), {"-q", "src", "tgt", "-S"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string file = ReadBytes(dir / "tgt").value_or("");
  std::set<std::string> codes;
  size_t sections = 0;
  for (size_t at = file.find("[dir:"); at != std::string::npos;
       at = file.find("[dir:", at + 1)) {
    size_t end = file.find(']', at);
    std::string code = file.substr(at, end - at);
    code = code.substr(code.rfind(':') + 1);
    EXPECT_LE(code.size(), 16u) << code;
    codes.insert(code);
    ++sections;
  }
  EXPECT_EQ(sections, static_cast<size_t>(kAreas));
  EXPECT_EQ(codes.size(), static_cast<size_t>(kAreas));
  EXPECT_NE(codes.count("SHARED_PREFIX_TA"), 0u);
  EXPECT_NE(codes.count("SHARED_PREFIX__2"), 0u);
  EXPECT_NE(codes.count("SHARED_PREF_3000"), 0u);
  r = RunProgram(dir.path(), {"-q", "src", "tgt", "-S"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir / "tgt").value_or(""), file);
}

}  // namespace
