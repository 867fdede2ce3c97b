/*
 * Converts text between UTF-8 and the one-byte code pages 866 and 437, and shows or names
 * characters in a readable form. ConvertText picks one of two walks by the source charset; both
 * copy unchanged runs whole, look up the other characters one at a time, and turn to the
 * substitute table when the target lacks one. What even the substitutes cannot express becomes
 * "?", and the result tells whether the text went over whole, lost characters or was not UTF-8.
 * The lookup tables by code point and between the code pages are built at compile time from the
 * two lists of upper halves, so those lists are the only place to change a mapping.
 */
#include "text/charset.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "text/byte_runs.h"

namespace {

// The code points of the bytes 0x80 to 0xFF of code page 866.
constexpr uint16_t kCp866[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418,
    0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421,
    0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C,
    0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B,
    0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442,
    0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407,
    0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4,
    0x25A0, 0x00A0,
};

// The code points of the bytes 0x80 to 0xFF of code page 437.
constexpr uint16_t kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA,
    0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6,
    0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC,
    0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC,
    0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B,
    0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0,
};

// What a character that a charset lacks is written as there: the first of
// its substitutes that the charset holds whole. Each is plain ASCII or, tried
// first, a character another charset may have. No substitute holds '"' or ";",
// which separate words in a list, nor a control byte. A blank separates the
// words of a name, and is no part of a tag or path; an empty substitute
// leaves the character out. In the order of the code points, kept with the
// characters' Unicode names for the warnings.
struct Substitute {
  // The search key of SubstituteEntry, so the rows must rise strictly by it.
  uint32_t code_point;
  // Appended to the code point by CharacterNamed; it plays no part in choosing a substitute.
  const char* name;
  // A row that gives one string leaves the second slot null, since missing initializers become
  // null pointers. A row that gives two has no null at all, so a reader must also stop at the
  // array's end.
  const char* instead[2];  // in UTF-8, tried in order; a null ends them
};

