// Text between the charsets the program knows: DOS code pages 866 and 437
// and UTF-8. Bytes below 0x80 are the same in all. The one UTF-8 decoder of the
// program, and the one way its text is shown to a person.
#ifndef OVX2BBS_TEXT_CHARSET_H_
#define OVX2BBS_TEXT_CHARSET_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_format.h"

// What the bytes at the start of UTF-8 text begin with.
enum class Utf8Found {
  kChar,     // a character, as RFC 3629 allows it
  kInvalid,  // a byte that begins none: an overlong form, a surrogate, a code
             // point above U+10FFFF, a lone continuation byte, a lead byte
             // without its continuation
  kCutOff,   // the bytes end inside a character that may still be whole
};

// Decodes the character at p (n > 0 bytes there): for kChar its code point
// and length; for kInvalid a length of 1, the byte to pass over.
Utf8Found DecodeUtf8(const unsigned char* p, size_t n, uint32_t* code_point,
                     size_t* length);

// The length of the sequence a UTF-8 lead byte begins (1 for ASCII), or 0
// for a byte that begins none.
size_t Utf8Length(unsigned char lead);

// What kept a conversion from being whole.
enum class Converted {
  kWhole,    // every character is in the other charset, itself or as its
             // substitute
  kNotUtf8,  // the UTF-8 text holds a byte of no valid character
  kLacking,  // a character has no place in the other charset, and no
             // substitute there (code page 866 lacks "☃")
};

// The characters a conversion could not put into the other charset as they
// are, each once, in the order they came.
struct Substitutions {
  std::vector<uint32_t> made;     // written as their substitutes
  std::vector<uint32_t> lacking;  // with none the charset holds
  bool empty() const { return made.empty() && lacking.empty(); }
  void clear() {
    made.clear();
    lacking.clear();
  }
};

// The text in charset to, appended to *out. UTF-8 text is decoded strictly
// even into UTF-8. A no-break space becomes a blank in a code page: its byte
// there, 0xFF, separates words (866) or ends a value (437, for Synchronet).
// A character the charset lacks is written as its substitute, the first of
// the table's (charset.cc) that the charset holds: a dash as "-", a
// typographic quote as "'" (a '"' would end the word in a list and the value
// in a Tornado block), "…" as "...", a letter with marks as the plain letter,
// and so on; *noted, when given, is told of each. The same character always
// gets the same substitute, so that a name read again is the name written.
// Where the result is not kWhole, *out holds "?" for each character or byte
// without a place, for showing, never for writing; kNotUtf8 wins over
// kLacking.
Converted ConvertText(std::string_view text, Charset from, Charset to,
                      std::string* out, Substitutions* noted = nullptr);
// Of two conversions, the one that kept more from being whole.
Converted Worse(Converted a, Converted b);

// A character as a person is told of it: "U+2014 EM DASH", or only
// "U+2603" when its name is not known here.
std::string CharacterNamed(uint32_t code_point);

// The substitute a character gets in charset to, in that charset: empty for
// one that is left out; false when there is none.
bool SubstituteOf(uint32_t code_point, Charset to, std::string* substitute);

// The text as a person is shown it on a terminal or in a log, in charset:
// every control byte as a backslash and three octal digits, as `ls -b` shows
// it (ESC as \033, 0x1A as \032, DEL as \177), but tab, line feed and
// carriage return as \t, \n and \r; in UTF-8 also each byte of a C1 control
// character (U+0080 to U+009F) and each byte of no valid character.
// Everything else, backslashes too, as it is.
std::string Escaped(std::string_view text, Charset charset);

// The charset's name, as --charset spells it.
const char* CharsetName(Charset charset);
// The charset as a sentence names it: "code page 866", "UTF-8".
const char* CharsetTitle(Charset charset);

#endif  // OVX2BBS_TEXT_CHARSET_H_
