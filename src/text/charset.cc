#include "text/charset.h"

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
const uint16_t* UpperHalf(Charset charset) {
  return charset == Charset::kCp437 ? kCp437 : kCp866;
}

// The byte of a code point in a one-byte charset, or 0 when it has none. A
// no-break space becomes a blank: its byte, 0xFF, separates words in code
// page 866 and ends a value for Synchronet's reader.
unsigned char SingleByte(uint32_t cp, Charset charset) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  if (cp == 0xA0) return ' ';
  const uint16_t* half = UpperHalf(charset);
  for (int i = 0; i < 128; ++i) {
    if (half[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  return 0;
}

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

size_t Utf8Length(unsigned char lead) {
  return lead < 0x80                    ? 1
         : lead >= 0xC2 && lead <= 0xDF ? 2
         : lead >= 0xE0 && lead <= 0xEF ? 3
         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                        : 0;
}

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
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  uint32_t v = lead & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    if (k == n) return Utf8Found::kCutOff;
    const unsigned char b = p[k];
    bool fits = k == 1 ? b >= low && b <= high : (b & 0xC0) == 0x80;
    if (!fits) return Utf8Found::kInvalid;
    v = v << 6 | (b & 0x3F);
  }
  *code_point = v;
  *length = len;
  return Utf8Found::kChar;
}

Converted ConvertText(std::string_view text, Charset from, Charset to,
                      std::string* out) {
  Converted result = Converted::kWhole;
  if (from != Charset::kUtf8) {
    if (to == from) {
      out->append(text.data(), text.size());
      return Converted::kWhole;
    }
    const uint16_t* half = UpperHalf(from);
    for (unsigned char c : text) {
      if (c < 0x80) {
        *out += static_cast<char>(c);
      } else if (to == Charset::kUtf8) {
        AppendUtf8(half[c - 0x80], out);
      } else if (unsigned char b = SingleByte(half[c - 0x80], to)) {
        *out += static_cast<char>(b);
      } else {
        *out += '?';
        result = Converted::kLacking;
      }
    }
    return result;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      *out += static_cast<char>(p[i++]);
      continue;
    }
    uint32_t cp = 0;
    size_t len = 1;
    // A character cut off by the end of the text is no character.
    if (DecodeUtf8(p + i, n - i, &cp, &len) != Utf8Found::kChar) {
      *out += '?';
      result = Converted::kNotUtf8;
      ++i;
      continue;
    }
    if (to == Charset::kUtf8) {
      out->append(text.substr(i, len));
    } else if (unsigned char b = SingleByte(cp, to)) {
      *out += static_cast<char>(b);
    } else {
      *out += '?';
      if (result == Converted::kWhole) result = Converted::kLacking;
    }
    i += len;
  }
  return result;
}

std::string Escaped(std::string_view text, Charset charset) {
  std::string shown;
  shown.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    size_t len = 1;
    bool plain = c >= 0x20 && c != 0x7F;
    if (plain && c >= 0x80 && charset == Charset::kUtf8) {
      uint32_t cp = 0;
      plain =
          DecodeUtf8(p + i, n - i, &cp, &len) == Utf8Found::kChar && cp >= 0xA0;
    }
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

const char* CharsetName(Charset charset) {
  return charset == Charset::kUtf8    ? "utf-8"
         : charset == Charset::kCp437 ? "cp437"
                                      : "cp866";
}