// A new row goes in at the place of its code point. Its strings must be well-formed UTF-8, and a
// last choice in plain ASCII makes sure that either code page can take it: U+20BD tries the
// Cyrillic abbreviation first and then "RUB".
constexpr Substitute kSubstitutes[] = {
    {0x00A1, "INVERTED EXCLAMATION MARK", {"!"}},
    {0x00A2, "CENT SIGN", {"c"}},
    {0x00A3, "POUND SIGN", {"GBP"}},
    {0x00A6, "BROKEN BAR", {"|"}},
    {0x00A7, "SECTION SIGN", {"S"}},
    {0x00A9, "COPYRIGHT SIGN", {"(C)"}},
    {0x00AA, "FEMININE ORDINAL INDICATOR", {"a"}},
    {0x00AB, "LEFT-POINTING DOUBLE ANGLE QUOTATION MARK", {"'"}},
    {0x00AD, "SOFT HYPHEN", {""}},
    {0x00AE, "REGISTERED SIGN", {"(R)"}},
    {0x00B0, "DEGREE SIGN", {"o"}},
    {0x00B1, "PLUS-MINUS SIGN", {"+/-"}},
    {0x00B2, "SUPERSCRIPT TWO", {"2"}},
    {0x00B3, "SUPERSCRIPT THREE", {"3"}},
    {0x00B4, "ACUTE ACCENT", {"'"}},
    {0x00B5, "MICRO SIGN", {"u"}},
    {0x00B6, "PILCROW SIGN", {"P"}},
    {0x00B7, "MIDDLE DOT", {"\u2219", "."}},
    {0x00B9, "SUPERSCRIPT ONE", {"1"}},
    {0x00BA, "MASCULINE ORDINAL INDICATOR", {"o"}},
    {0x00BB, "RIGHT-POINTING DOUBLE ANGLE QUOTATION MARK", {"'"}},
    {0x00BC, "VULGAR FRACTION ONE QUARTER", {"1/4"}},
    {0x00BD, "VULGAR FRACTION ONE HALF", {"1/2"}},
    {0x00BE, "VULGAR FRACTION THREE QUARTERS", {"3/4"}},
    {0x00BF, "INVERTED QUESTION MARK", {"?"}},
    {0x00C0, "LATIN CAPITAL LETTER A WITH GRAVE", {"A"}},
    {0x00C1, "LATIN CAPITAL LETTER A WITH ACUTE", {"A"}},
    {0x00C2, "LATIN CAPITAL LETTER A WITH CIRCUMFLEX", {"A"}},
    {0x00C3, "LATIN CAPITAL LETTER A WITH TILDE", {"A"}},
    {0x00C4, "LATIN CAPITAL LETTER A WITH DIAERESIS", {"A"}},
    {0x00C5, "LATIN CAPITAL LETTER A WITH RING ABOVE", {"A"}},
    {0x00C6, "LATIN CAPITAL LETTER AE", {"AE"}},
    {0x00C7, "LATIN CAPITAL LETTER C WITH CEDILLA", {"C"}},
    {0x00C8, "LATIN CAPITAL LETTER E WITH GRAVE", {"E"}},
    {0x00C9, "LATIN CAPITAL LETTER E WITH ACUTE", {"E"}},
    {0x00CA, "LATIN CAPITAL LETTER E WITH CIRCUMFLEX", {"E"}},
    {0x00CB, "LATIN CAPITAL LETTER E WITH DIAERESIS", {"E"}},
    {0x00CC, "LATIN CAPITAL LETTER I WITH GRAVE", {"I"}},
    {0x00CD, "LATIN CAPITAL LETTER I WITH ACUTE", {"I"}},
    {0x00CE, "LATIN CAPITAL LETTER I WITH CIRCUMFLEX", {"I"}},
    {0x00CF, "LATIN CAPITAL LETTER I WITH DIAERESIS", {"I"}},
    {0x00D0, "LATIN CAPITAL LETTER ETH", {"D"}},
    {0x00D1, "LATIN CAPITAL LETTER N WITH TILDE", {"N"}},
    {0x00D2, "LATIN CAPITAL LETTER O WITH GRAVE", {"O"}},
    {0x00D3, "LATIN CAPITAL LETTER O WITH ACUTE", {"O"}},
    {0x00D4, "LATIN CAPITAL LETTER O WITH CIRCUMFLEX", {"O"}},
    {0x00D5, "LATIN CAPITAL LETTER O WITH TILDE", {"O"}},
    {0x00D6, "LATIN CAPITAL LETTER O WITH DIAERESIS", {"O"}},
    {0x00D7, "MULTIPLICATION SIGN", {"x"}},
    {0x00D8, "LATIN CAPITAL LETTER O WITH STROKE", {"O"}},
    {0x00D9, "LATIN CAPITAL LETTER U WITH GRAVE", {"U"}},
    {0x00DA, "LATIN CAPITAL LETTER U WITH ACUTE", {"U"}},
    {0x00DB, "LATIN CAPITAL LETTER U WITH CIRCUMFLEX", {"U"}},
    {0x00DC, "LATIN CAPITAL LETTER U WITH DIAERESIS", {"U"}},
    {0x00DD, "LATIN CAPITAL LETTER Y WITH ACUTE", {"Y"}},
    {0x00DE, "LATIN CAPITAL LETTER THORN", {"TH"}},
    {0x00DF, "LATIN SMALL LETTER SHARP S", {"ss"}},
    {0x00E0, "LATIN SMALL LETTER A WITH GRAVE", {"a"}},
    {0x00E1, "LATIN SMALL LETTER A WITH ACUTE", {"a"}},
    {0x00E2, "LATIN SMALL LETTER A WITH CIRCUMFLEX", {"a"}},
    {0x00E3, "LATIN SMALL LETTER A WITH TILDE", {"a"}},
    {0x00E4, "LATIN SMALL LETTER A WITH DIAERESIS", {"a"}},
    {0x00E5, "LATIN SMALL LETTER A WITH RING ABOVE", {"a"}},
    {0x00E6, "LATIN SMALL LETTER AE", {"ae"}},
    {0x00E7, "LATIN SMALL LETTER C WITH CEDILLA", {"c"}},
    {0x00E8, "LATIN SMALL LETTER E WITH GRAVE", {"e"}},
    {0x00E9, "LATIN SMALL LETTER E WITH ACUTE", {"e"}},
    {0x00EA, "LATIN SMALL LETTER E WITH CIRCUMFLEX", {"e"}},
    {0x00EB, "LATIN SMALL LETTER E WITH DIAERESIS", {"e"}},
    {0x00EC, "LATIN SMALL LETTER I WITH GRAVE", {"i"}},
    {0x00ED, "LATIN SMALL LETTER I WITH ACUTE", {"i"}},
    {0x00EE, "LATIN SMALL LETTER I WITH CIRCUMFLEX", {"i"}},
    {0x00EF, "LATIN SMALL LETTER I WITH DIAERESIS", {"i"}},
    {0x00F0, "LATIN SMALL LETTER ETH", {"d"}},
    {0x00F1, "LATIN SMALL LETTER N WITH TILDE", {"n"}},
    {0x00F2, "LATIN SMALL LETTER O WITH GRAVE", {"o"}},
    {0x00F3, "LATIN SMALL LETTER O WITH ACUTE", {"o"}},
    {0x00F4, "LATIN SMALL LETTER O WITH CIRCUMFLEX", {"o"}},
    {0x00F5, "LATIN SMALL LETTER O WITH TILDE", {"o"}},
    {0x00F6, "LATIN SMALL LETTER O WITH DIAERESIS", {"o"}},
    {0x00F7, "DIVISION SIGN", {"/"}},
    {0x00F8, "LATIN SMALL LETTER O WITH STROKE", {"o"}},
    {0x00F9, "LATIN SMALL LETTER U WITH GRAVE", {"u"}},
    {0x00FA, "LATIN SMALL LETTER U WITH ACUTE", {"u"}},
    {0x00FB, "LATIN SMALL LETTER U WITH CIRCUMFLEX", {"u"}},
    {0x00FC, "LATIN SMALL LETTER U WITH DIAERESIS", {"u"}},
    {0x00FD, "LATIN SMALL LETTER Y WITH ACUTE", {"y"}},
    {0x00FE, "LATIN SMALL LETTER THORN", {"th"}},
    {0x00FF, "LATIN SMALL LETTER Y WITH DIAERESIS", {"y"}},
    {0x0100, "LATIN CAPITAL LETTER A WITH MACRON", {"A"}},
    {0x0101, "LATIN SMALL LETTER A WITH MACRON", {"a"}},
    {0x0102, "LATIN CAPITAL LETTER A WITH BREVE", {"A"}},
    {0x0103, "LATIN SMALL LETTER A WITH BREVE", {"a"}},
    {0x0104, "LATIN CAPITAL LETTER A WITH OGONEK", {"A"}},
    {0x0105, "LATIN SMALL LETTER A WITH OGONEK", {"a"}},
    {0x0106, "LATIN CAPITAL LETTER C WITH ACUTE", {"C"}},
    {0x0107, "LATIN SMALL LETTER C WITH ACUTE", {"c"}},
    {0x0108, "LATIN CAPITAL LETTER C WITH CIRCUMFLEX", {"C"}},
    {0x0109, "LATIN SMALL LETTER C WITH CIRCUMFLEX", {"c"}},
    {0x010A, "LATIN CAPITAL LETTER C WITH DOT ABOVE", {"C"}},
    {0x010B, "LATIN SMALL LETTER C WITH DOT ABOVE", {"c"}},
    {0x010C, "LATIN CAPITAL LETTER C WITH CARON", {"C"}},
    {0x010D, "LATIN SMALL LETTER C WITH CARON", {"c"}},
    {0x010E, "LATIN CAPITAL LETTER D WITH CARON", {"D"}},
    {0x010F, "LATIN SMALL LETTER D WITH CARON", {"d"}},
    {0x0110, "LATIN CAPITAL LETTER D WITH STROKE", {"D"}},
    {0x0111, "LATIN SMALL LETTER D WITH STROKE", {"d"}},
    {0x0112, "LATIN CAPITAL LETTER E WITH MACRON", {"E"}},
    {0x0113, "LATIN SMALL LETTER E WITH MACRON", {"e"}},
    {0x0114, "LATIN CAPITAL LETTER E WITH BREVE", {"E"}},
    {0x0115, "LATIN SMALL LETTER E WITH BREVE", {"e"}},
    {0x0116, "LATIN CAPITAL LETTER E WITH DOT ABOVE", {"E"}},
    {0x0117, "LATIN SMALL LETTER E WITH DOT ABOVE", {"e"}},
    {0x0118, "LATIN CAPITAL LETTER E WITH OGONEK", {"E"}},
    {0x0119, "LATIN SMALL LETTER E WITH OGONEK", {"e"}},
    {0x011A, "LATIN CAPITAL LETTER E WITH CARON", {"E"}},
    {0x011B, "LATIN SMALL LETTER E WITH CARON", {"e"}},
    {0x011C, "LATIN CAPITAL LETTER G WITH CIRCUMFLEX", {"G"}},
    {0x011D, "LATIN SMALL LETTER G WITH CIRCUMFLEX", {"g"}},
    {0x011E, "LATIN CAPITAL LETTER G WITH BREVE", {"G"}},
    {0x011F, "LATIN SMALL LETTER G WITH BREVE", {"g"}},
    {0x0120, "LATIN CAPITAL LETTER G WITH DOT ABOVE", {"G"}},
    {0x0121, "LATIN SMALL LETTER G WITH DOT ABOVE", {"g"}},
    {0x0122, "LATIN CAPITAL LETTER G WITH CEDILLA", {"G"}},
    {0x0123, "LATIN SMALL LETTER G WITH CEDILLA", {"g"}},
    {0x0124, "LATIN CAPITAL LETTER H WITH CIRCUMFLEX", {"H"}},
    {0x0125, "LATIN SMALL LETTER H WITH CIRCUMFLEX", {"h"}},
    {0x0126, "LATIN CAPITAL LETTER H WITH STROKE", {"H"}},
    {0x0127, "LATIN SMALL LETTER H WITH STROKE", {"h"}},
    {0x0128, "LATIN CAPITAL LETTER I WITH TILDE", {"I"}},
    {0x0129, "LATIN SMALL LETTER I WITH TILDE", {"i"}},
    {0x012A, "LATIN CAPITAL LETTER I WITH MACRON", {"I"}},
    {0x012B, "LATIN SMALL LETTER I WITH MACRON", {"i"}},
    {0x012C, "LATIN CAPITAL LETTER I WITH BREVE", {"I"}},
    {0x012D, "LATIN SMALL LETTER I WITH BREVE", {"i"}},
    {0x012E, "LATIN CAPITAL LETTER I WITH OGONEK", {"I"}},
    {0x012F, "LATIN SMALL LETTER I WITH OGONEK", {"i"}},
    {0x0130, "LATIN CAPITAL LETTER I WITH DOT ABOVE", {"I"}},
    {0x0131, "LATIN SMALL LETTER DOTLESS I", {"i"}},
    {0x0132, "LATIN CAPITAL LIGATURE IJ", {"IJ"}},
    {0x0133, "LATIN SMALL LIGATURE IJ", {"ij"}},
    {0x0134, "LATIN CAPITAL LETTER J WITH CIRCUMFLEX", {"J"}},
    {0x0135, "LATIN SMALL LETTER J WITH CIRCUMFLEX", {"j"}},
    {0x0136, "LATIN CAPITAL LETTER K WITH CEDILLA", {"K"}},
    {0x0137, "LATIN SMALL LETTER K WITH CEDILLA", {"k"}},
    {0x0138, "LATIN SMALL LETTER KRA", {"k"}},
    {0x0139, "LATIN CAPITAL LETTER L WITH ACUTE", {"L"}},
    {0x013A, "LATIN SMALL LETTER L WITH ACUTE", {"l"}},
    {0x013B, "LATIN CAPITAL LETTER L WITH CEDILLA", {"L"}},
    {0x013C, "LATIN SMALL LETTER L WITH CEDILLA", {"l"}},
    {0x013D, "LATIN CAPITAL LETTER L WITH CARON", {"L"}},
    {0x013E, "LATIN SMALL LETTER L WITH CARON", {"l"}},
    {0x013F, "LATIN CAPITAL LETTER L WITH MIDDLE DOT", {"L"}},
    {0x0140, "LATIN SMALL LETTER L WITH MIDDLE DOT", {"l"}},
    {0x0141, "LATIN CAPITAL LETTER L WITH STROKE", {"L"}},
    {0x0142, "LATIN SMALL LETTER L WITH STROKE", {"l"}},
    {0x0143, "LATIN CAPITAL LETTER N WITH ACUTE", {"N"}},
    {0x0144, "LATIN SMALL LETTER N WITH ACUTE", {"n"}},
    {0x0145, "LATIN CAPITAL LETTER N WITH CEDILLA", {"N"}},
    {0x0146, "LATIN SMALL LETTER N WITH CEDILLA", {"n"}},
    {0x0147, "LATIN CAPITAL LETTER N WITH CARON", {"N"}},
    {0x0148, "LATIN SMALL LETTER N WITH CARON", {"n"}},
    {0x0149, "LATIN SMALL LETTER N PRECEDED BY APOSTROPHE", {"'n"}},
    {0x014A, "LATIN CAPITAL LETTER ENG", {"N"}},
    {0x014B, "LATIN SMALL LETTER ENG", {"n"}},
    {0x014C, "LATIN CAPITAL LETTER O WITH MACRON", {"O"}},
    {0x014D, "LATIN SMALL LETTER O WITH MACRON", {"o"}},
    {0x014E, "LATIN CAPITAL LETTER O WITH BREVE", {"O"}},
    {0x014F, "LATIN SMALL LETTER O WITH BREVE", {"o"}},
    {0x0150, "LATIN CAPITAL LETTER O WITH DOUBLE ACUTE", {"O"}},
    {0x0151, "LATIN SMALL LETTER O WITH DOUBLE ACUTE", {"o"}},
    {0x0152, "LATIN CAPITAL LIGATURE OE", {"OE"}},
    {0x0153, "LATIN SMALL LIGATURE OE", {"oe"}},
    {0x0154, "LATIN CAPITAL LETTER R WITH ACUTE", {"R"}},
    {0x0155, "LATIN SMALL LETTER R WITH ACUTE", {"r"}},
    {0x0156, "LATIN CAPITAL LETTER R WITH CEDILLA", {"R"}},
    {0x0157, "LATIN SMALL LETTER R WITH CEDILLA", {"r"}},
    {0x0158, "LATIN CAPITAL LETTER R WITH CARON", {"R"}},
    {0x0159, "LATIN SMALL LETTER R WITH CARON", {"r"}},
    {0x015A, "LATIN CAPITAL LETTER S WITH ACUTE", {"S"}},
    {0x015B, "LATIN SMALL LETTER S WITH ACUTE", {"s"}},
    {0x015C, "LATIN CAPITAL LETTER S WITH CIRCUMFLEX", {"S"}},
    {0x015D, "LATIN SMALL LETTER S WITH CIRCUMFLEX", {"s"}},
    {0x015E, "LATIN CAPITAL LETTER S WITH CEDILLA", {"S"}},
    {0x015F, "LATIN SMALL LETTER S WITH CEDILLA", {"s"}},
    {0x0160, "LATIN CAPITAL LETTER S WITH CARON", {"S"}},
    {0x0161, "LATIN SMALL LETTER S WITH CARON", {"s"}},
    {0x0162, "LATIN CAPITAL LETTER T WITH CEDILLA", {"T"}},
    {0x0163, "LATIN SMALL LETTER T WITH CEDILLA", {"t"}},
    {0x0164, "LATIN CAPITAL LETTER T WITH CARON", {"T"}},
    {0x0165, "LATIN SMALL LETTER T WITH CARON", {"t"}},
    {0x0166, "LATIN CAPITAL LETTER T WITH STROKE", {"T"}},
    {0x0167, "LATIN SMALL LETTER T WITH STROKE", {"t"}},
    {0x0168, "LATIN CAPITAL LETTER U WITH TILDE", {"U"}},
    {0x0169, "LATIN SMALL LETTER U WITH TILDE", {"u"}},
    {0x016A, "LATIN CAPITAL LETTER U WITH MACRON", {"U"}},
    {0x016B, "LATIN SMALL LETTER U WITH MACRON", {"u"}},
    {0x016C, "LATIN CAPITAL LETTER U WITH BREVE", {"U"}},
    {0x016D, "LATIN SMALL LETTER U WITH BREVE", {"u"}},
    {0x016E, "LATIN CAPITAL LETTER U WITH RING ABOVE", {"U"}},
    {0x016F, "LATIN SMALL LETTER U WITH RING ABOVE", {"u"}},
    {0x0170, "LATIN CAPITAL LETTER U WITH DOUBLE ACUTE", {"U"}},
    {0x0171, "LATIN SMALL LETTER U WITH DOUBLE ACUTE", {"u"}},
    {0x0172, "LATIN CAPITAL LETTER U WITH OGONEK", {"U"}},
    {0x0173, "LATIN SMALL LETTER U WITH OGONEK", {"u"}},
    {0x0174, "LATIN CAPITAL LETTER W WITH CIRCUMFLEX", {"W"}},
    {0x0175, "LATIN SMALL LETTER W WITH CIRCUMFLEX", {"w"}},
    {0x0176, "LATIN CAPITAL LETTER Y WITH CIRCUMFLEX", {"Y"}},
    {0x0177, "LATIN SMALL LETTER Y WITH CIRCUMFLEX", {"y"}},
    {0x0178, "LATIN CAPITAL LETTER Y WITH DIAERESIS", {"Y"}},
    {0x0179, "LATIN CAPITAL LETTER Z WITH ACUTE", {"Z"}},
    {0x017A, "LATIN SMALL LETTER Z WITH ACUTE", {"z"}},
    {0x017B, "LATIN CAPITAL LETTER Z WITH DOT ABOVE", {"Z"}},
    {0x017C, "LATIN SMALL LETTER Z WITH DOT ABOVE", {"z"}},
    {0x017D, "LATIN CAPITAL LETTER Z WITH CARON", {"Z"}},
    {0x017E, "LATIN SMALL LETTER Z WITH CARON", {"z"}},
    {0x017F, "LATIN SMALL LETTER LONG S", {"s"}},
    {0x02BC, "MODIFIER LETTER APOSTROPHE", {"'"}},
    {0x0406, "CYRILLIC CAPITAL LETTER BYELORUSSIAN-UKRAINIAN I", {"I"}},
    {0x0456, "CYRILLIC SMALL LETTER BYELORUSSIAN-UKRAINIAN I", {"i"}},
    {0x0490, "CYRILLIC CAPITAL LETTER GHE WITH UPTURN", {"\u0413", "G"}},
    {0x0491, "CYRILLIC SMALL LETTER GHE WITH UPTURN", {"\u0433", "g"}},
    {0x2000, "EN QUAD", {" "}},
    {0x2001, "EM QUAD", {" "}},
    {0x2002, "EN SPACE", {" "}},
    {0x2003, "EM SPACE", {" "}},
    {0x2004, "THREE-PER-EM SPACE", {" "}},
    {0x2005, "FOUR-PER-EM SPACE", {" "}},
    {0x2006, "SIX-PER-EM SPACE", {" "}},
    {0x2007, "FIGURE SPACE", {" "}},
    {0x2008, "PUNCTUATION SPACE", {" "}},
    {0x2009, "THIN SPACE", {" "}},
    {0x200A, "HAIR SPACE", {" "}},
    {0x200B, "ZERO WIDTH SPACE", {""}},
    {0x200C, "ZERO WIDTH NON-JOINER", {""}},
    {0x200D, "ZERO WIDTH JOINER", {""}},
    {0x2010, "HYPHEN", {"-"}},
    {0x2011, "NON-BREAKING HYPHEN", {"-"}},
    {0x2012, "FIGURE DASH", {"-"}},
    {0x2013, "EN DASH", {"-"}},
    {0x2014, "EM DASH", {"-"}},
    {0x2015, "HORIZONTAL BAR", {"-"}},
    {0x2018, "LEFT SINGLE QUOTATION MARK", {"'"}},
    {0x2019, "RIGHT SINGLE QUOTATION MARK", {"'"}},
    {0x201A, "SINGLE LOW-9 QUOTATION MARK", {"'"}},
    {0x201B, "SINGLE HIGH-REVERSED-9 QUOTATION MARK", {"'"}},
    {0x201C, "LEFT DOUBLE QUOTATION MARK", {"'"}},
    {0x201D, "RIGHT DOUBLE QUOTATION MARK", {"'"}},
    {0x201E, "DOUBLE LOW-9 QUOTATION MARK", {"'"}},
    {0x201F, "DOUBLE HIGH-REVERSED-9 QUOTATION MARK", {"'"}},
    {0x2022, "BULLET", {"\u2219", "*"}},
    {0x2023, "TRIANGULAR BULLET", {">"}},
    {0x2026, "HORIZONTAL ELLIPSIS", {"..."}},
    {0x202F, "NARROW NO-BREAK SPACE", {" "}},
    {0x2032, "PRIME", {"'"}},
    {0x2033, "DOUBLE PRIME", {"'"}},
    {0x2039, "SINGLE LEFT-POINTING ANGLE QUOTATION MARK", {"'"}},
    {0x203A, "SINGLE RIGHT-POINTING ANGLE QUOTATION MARK", {"'"}},
    {0x2043, "HYPHEN BULLET", {"-"}},
    {0x205F, "MEDIUM MATHEMATICAL SPACE", {" "}},
    {0x2060, "WORD JOINER", {""}},
    {0x20AC, "EURO SIGN", {"EUR"}},
    {0x20BD, "RUBLE SIGN", {"\u0440\u0443\u0431.", "RUB"}},
    {0x2116, "NUMERO SIGN", {"No"}},
    {0x2122, "TRADE MARK SIGN", {"(TM)"}},
    {0x2190, "LEFTWARDS ARROW", {"<-"}},
    {0x2192, "RIGHTWARDS ARROW", {"->"}},
    {0x2212, "MINUS SIGN", {"-"}},
    {0x2260, "NOT EQUAL TO", {"<>"}},
    {0x2264, "LESS-THAN OR EQUAL TO", {"<="}},
    {0x2265, "GREATER-THAN OR EQUAL TO", {">="}},
    {0x25CF, "BLACK CIRCLE", {"\u2219", "*"}},
    {0x3000, "IDEOGRAPHIC SPACE", {" "}},
    {0xFEFF, "ZERO WIDTH NO-BREAK SPACE", {""}},
};

