// Whole conversions on the built program: source and target before, switch,
// then stdout, target after and exit status, byte for byte.
#include <gtest/gtest.h>

#include "e2e.h"

namespace {

E2eCase Case(const char* name, const char* sw, const std::string& source,
             const std::string& target, const std::string& marks,
             const std::string& appended, const std::string& err = "") {
  return {name,
          {"src", "tgt", sw},
          {{"src", source}, {"tgt", target}},
          Console(marks),
          err,
          0,
          {{"tgt", target + appended}}};
}

const std::string kLongWord(250, 'x');
// A description whose 255-byte cut falls right after a blank.
const std::string kCutAfterBlank = std::string(254, 'x') + " abcd efgh";
// More than the first read window of a list, in ASCII.
const std::string kWindowOfAscii(70000, 'a');
std::string Repeat(const std::string& s, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += s;
  return all;
}
const std::string kCyrillic150 = Repeat("\xD1\x8F", 150);  // ya, two bytes
const std::string kLongPath = "C:\\" + std::string(67, 'P') + "\\";

class Conversion : public testing::TestWithParam<E2eCase> {};

TEST_P(Conversion, AppendsExactly) { CheckCase(GetParam()); }

const E2eCase kTornadoCases[] = {
    Case("WordsBeforeFirstAreaPassedOver", "-T",
         "Origin 2:5020/1\r\n; remark AREA x y\r\nAREA t c:\\p\\\r\nDESC "
         "Files\r\n",
         "", "+", Tornado("Files", "C:\\P\\")),
    Case("KeywordsInAnyCase", "-T",
         "area newapps c:\\files\\new\\\r\ndEsC New  applications\r\nLiNkS "
         "2:5020/1\r\n",
         "", "+", Tornado("New applications", "C:\\FILES\\NEW\\")),
    Case("LinksBeforeDescKeepsTag", "-T",
         "AREA soft c:\\s\\\r\nLINKS 2:5020/1\r\nDESC Not used\r\n", "", "+",
         Tornado("SOFT", "C:\\S\\")),
    Case("AreasChainedWithoutLinks", "-T",
         "AREA a p1 AREA b p2 DESC Second AREA c p3", "", "+++",
         Tornado("A", "P1") + Tornado("Second", "P2") + Tornado("C", "P3"),
         NotDirectory(1, "p1", "A") + NotDirectory(1, "p2", "B") +
             AreaInDescription(1, "AREA", "B") + NotDirectory(1, "p3", "C")),
    Case("DescriptionOverLines", "-T",
         "AREA t p\r\nDESC Weekly nodelist\r\n   and\tnodediff\r\nLINKS 1\r\n",
         "", "+", Tornado("Weekly nodelist and nodediff", "P"),
         NotDirectory(1, "p", "T")),
    // Only the area that began in a description is warned of, not the next.
    Case("AreaInDescriptionWarnedOnce", "-T",
         "AREA a c:\\1\\ DESC x AREA b c:\\2\\\r\nAREA c c:\\3\\\r\n", "",
         "+++",
         Tornado("x", "C:\\1\\") + Tornado("B", "C:\\2\\") +
             Tornado("C", "C:\\3\\"),
         AreaInDescription(1, "AREA", "A")),
    Case("AreaInDescriptionStartsNextArea", "-T",
         "AREA t p\r\nDESC Best area files c:\\f\\\r\nLINKS 1\r\n", "", "++",
         Tornado("Best", "P") + Tornado("FILES", "C:\\F\\"),
         NotDirectory(1, "p", "T") + AreaInDescription(2, "area", "T")),
    Case("LinksInDescriptionEndsIt", "-T",
         "AREA t p\r\nDESC Hub links list\r\n", "", "+", Tornado("Hub", "P"),
         NotDirectory(1, "p", "T")),
    Case("SemicolonInDescription", "-T",
         "AREA t p\r\nDESC Games;and the rest\r\n  for DOS\r\nLINKS 1\r\n", "",
         "+", Tornado("Games for DOS", "P"), NotDirectory(1, "p", "T")),
    Case("InputEndsInsideSkip", "-T", "AREA t p some more words", "", "+",
         Tornado("T", "P"), NotDirectory(1, "p", "T")),
    Case("InputEndsInsideDescription", "-T", "AREA t p\r\nDESC last one", "",
         "+", Tornado("last one", "P"), NotDirectory(1, "p", "T")),
    Case("InputEndsAfterTag", "-T", "AREA t p\r\nAREA lonely\r\n", "", "+",
         Tornado("T", "P"),
         NotDirectory(1, "p", "T") +
             Warning(2,
                     "the list ends before the path of area LONELY; the area "
                     "is passed over")),
    Case("InputEndsAfterArea", "-T", "; nothing yet\r\nAREA", "", "", "",
         Warning(2, "the list ends right after AREA")),
    Case("MarkEndsSource", "-T", "AREA t p\x1A AREA u q\r\n", "", "+",
         Tornado("T", "P"), NotDirectory(1, "p", "T")),
    Case("TwiceInOneRunAddedOnce", "-T",
         "AREA a p DESC Same LINKS 1\r\nAREA b q DESC Same LINKS 2\r\n", "",
         "+.", Tornado("Same", "P"),
         NotDirectory(1, "p", "A") + NotDirectory(2, "q", "B") +
             Warning(2,
                     "area B is not added: an earlier area of this list has "
                     "the same name, \"Same\"")),
    // Areas are looked up a batch at a time; what is said of each still
    // comes in the order of the list.
    Case("WarningsInTheListsOrder", "-T",
         "AREA a p DESC Same\r\nAREA b q DESC Same\r\nAREA DESC x\r\n"
         "AREA c r\r\n",
         "", "+.+", Tornado("Same", "P") + Tornado("C", "R"),
         NotDirectory(1, "p", "A") + NotDirectory(2, "q", "B") +
             Warning(2,
                     "area B is not added: an earlier area of this list has "
                     "the same name, \"Same\"") +
             Warning(3,
                     "AREA is followed by DESC instead of a tag and a path; "
                     "the area is passed over") +
             NotDirectory(4, "r", "C")),
    Case("EmptyDescKeepsTag", "-T",
         "AREA a p DESC LINKS 1 AREA b q DESC AREA c r DESC", "", "+++",
         Tornado("A", "P") + Tornado("B", "Q") + Tornado("C", "R"),
         NotDirectory(1, "p", "A") + NotDirectory(1, "q", "B") +
             AreaInDescription(1, "AREA", "B") + NotDirectory(1, "r", "C")),
    Case("CyrillicPathFolded", "-T",
         "AREA rus c:\\\xAF\xE0\xAE\xA3\\ DESC \xE0\xE3\xE1", "", "+",
         Tornado("\xE0\xE3\xE1", "C:\\\x8F\x90\x8E\x83\\")),
    // Tornado keeps 72 bytes of a name: a longer one is cut before it is
    // compared or written, a blank left at the cut dropped.
    Case("NameOf72BytesKept", "-T", "AREA t p DESC " + std::string(72, 'n'), "",
         "+", Tornado(std::string(72, 'n'), "P"), NotDirectory(1, "p", "T")),
    Case("NameOf73BytesCut", "-T", "AREA t p DESC " + std::string(73, 'n'), "",
         "+", Tornado(std::string(72, 'n'), "P"), NotDirectory(1, "p", "T")),
    Case("NameOf255BytesCut", "-T", "AREA t p DESC " + kCutAfterBlank, "", "+",
         Tornado(std::string(72, 'x'), "P"), NotDirectory(1, "p", "T")),
    Case("NameCutRightAfterBlank", "-T",
         "AREA t p DESC " + std::string(71, 'n') + " more", "", "+",
         Tornado(std::string(71, 'n'), "P"), NotDirectory(1, "p", "T")),
    Case("LongNamePresentInItsCutForm", "-T",
         "AREA t p DESC " + std::string(80, 'n'),
         "[FileArea]\r\nName \"" + std::string(72, 'n') + "\"\r\n", ".", "",
         NotDirectory(1, "p", "T")),
    // "Name" is Tornado's key; "Area" lines of files that earlier runs wrote
    // count as well.
    Case("NameAndAreaLinesBothCount", "-T",
         "AREA a p DESC By hand\r\nAREA b q DESC Written before\r\n",
         "[FileArea]\r\nname   \"By hand\"\r\n[FileArea]\r\nArea          "
         "\"Written before\"\r\n",
         "..", "", NotDirectory(1, "p", "A") + NotDirectory(2, "q", "B")),
    Case("UnixPathKeepsItsCase", "-T", "AREA t /var/bbs/Files/New/", "", "+",
         Tornado("T", "/var/bbs/Files/New/")),
    Case("DosPathFolded", "-T", "AREA t c:\\Files\\New\\", "", "+",
         Tornado("T", "C:\\FILES\\NEW\\")),
    // The file list always lies inside the directory.
    Case("PathWithoutSeparatorGetsOne", "-T",
         "AREA t c:\\files\\x AREA u /srv/x", "", "++",
         Lines({"[FileArea]", "Name           \"T\"",
                "DLPath         C:\\FILES\\X",
                "FileList       C:\\FILES\\X\\FILES.BBS",
                "ULPath         C:\\FILES\\X", "Scan_NewFiles  Yes",
                "DL_Security    0", "UL_Security    0", "List_Security  0",
                "Show_Security  0", "Group          ALL", ";"},
               "\r\n") +
             Tornado("U", "/srv/x")),
    Case("ByteOrderMarksPassedOver", "-T",
         "\xEF\xBB\xBF"
         "AREA t p DESC x",
         "\xEF\xBB\xBF"
         "[FileArea]\r\nName \"x\"\r\n",
         ".", "", NotDirectory(1, "p", "T")),
    // UTF-8 lists fold only the ASCII and the Cyrillic letters; cuts fall on
    // character boundaries.
    Case("Utf8ListFoldsCyrillic", "-T",
         "AREA \xD1\x81\xD0\xBE\xD1\x84\xD1\x82 "
         "c:\\\xD1\x81\xD0\xBE\xD1\x84\xD1\x82\\\xD1\x91\\",
         "", "+",
         Tornado("\xD0\xA1\xD0\x9E\xD0\xA4\xD0\xA2",
                 "C:\\\xD0\xA1\xD0\x9E\xD0\xA4\xD0\xA2\\\xD0\x81\\")),
    // A list whose only non-ASCII text is a three-byte character (Devanagari)
    // is UTF-8 too: its tag is not folded as code page 866.
    Case("Utf8ThreeByteCharacterTag", "-T", "AREA \xE0\xA4\x85 c:\\a\\", "",
         "+", Tornado("\xE0\xA4\x85", "C:\\A\\")),
    Case("Utf8NameCutOnCharacter", "-T",
         "AREA t p DESC " + std::string(71, 'u') + "\xD0\xAF\xD0\xAF", "", "+",
         Tornado(std::string(71, 'u'), "P"), NotDirectory(1, "p", "T")),
    // A short word that happens to look like UTF-8 in a list that is not.
    Case(
        "Cp866ListWithUtf8LookingWord", "-T",
        "AREA \xD0\xB0\xA0 p\r\nAREA \xE0\xAF q\r\n", "", "++",
        Tornado("\xD0\xB0\x80", "P") + Tornado("\x90\x8F", "Q"),
        NotDirectory(
            1, "p", Shown("\xE2\x95\xA8\xE2\x96\x91\xD0\x90", "\xD0\xB0\x80")) +
            NotDirectory(2, "q", Shown("\xD0\xA0\xD0\x9F", "\x90\x8F"))),
    // A lead byte followed by what cannot continue it is not UTF-8.
    Case("Cp866ListWithUtf8LeadByte", "-T", "AREA \xE0\xE3\xE1 c:\\a\\", "",
         "+", Tornado("\x90\x93\x91", "C:\\A\\")),
    // Bytes after an end-of-file mark are no data: a file whose data is empty
    // takes the list's charset, whatever follows its mark (cut off by the
    // append).
    {"BytesAfterTheMarkTellNoCharset",
     {"src", "tgt", "-T"},
     {{"src", "AREA r c:\\r\\ DESC \xE0\xE3\xE1"}, {"tgt", "\x1A\xD1\x84"}},
     Console("+"),
     "",
     0,
     {{"tgt", Tornado("\xE0\xE3\xE1", "C:\\R\\")}}},
    // Only the first window tells: plain ASCII there leaves code page 866.
    Case("Cp866AfterAsciiWindow", "-T",
         "; " + kWindowOfAscii + "\r\nAREA \xE0\xE3\xE1 c:\\a\\", "", "+",
         Tornado("\x90\x93\x91", "C:\\A\\")),
    // Past the first window of a UTF-8 list, a name with a stray lead byte
    // is passed over: written, it would leave the file no longer UTF-8.
    Case("Utf8ListPassesOverStrayLeadByte", "-T",
         "AREA \xD1\x84 c:\\a\\ DESC x\r\n; " + kWindowOfAscii +
             "\r\nAREA b c:\\b\\ DESC y\xD0\r\n",
         "", "+", Tornado("x", "C:\\A\\"),
         Warning(3,
                 "area B is passed over: its name or path holds bytes that "
                 "are no UTF-8 character, the charset of the list")),
    // Characters at the ends of the two-, three- and four-byte ranges count as
    // UTF-8.
    Case("Utf8ListWithSignsAtRangeEnds", "-T",
         "; \xC2\xA9 2026 \xDF\xBF \xEF\xBC\x81 \xF0\x9D\x84\x9E "
         "\xF4\x8F\xBF\xBF\r\nAREA "
         "\xD1\x84 c:\\a\\",
         "", "+", Tornado("\xD0\xA4", "C:\\A\\")),
    // A byte from 0x80 up cannot stand alone in UTF-8: capital A of code
    // page 866.
    Case("Cp866ListWithCapitalA", "-T", "AREA \x80\xD0\xB0 c:\\a\\", "", "+",
         Tornado("\x80\xD0\xB0", "C:\\A\\")),
    // Bytes from 0x80 to 0xBF only continue a character: lower-case a, b, v,
    // g of code page 866 in a row are no four-byte one.
    Case("Cp866ListWithLowerCaseRun", "-T", "AREA \xA0\xA1\xA2\xA3 c:\\a\\", "",
         "+", Tornado("\x80\x81\x82\x83", "C:\\A\\")),
    // What RFC 3629 forbids is no UTF-8: overlong forms, surrogates and code
    // points above U+10FFFF are code page 866 letters and signs.
    Case("Cp866ListWithOverlongThreeBytes", "-T", "AREA \xE0\x9F\xBF c:\\a\\",
         "", "+", Tornado("\x90\x9F\xBF", "C:\\A\\")),
    Case("Cp866ListWithSurrogate", "-T", "AREA \xED\xA0\x80 c:\\a\\", "", "+",
         Tornado("\x9D\x80\x80", "C:\\A\\")),
    // (Beside a UTF-8 "а", which would fold to "А" in UTF-8.)
    Case("Cp866ListWithOverlongFourBytes", "-T",
         "AREA \xD0\xB0\xF0\x8F\x80\x80 c:\\a\\", "", "+",
         Tornado("\xD0\xB0\xF0\x8F\x80\x80", "C:\\A\\")),
    Case("Cp866ListBeyondUnicode", "-T",
         "AREA \xD0\xB0\xF4\x90\x80\x80 c:\\a\\", "", "+",
         Tornado("\xD0\xB0\xF4\x90\x80\x80", "C:\\A\\")),
    // Only all three bytes make a byte-order mark: ya of code page 866 first,
    // or the mark's last byte third.
    Case("Cp866ListWithMarkLastByteThird", "-T",
         "; \xBF\r\nAREA \xE0\xE3\xE1 c:\\a\\", "", "+",
         Tornado("\x90\x93\x91", "C:\\A\\")),
    Case("Cp866ListBeginningWithYa", "-T",
         "\xEF\xAA\xAE AREA \xE0\xE3\xE1 c:\\a\\", "", "+",
         Tornado("\x90\x93\x91", "C:\\A\\")),
    // A list read whole in its first window may not end inside a character.
    Case("Cp866ListEndingInLeadByte", "-T", "AREA \xD1\x84 c:\\a\xD1", "", "+",
         Tornado("\xD1\x84", "C:\\A\xD1")),
    // The bytes of a byte-order mark are one only at the start of the list.
    Case("MarkBytesPastTheFirstWindow", "-T",
         "; " + std::string(65527, 'a') + "\r\nAREA \xEF\xBB\xBFx c:\\a\\", "",
         "+", Tornado("\x9F\xBB\xBFX", "C:\\A\\")),
    // A word cut at 255 bytes inside a character, right before a remark.
    Case("Utf8PathEndsBeforeRemark", "-T",
         "AREA t /x" + kCyrillic150.substr(0, 60) + ";remark\r\n", "", "+",
         Tornado("T", "/x" + kCyrillic150.substr(0, 60))),
    // The longest path the Tornado block holds: its file list fills the 80
    // bytes Tornado keeps of one.
    Case("LongPathWrittenWhole", "-T", "AREA t " + kLongPath, "", "+",
         Tornado("T", kLongPath)),
    // Any last byte but a line end gets one before the first block, a 0 too.
    Case("TargetEndingInZeroByteGetsLineEnd", "-T", "AREA t c:\\t\\",
         "; mine" + std::string(1, '\0'), "+",
         "\r\n" + Tornado("T", "C:\\T\\")),
    Case("PresentWithOtherSpacing", "-T", "AREA t p DESC New files\r\n",
         "[FileArea]\r\nArea \"  New   files \"\r\nDLPath x\r\n", ".", "",
         NotDirectory(1, "p", "T")),
    Case("OtherLetterCaseIsNew", "-T", "AREA t p DESC New Files\r\n",
         "[FileArea]\r\nArea \"New files\"\r\n", "+", Tornado("New Files", "P"),
         NotDirectory(1, "p", "T")),
    Case(
        "KeysBeforePathDoNotHideName", "-T", "AREA t p DESC Docs\r\n",
        "[FileArea]\r\nArea \"Docs\"\r\nULPath c:\\up\\\r\nDLPath c:\\dl\\\r\n",
        ".", "", NotDirectory(1, "p", "T")),
    Case("AreaOutsideLineStartIgnored", "-T", "AREA t p DESC Docs\r\n",
         "[Other]\r\nName Area 51\r\n[FileArea]\r\nArea \"Docs\"\r\n", ".", "",
         NotDirectory(1, "p", "T")),
    Case("AreaInRemarkIgnored", "-T", "AREA t p DESC Docs\r\n",
         "; Area \"Docs\"\r\n", "+", Tornado("Docs", "P"),
         NotDirectory(1, "p", "T")),
    Case("TargetWithoutFinalLineEnd", "-T", "AREA t p\r\n",
         "[FileArea]\r\nGroup ALL", "+", "\r\n" + Tornado("T", "P"),
         NotDirectory(1, "p", "T")),
    Case("TargetEndingInRemark", "-T", "AREA t p\r\n", "; my own remark", "+",
         "\r\n" + Tornado("T", "P"), NotDirectory(1, "p", "T")),
    Case("LfTargetGetsLfBlock", "-T", "AREA t p\r\n", "; kept the Unix way\n",
         "+", Tornado("T", "P", "\n"), NotDirectory(1, "p", "T")),
    Case("LfTargetWithoutFinalLineEnd", "-T", "AREA t p\r\n", "; one\n; two",
         "+", "\n" + Tornado("T", "P", "\n"), NotDirectory(1, "p", "T")),
    // A lone CR ends no line for a reader that reads up to LF (Maximus's
    // compiler on Unix, a DOS C runtime): the block's first line would join
    // the last one, so the LF that completes it comes first.
    Case("LoneCrTargetGetsCrLf", "-T", "AREA t p\r\n", "; old\r", "+",
         "\n" + Tornado("T", "P"), NotDirectory(1, "p", "T")),
    Case("LoneCrAfterCrLfLinesCompleted", "-M", "AREA t p DESC New\r\n",
         "FileArea 1\r\n   Desc Old\r\nEnd FileArea\r", "+",
         "\n" + Maximus(2, "New", "P"), NotDirectory(1, "p", "T")),
    Case("LoneCrAfterLfLinesCompleted", "-M", "AREA t p DESC New\r\n",
         "FileArea 1\n   Desc Old\nEnd FileArea\r", "+",
         "\n" + Maximus(2, "New", "P", "\n"), NotDirectory(1, "p", "T")),
    // The first block cuts the file at a mark among its last 128 bytes, and
    // follows the byte before the mark.
    {"FirstBlockCutsTheMarkInTheTail",
     {"src", "tgt", "-T"},
     {{"src", "AREA a p\r\n"}, {"tgt", "; kept\r\n\x1A junk"}},
     Console("+"),
     NotDirectory(1, "p", "A"),
     0,
     {{"tgt", "; kept\r\n" + Tornado("A", "P")}}},
    // A mark on the first of the last 128 bytes is still in the tail: the file
    // is taken and cut there, not refused.
    {"MarkOnFirstByteOfTailIsCut",
     {"src", "tgt", "-T"},
     {{"src", "AREA a c:\\a\\\r\n"},
      {"tgt", ";" + std::string(71, 'x') + "\x1A" + std::string(127, 'y')}},
     Console("+"),
     "",
     0,
     {{"tgt", ";" + std::string(71, 'x') + "\r\n" + Tornado("A", "C:\\A\\")}}},
    // A device keeps nothing to read back, but the blocks of this run count.
    {"DeviceTargetHoldsTheRunsOwnAreas",
     {"src", "/dev/null", "-T"},
     {{"src", "AREA a p\r\nAREA a p\r\n"}},
     Console("+."),
     NotDirectory(1, "p", "A") + NotDirectory(2, "p", "A") +
         Warning(2,
                 "area A is not added: an earlier area of this list has the "
                 "same name, \"A\""),
     0,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Tornado, Conversion, testing::ValuesIn(kTornadoCases),
                         RowName());

const std::string kThreeAreas =
    "FileArea 7\r\n   Desc One\r\nEnd FileArea\r\n"
    "FileArea Files\r\n  desc Two\r\nEnd FileArea\r\n"
    "FileArea 9\r\nDESC Three\r\nEnd FileArea\r\n";

std::string NineAreas() {
  std::string areas;
  for (int i = 1; i <= 9; ++i)
    areas += Maximus(i, "A" + std::to_string(i), "P");
  return areas;
}
const std::string kNineAreas = NineAreas();

const E2eCase kMaximusCases[] = {
    Case("EmptyTargetStartsAtOne", "-M", "AREA t c:\\p\\ DESC New files\r\n",
         "", "+", Maximus(1, "New files", "C:\\P\\", NewFileEol())),
    // Maximus reads 103 bytes of a value: a longer name is cut there, a blank
    // left at the cut dropped.
    Case("DescriptionOf103BytesKept", "-M",
         "AREA t p DESC " + std::string(103, 'd'), "", "+",
         Maximus(1, std::string(103, 'd'), "P", NewFileEol()),
         NotDirectory(1, "p", "T")),
    Case("DescriptionOf104BytesCut", "-M",
         "AREA t p DESC " + std::string(104, 'd'), "", "+",
         Maximus(1, std::string(103, 'd'), "P", NewFileEol()),
         NotDirectory(1, "p", "T")),
    Case("DescriptionOf255BytesCutAtBlank", "-M",
         "AREA t p DESC " + std::string(102, 'd') + " " + kLongWord, "", "+",
         Maximus(1, std::string(102, 'd'), "P", NewFileEol()),
         NotDirectory(1, "p", "T")),
    Case("LongDescLinePresentForLongDescription", "-M",
         "AREA t p DESC " + std::string(150, 'd'),
         "FileArea 1\r\nDesc " + std::string(150, 'd') + "\r\nEnd\r\n", ".", "",
         NotDirectory(1, "p", "T")),
    Case("DescriptionLinesCount", "-M", "AREA a p DESC Old AREA b q DESC New",
         "FileArea 1\r\n   Description Old\r\nEnd FileArea\r\n", ".+",
         Maximus(2, "New", "Q"),
         NotDirectory(1, "p", "A") + AreaInDescription(1, "AREA", "A") +
             NotDirectory(1, "q", "B")),
    Case("CrLfFileKeepsCrLf", "-M", "AREA a p", "; mine\r\n", "+",
         Maximus(1, "A", "P"), NotDirectory(1, "p", "A")),
    Case("UnixPathKeepsItsCaseInMaximus", "-M", "AREA t /var/bbs/New/", "", "+",
         Maximus(1, "T", "/var/bbs/New/", NewFileEol())),
    Case("MixedCaseDosPathFolded", "-M", "AREA t d:\\Soft\\Win\\", "", "+",
         Maximus(1, "T", "D:\\SOFT\\WIN\\", NewFileEol())),
    Case("Utf8DescriptionCutOnCharacter", "-M",
         "\xEF\xBB\xBF"
         "AREA t p DESC " +
             std::string(102, 'u') + "\xD0\xAF",
         "", "+", Maximus(1, std::string(102, 'u'), "P", NewFileEol()),
         NotDirectory(1, "p", "T")),
    Case("NumberFollowsDescCount", "-M", "AREA t p DESC Four\r\n", kThreeAreas,
         "+", Maximus(4, "Four", "P"), NotDirectory(1, "p", "T")),
    Case(
        "TwoNewAreasCountOn", "-M", "AREA a p AREA b q\r\n", "", "++",
        Maximus(1, "A", "P", NewFileEol()) + Maximus(2, "B", "Q", NewFileEol()),
        NotDirectory(1, "p", "A") + NotDirectory(1, "q", "B")),
    Case("NumberInUseIsSkipped", "-M", "AREA t p\r\n",
         "FileArea 1\r\nDesc a\r\nFileArea 4\r\nDesc b\r\nFileArea 2\r\nDesc "
         "c\r\n"
         "FileArea 5\r\nEnd FileArea\r\n",
         "+", Maximus(6, "T", "P"), NotDirectory(1, "p", "T")),
    Case("NumberComparedAsWritten", "-M", "AREA t p\r\n",
         "FileArea 01\r\nDesc a\r\nEnd FileArea\r\n", "+", Maximus(2, "T", "P"),
         NotDirectory(1, "p", "T")),
    // Every digit is read: numbers 2 to 10 in use (in any order) leave 11.
    Case("EveryDigitOfANumberRead", "-M", "AREA t c:\\t\\\r\n",
         "FileArea 1\r\nDesc a\r\nFileArea 10\r\nFileArea 9\r\nFileArea "
         "8\r\nFileArea 7\r\nFileArea 6\r\nFileArea 5\r\nFileArea "
         "4\r\nFileArea 3\r\nFileArea 2\r\nEnd FileArea\r\n",
         "+", Maximus(11, "T", "C:\\T\\")),
    // The number must stand on the "FileArea" line: a line of its own is not
    // one.
    Case("NumberOnTheNextLineNotCounted", "-M", "AREA t c:\\t\\\r\n",
         "FileArea\r\n2\r\nDesc a\r\nEnd FileArea\r\n", "+",
         Maximus(2, "T", "C:\\T\\")),
    // "02" is not how 2 is written, so number 2 is still free.
    // A word that is not all digits is no number, whatever its bytes add up
    // to (":" stands right after "9").
    Case("WordWithAColonIsNoNumber", "-M", "AREA t c:\\t\\\r\n",
         kNineAreas + "FileArea :\r\nEnd FileArea\r\n", "+",
         Maximus(10, "T", "C:\\T\\")),
    Case("LeadingZeroIsNotTheNumber", "-M", "AREA t c:\\t\\\r\n",
         "FileArea 02\r\nDesc a\r\nEnd FileArea\r\n", "+",
         Maximus(2, "T", "C:\\T\\")),
    Case("PresentNameNotAdded", "-M", "AREA t p DESC Two\r\n", kThreeAreas, ".",
         "", NotDirectory(1, "p", "T")),
    Case("OtherLetterCaseIsNew", "-M", "AREA t p DESC two\r\n", kThreeAreas,
         "+", Maximus(4, "two", "P"), NotDirectory(1, "p", "T")),
    Case("DescInRemarkNotCounted", "-M", "AREA t p\r\n",
         "; Desc old\r\nFileArea 1\r\n   Desc One ; first\r\nEnd\r\n", "+",
         Maximus(2, "T", "P"), NotDirectory(1, "p", "T")),
    Case("DescOutsideLineStartNotCounted", "-M", "AREA t p\r\n",
         "FileArea 1\r\n% `Desc' is the name\r\n   Desc One\r\nEnd\r\n", "+",
         Maximus(2, "T", "P"), NotDirectory(1, "p", "T")),
    Case("NameWithDownloadStillMatches", "-M",
         "AREA t p DESC Download and upload\r\n",
         Maximus(1, "Download and upload", "P"), ".", "",
         NotDirectory(1, "p", "T")),
    Case("EndFileAreaWithoutLineEnd", "-M", "AREA t p\r\n",
         "FileArea 1\r\nDesc a\r\nEnd FileArea", "+",
         "\r\n" + Maximus(2, "T", "P"), NotDirectory(1, "p", "T")),
    Case("LfTargetGetsLfBlock", "-M", "AREA t p\r\n",
         "FileArea 1\n   Desc a\nEnd FileArea\n", "+",
         Maximus(2, "T", "P", "\n"), NotDirectory(1, "p", "T")),
    Case("TwiceInOneRunAddedOnce", "-M", "AREA a p DESC X AREA b q DESC X\r\n",
         "", "+.", Maximus(1, "X", "P", NewFileEol()),
         NotDirectory(1, "p", "A") + AreaInDescription(1, "AREA", "A") +
             NotDirectory(1, "q", "B") +
             Warning(1,
                     "area B is not added: an earlier area of this list has "
                     "the same name, \"X\"")),
    // SILT ends an area at the first line whose first word is End, a "%" on
    // it beginning a remark; a FileArea line inside an area is passed over.
    Case("EndWithRemarkClosesTheArea", "-M", "AREA t c:\\t\\\r\n",
         "FileArea 1\r\nDesc a\r\nend%of one\r\n", "+",
         Maximus(2, "T", "C:\\T\\")),
    Case("FileAreaInsideAnAreaClosedByItsEnd", "-M", "AREA t c:\\t\\\r\n",
         "FileArea 1\r\nDesc a\r\nFileArea 2\r\nEnd\r\n", "+",
         Maximus(3, "T", "C:\\T\\")),
};

INSTANTIATE_TEST_SUITE_P(Maximus, Conversion, testing::ValuesIn(kMaximusCases),
                         RowName());

// A file that ends inside a Maximus area (a FileArea line with no End line
// after it: being written, cut short) would take the blocks appended as more
// lines of that area: SILT gives it their description and paths, and the
// areas appended are lost. It is refused, untouched, also when the area
// left open is not the first; a remark that says "End" closes nothing.
TEST(OpenArea, FileEndingInsideOneRefused) {
  const struct {
    const char* name;
    std::string file;
    int line;
  } rows[] = {
      {"Only", "FileArea 1\r\n   Desc Old\r\n   Download C:\\OLD\\\r\n", 1},
      {"AfterAClosedOne",
       "FileArea 1\r\nDesc a\r\nEnd FileArea\r\n\r\nfilearea 2\r\nDesc b\r\n",
       5},
      {"RemarkSayingEnd",
       "FileArea 1\r\nDesc a\r\n% End\r\n   ; End FileArea\r\n", 1},
  };
  for (const auto& row : rows) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"src", "tgt", "-M"},
          std::vector<std::string>{"-n", "src", "tgt", "-M"}}) {
      SCOPED_TRACE(std::string(row.name) + " " + args[0]);
      CheckCase({row.name,
                 args,
                 {{"src", "AREA new c:\\new\\ DESC New files\r\n"},
                  {"tgt", row.file}},
                 kTitle,
                 "ovx2bbs: target file ends inside an area: tgt: line " +
                     std::to_string(row.line) +
                     " opens a FileArea that no End line closes (the blocks "
                     "appended would be read as lines of it)\n",
                 1,
                 {}});
    }
  }
}

