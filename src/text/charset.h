// Text between the two charsets the program knows: DOS code page 866 and
// UTF-8. Bytes below 0x80 are the same in both.
#ifndef OVX2BBS_TEXT_CHARSET_H_
#define OVX2BBS_TEXT_CHARSET_H_

#include <string>
#include <string_view>

#include "text/input_file.h"

// The text in the other charset, appended to *out. False when a character has
// no place there (code page 866 lacks "€"), or the UTF-8 is not valid; *out
// then holds "?" for each such character, for showing, not for writing.
bool ConvertText(std::string_view text, Charset from, Charset to,
                 std::string* out);

// The charset's name, as --charset spells it.
const char* CharsetName(Charset charset);

#endif  // OVX2BBS_TEXT_CHARSET_H_