// Compares each row with the one before it, at compile time, so it costs nothing when the program
// runs.
constexpr bool InOrder() {
  for (size_t i = 1; i < std::size(kSubstitutes); ++i) {
    // Equal neighbours fail too: of two rows for one code point the search would find only the
    // first.
    if (kSubstitutes[i - 1].code_point >= kSubstitutes[i].code_point) {
      return false;
    }
  }
  return true;
}
// A row put in the wrong place stops the build here, instead of making the binary search miss
// characters at run time.
static_assert(InOrder(), "substitutes are looked up by code point");

// The row for a code point, found by binary search, or null when the table has none. The pointer
// leads into the static table, so it stays valid and is not to be freed.
const Substitute* SubstituteEntry(uint32_t cp) {
  const Substitute* end = std::end(kSubstitutes);
  const Substitute* at = std::lower_bound(
      std::begin(kSubstitutes), end, cp,
      [](const Substitute& s, uint32_t c) { return s.code_point < c; });
  // The search gives the first row not below cp, which may be the end or a later character. For
  // U+00A4 it lands on the row of U+00A6, so the code points must be compared before the row is
  // used.
  return at != end && at->code_point == cp ? at : nullptr;
}

// Adds a code point once, however often the text holds it, and so keeps the list in the order of
// first appearance. The search is linear, which suits a short list of distinct characters.
void Note(std::vector<uint32_t>& list, uint32_t cp) {
  if (std::find(list.begin(), list.end(), cp) == list.end()) {
    list.push_back(cp);
  }
}