// On a terminal that shows UTF-8 the marks are the shade characters themselves;
// on any other terminal they stay the code page bytes.
TEST(ProgressMarks, FollowTheTerminal) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP()
        << "on a terminal, wine's console redraws the text with escape "
           "sequences; the marks' bytes are checked redirected";
  }
  struct {
    std::vector<std::string> locale;
    std::string marks;
  } rows[] = {
      {{"LC_ALL=C.UTF-8"}, "\u2592\u2591"},
      {{"LC_ALL=C"}, "\xB1\xB0"},
      // Locales this machine lacks: what their names say, the first of
      // LC_ALL, LC_CTYPE and LANG that is set.
      {{"LC_ALL=xx_XX.utf8"}, "\u2592\u2591"},
      {{"LC_ALL=xx_XX.KOI8-R"}, "\xB1\xB0"},
      {{"LC_ALL=", "LC_CTYPE=", "LANG=xx_XX.UTF-8"}, "\u2592\u2591"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.locale.back());
    ScratchDir dir;
    WriteBytes(dir / "src", "AREA a p AREA a q\r\n");
    RunResult r = RunOnTerminal(dir.path(), {"src", "tgt", "-T"}, row.locale);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Visible(r.out),
              Visible(kTitle + row.marks + "\r\nTotal 1 new area(s)\r\n"));
  }
}

}  // namespace