// Writes one to three bytes, so cp must be below 0x10000. The code page tables, from which its one
// caller takes cp, hold 16-bit values and keep to that. U+0410 becomes D0 90: 0xC0 | 0x10, then
// 0x80 | 0x10.
void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The upper half of a one-byte charset.
constexpr const uint16_t* UpperHalf(Charset charset) {
  // Any charset but kCp437 gets the half of code page 866, UTF-8 included, so callers must pass a
  // one-byte charset.
  return charset == Charset::kCp437 ? kCp437 : kCp866;
}

// A code point of an upper half and its byte there.
struct ByteOf {
  uint32_t code_point;
  unsigned char byte;
};
using SortedHalf = std::array<ByteOf, 128>;

// An upper half in the order of its code points, to look a byte up by one.
constexpr SortedHalf SortHalf(const uint16_t* half) {
  SortedHalf sorted{};
  for (int i = 0; i < 128; ++i) {
    // Entry i of a half stands for byte 0x80 + i. The byte is stored beside its code point because
    // the sort below destroys the position that told it.
    sorted[i] = {half[i], static_cast<unsigned char>(0x80 + i)};
  }
  std::sort(sorted.begin(), sorted.end(),
            [](ByteOf a, ByteOf b) { return a.code_point < b.code_point; });
  return sorted;
}

// Both sorted halves are constants made by the compiler, so no lookup can run before they are
// filled. They follow any change to the lists above by themselves.
constexpr SortedHalf kCp866Sorted = SortHalf(kCp866);
constexpr SortedHalf kCp437Sorted = SortHalf(kCp437);

// The byte of a code point in a one-byte charset, or 0 when it has none. A
// no-break space becomes a blank: its byte, 0xFF, separates words in code
// page 866 and ends a value for Synchronet's reader.
constexpr unsigned char SingleByte(uint32_t cp, Charset charset) {
  // ASCII is the same in both code pages. U+0000 comes back as 0, which also means "none", so a
  // caller that may meet it has to deal with ASCII beforehand, as MapBytes and FromUtf8 do.
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  // This must stand before the search: both halves do hold U+00A0, at 0xFF, and the search would
  // return that byte.
  if (cp == 0xA0) return ' ';
  // UTF-8 must not come this far, as it would be taken for code page 866. SubstituteOf and
  // FromUtf8 both handle it before they ask for a single byte.
  const SortedHalf& half =
      charset == Charset::kCp437 ? kCp437Sorted : kCp866Sorted;
  const ByteOf* at =
      std::lower_bound(half.begin(), half.end(), cp,
                       [](ByteOf b, uint32_t c) { return b.code_point < c; });
  // 0 is free to mean "none" here, because the bytes of an upper half run from 0x80 to 0xFF.
  return at != half.end() && at->code_point == cp ? at->byte : 0;
}

// Each byte of one code page as the other holds it: 0 where it lacks the
// character.
using ByteMap = std::array<unsigned char, 256>;

// Goes from byte to code point by one half and back to a byte by the other. From 866 to 437, 0xB0
// (U+2591) stays 0xB0, 0x80 (U+0410) gives 0 because 437 lacks it, and 0xFF (U+00A0) gives a
// blank, 0x20.
constexpr ByteMap MapBytes(Charset from, Charset to) {
  ByteMap map{};
  const uint16_t* half = UpperHalf(from);
  for (int c = 0; c < 256; ++c) {
    // ASCII bypasses SingleByte, so a 0 in the map means a missing character for every byte but 0
    // itself. Readers of the map use it only for bytes from 0x80 up.
    map[c] = c < 0x80 ? static_cast<unsigned char>(c)
                      : SingleByte(half[c - 0x80], to);
  }
  return map;
}

// One map for each direction, since a character that one page holds may be missing in the other.
constexpr ByteMap kCp866ToCp437 = MapBytes(Charset::kCp866, Charset::kCp437);
constexpr ByteMap kCp437ToCp866 = MapBytes(Charset::kCp437, Charset::kCp866);

// The first byte above 0x7F from i on, or n: eight bytes at a time, and the
// last few as the eight that end the text where it has eight.
size_t AsciiEnd(const unsigned char* p, size_t i, size_t n) {
  // i must not be above n: the difference is unsigned and would wrap to a huge number, sending the
  // loads past the text.
  for (; n - i >= 8; i += 8) {
    // The top bit of a byte is set exactly when the byte is 0x80 or more, so this one mask tests
    // all eight.
    const uint64_t high = LoadEight(p + i) & kEightHighs;
    if (high != 0) return i + FirstMarked(high);
  }
  // Fewer than eight bytes are left, so the load reaches back over earlier ones: with n = 20 and i
  // = 16 it covers bytes 12 to 19. A high byte found there may stand before i, where SameUpTo has
  // already passed it. So only a clear mask settles the matter; otherwise the loop below looks at
  // the bytes from i on, one by one.
  if (n >= 8 && (LoadEight(p + n - 8) & kEightHighs) == 0) return n;
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// The first byte from i on that a conversion by the map changes, or n:
// ASCII eight bytes at a time, a byte above it by the map (no map: every
// such byte changes).
size_t SameUpTo(const unsigned char* p, size_t i, size_t n,
                const ByteMap* map) {
  // Each round passes a run of ASCII and then at most one byte above it, so text that mixes
  // letters with box-drawing bytes still comes out as one long run.
  for (;;) {
    i = AsciiEnd(p, i, n);
    // The end is tested first because p[n] may not be read. A byte the other page lacks maps to 0,
    // which differs from it, so the run stops at missing characters as well as at changed ones.
    if (i == n || map == nullptr || (*map)[p[i]] != p[i]) return i;
    ++i;
  }
}

// Shows a byte as a C-style escape. The octal form has three digits whatever the value, so a digit
// that follows in the text cannot be read as part of it: 0x1B becomes \033.
void AppendEscape(unsigned char c, std::string* out) {
  if (c == '\t' || c == '\n' || c == '\r') {
    *out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
    return;
  }
  *out += '\\';
  *out += static_cast<char>('0' + (c >> 6));
  *out += static_cast<char>('0' + ((c >> 3) & 7));
  *out += static_cast<char>('0' + (c & 7));
}

}  // namespace

// The length that a lead byte promises, with nothing said of the bytes after it. 0 marks bytes
// that cannot begin a character: the continuation bytes 80 to BF, C0 and C1, which could only
// begin overlong forms, and F5 to FF, which would go beyond U+10FFFF.
size_t Utf8Length(unsigned char lead) {
  return lead < 0x80                    ? 1
         : lead >= 0xC2 && lead <= 0xDF ? 2
         : lead >= 0xE0 && lead <= 0xEF ? 3
         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                        : 0;
}

// Reads one character from the n bytes at p. n must be at least 1, as the first byte is read
// without a test. On failure *length is 1 and *code_point is left as it was, so a caller can step
// over one byte and try again from the next.
Utf8Found DecodeUtf8(const unsigned char* p, size_t n, uint32_t* code_point,
                     size_t* length) {
  const unsigned char lead = p[0];
  const size_t len = Utf8Length(lead);
  *length = 1;
  if (len == 0) return Utf8Found::kInvalid;
  if (len == 1) {
    *code_point = lead;
    return Utf8Found::kChar;
  }
  // RFC 3629's table: the range of the second byte rules out the overlong
  // forms (E0 80 8A would be a line feed), the surrogates and everything
  // above U+10FFFF.
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  // The upper limits stop just short of the first forbidden values: U+D800 would be ED A0 80, and
  // U+110000 would be F4 90 80 80.
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  // Strips the length marker from the lead: the mask is 0x1F for two bytes, 0x0F for three and
  // 0x07 for four.
  uint32_t v = lead & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    // Tested before p[k] is read, which keeps the read inside the text. A character counts as cut
    // off only if the bytes present were acceptable: E2 82 at the end is cut off, while E0 80 is
    // invalid whatever would follow.
    if (k == n) return Utf8Found::kCutOff;
    const unsigned char b = p[k];
    // Only the second byte has a narrowed range; later ones may be anything from 80 to BF.
    bool fits = k == 1 ? b >= low && b <= high : (b & 0xC0) == 0x80;
    if (!fits) return Utf8Found::kInvalid;
    // Each further byte adds six bits. For E2 82 AC, v goes from 2 to 0x82 and then to 0x20AC, the
    // euro sign.
    v = v << 6 | (b & 0x3F);
  }
  *code_point = v;
  *length = len;
  return Utf8Found::kChar;
}

namespace {

// The substitute's bytes in a one-byte charset, or false when it holds a
// character that charset lacks.
bool InSingleBytes(std::string_view utf8, Charset to, std::string* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    size_t len = 1;
    // The result may go unchecked because the text comes from the table above. Should a string
    // there be malformed, cp would stay 0, SingleByte would give 0 and the substitute would be
    // refused.
    DecodeUtf8(p + i, utf8.size() - i, &cp, &len);
    unsigned char b = SingleByte(cp, to);
    // Bytes written before the missing character stay in *out, so the caller has to clear it
    // before another try.
    if (b == 0) return false;
    *out += static_cast<char>(b);
    i += len;
  }
  // An empty substitute also ends here with true: nothing to write is a success, which is how a
  // soft hyphen is left out.
  return true;
}

}  // namespace

// Replaces the content of *substitute instead of adding to it. True with an empty string means the
// character is to be left out; false, also with an empty string, means that there is no way to
// write it.
bool SubstituteOf(uint32_t code_point, Charset to, std::string* substitute) {
  substitute->clear();
  const Substitute* entry = SubstituteEntry(code_point);
  if (entry == nullptr) return false;
  // For U+20BD, code page 866 takes the first choice, as it holds the Cyrillic letters. Code page
  // 437 lacks them, so the second choice, "RUB", is used there.
  for (const char* instead : entry->instead) {
    if (instead == nullptr) break;
    // UTF-8 can hold any of the choices, so the first one wins.
    if (to == Charset::kUtf8) {
      substitute->assign(instead);
      return true;
    }
    if (InSingleBytes(instead, to, substitute)) return true;
    // Drops what a half-converted choice left behind, so that it neither precedes the next choice
    // nor remains after a failure.
    substitute->clear();
  }
  return false;
}

std::string CharacterNamed(uint32_t code_point) {
  char digits[16];
  // %04X pads to four digits but does not cut longer numbers. Even the largest 32-bit value takes
  // ten characters and the closing null, which fit in the buffer.
  std::snprintf(digits, sizeof digits, "U+%04X",
                static_cast<unsigned>(code_point));
  std::string named = digits;
  if (const Substitute* entry = SubstituteEntry(code_point)) {
    named += ' ';
    named += entry->name;
  }
  return named;
}

namespace {

// A character into a one-byte charset that lacks it: its substitute, or a
// "?" (false) when the charset holds none.
bool PutSubstitute(uint32_t cp, Charset to, std::string* out,
                   Substitutions* noted) {
  // A string of its own is needed because SubstituteOf clears its target; given out directly, it
  // would wipe the text converted so far.
  std::string substitute;
  if (SubstituteOf(cp, to, &substitute)) {
    *out += substitute;
    // noted is optional: with a null pointer the conversion is the same and nothing is recorded.
    if (noted != nullptr) Note(noted->made, cp);
    return true;
  }
  *out += '?';
  if (noted != nullptr) Note(noted->lacking, cp);
  return false;
}

// Runs of bytes that are the same in both charsets (ASCII always, and in the
// other code page the box-drawing bytes) go over whole.
Converted FromCodePage(std::string_view text, Charset from, Charset to,
                       std::string* out, Substitutions* noted) {
  // With equal charsets the bytes are copied as they stand. Even 0xFF, the no-break space, is
  // kept, though the map to the other page would make it a blank.
  if (to == from) {
    out->append(text.data(), text.size());
    return Converted::kWhole;
  }
  // UTF-8 needs no byte map: each byte above 0x7F becomes several there, so a null map makes
  // SameUpTo stop at every one of them.
  const ByteMap* map = to == Charset::kUtf8      ? nullptr
                       : from == Charset::kCp437 ? &kCp437ToCp866
                                                 : &kCp866ToCp437;
  const uint16_t* half = UpperHalf(from);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  Converted result = Converted::kWhole;
  for (size_t i = 0;;) {
    const size_t same = SameUpTo(p, i, text.size(), map);
    out->append(text.data() + i, same - i);
    // The one way out of the loop, taken after the last run is copied. Empty text leaves here in
    // the first round with nothing appended.
    if (same == text.size()) return result;
    const unsigned char c = p[same];
    // The index cannot fall below 0, because SameUpTo stops before the end only at a byte of 0x80
    // or more.
    const uint32_t cp = half[c - 0x80];
    if (map == nullptr) {
      AppendUtf8(cp, out);
    } else if ((*map)[c] != 0) {
      *out += static_cast<char>((*map)[c]);
    } else if (!PutSubstitute(cp, to, out, noted)) {
      // Only a "?" lowers the result; a substitute does not. From 866 to 437, 0xFC (U+2116)
      // becomes "No" and the text still counts as whole, while 0x80 (U+0410) becomes "?".
      result = Converted::kLacking;
    }
    i = same + 1;
  }
}

// Decodes each character above ASCII even when the target is UTF-8 too, so that malformed input is
// found and replaced in that case as well.
Converted FromUtf8(std::string_view text, Charset to, std::string* out,
                   Substitutions* noted) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  Converted result = Converted::kWhole;
  for (size_t i = 0;;) {
    const size_t ascii = AsciiEnd(p, i, n);
    out->append(text.data() + i, ascii - i);
    if (ascii == n) return result;
    i = ascii;
    uint32_t cp = 0;
    size_t len = 1;
    // A character cut off by the end of the text is no character.
    if (DecodeUtf8(p + i, n - i, &cp, &len) != Utf8Found::kChar) {
      *out += '?';
      result = Converted::kNotUtf8;
      ++i;
      continue;
    }
    // cp is at least 0x80 here, as AsciiEnd has passed everything below it, so a 0 from SingleByte
    // can only mean that the target lacks the character.
    if (to == Charset::kUtf8) {
      out->append(text.substr(i, len));
    } else if (unsigned char b = SingleByte(cp, to)) {
      *out += static_cast<char>(b);
    } else if (!PutSubstitute(cp, to, out, noted) &&
               result == Converted::kWhole) {
      // kNotUtf8 outranks this result and is not overwritten. PutSubstitute has to come before the
      // test of the result, as it also writes the character: in the other order, characters that
      // the target lacks would vanish after the first malformed byte.
      result = Converted::kLacking;
    }
    i += len;
  }
}

}  // namespace

// Appends to *out and keeps what it already holds. text must not view *out itself, because growing
// the string can move the bytes being read.
Converted ConvertText(std::string_view text, Charset from, Charset to,
                      std::string* out, Substitutions* noted) {
  return from == Charset::kUtf8 ? FromUtf8(text, to, out, noted)
                                : FromCodePage(text, from, to, out, noted);
}

std::string Escaped(std::string_view text, Charset charset) {
  std::string shown;
  // A lower bound, since every byte gives at least one character; escapes make the string grow
  // beyond it.
  shown.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    size_t len = 1;
    // Control bytes and 0x7F are escaped in any charset. In the code pages every byte from 0x80 up
    // is a printed character and is passed on in the charset of the text, not converted.
    bool plain = c >= 0x20 && c != 0x7F;
    if (plain && c >= 0x80 && charset == Charset::kUtf8) {
      uint32_t cp = 0;
      // In UTF-8, malformed bytes are escaped, and so are the control characters U+0080 to U+009F,
      // which are well formed but cannot be seen. C2 85 is thus shown as \302\205.
      plain =
          DecodeUtf8(p + i, n - i, &cp, &len) == Utf8Found::kChar && cp >= 0xA0;
    }
    // A character is shown or escaped as a whole, never in part. After a failed decoding len is 1,
    // so one byte is escaped and the next is judged afresh.
    for (size_t k = 0; k < len; ++k) {
      if (plain) {
        shown += static_cast<char>(p[i + k]);
      } else {
        AppendEscape(p[i + k], &shown);
      }
    }
    i += len;
  }
  return shown;
}

// The short form of a charset's name, in lower case and without blanks. Whatever is neither UTF-8
// nor 437 is named as 866, the same fallback that UpperHalf has.
const char* CharsetName(Charset charset) {
  return charset == Charset::kUtf8    ? "utf-8"
         : charset == Charset::kCp437 ? "cp437"
                                      : "cp866";
}

// The longer form, worded to stand in a sentence.
const char* CharsetTitle(Charset charset) {
  return charset == Charset::kUtf8    ? "UTF-8"
         : charset == Charset::kCp437 ? "code page 437"
                                      : "code page 866";
}

// Joins the results of two conversions into one, with kNotUtf8 the gravest and kWhole the mildest.
// The order is spelled out in the tests and does not depend on how the enumerators are numbered.
Converted Worse(Converted a, Converted b) {
  if (a == Converted::kNotUtf8 || b == Converted::kNotUtf8) {
    return Converted::kNotUtf8;
  }
  // kNotUtf8 is ruled out by now. If a is whole, b is at least as bad; otherwise a is kLacking and
  // b cannot be worse. Starting from kWhole, results can therefore be gathered one after another.
  return a == Converted::kWhole ? b : a;
}
