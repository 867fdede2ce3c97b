#include "text/charset.h"

#include <cstdint>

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

// The code page 866 byte of a code point, or 0 when it has none.
unsigned char Cp866Byte(uint32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  for (int i = 0; i < 128; ++i) {
    if (kCp866[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  return 0;
}

// The next code point of UTF-8 text at *i, moving past it; false for a byte
// that begins no valid character (which is passed over alone).
bool NextCodePoint(std::string_view s, size_t* i, uint32_t* cp) {
  unsigned char c = static_cast<unsigned char>(s[*i]);
  size_t len = c < 0x80                 ? 1
               : c >= 0xC2 && c <= 0xDF ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
  if (len == 0 || *i + len > s.size()) {
    ++*i;
    return false;
  }
  uint32_t v = len == 1 ? c : c & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    unsigned char b = static_cast<unsigned char>(s[*i + k]);
    if ((b & 0xC0) != 0x80) {
      ++*i;
      return false;
    }
    v = (v << 6) | (b & 0x3F);
  }
  *i += len;
  *cp = v;
  return true;
}

}  // namespace

bool ConvertText(std::string_view text, Charset from, Charset to,
                 std::string* out) {
  if (from == to) {
    out->append(text.data(), text.size());
    return true;
  }
  bool whole = true;
  if (from == Charset::kCp866) {
    for (unsigned char c : text) {
      if (c < 0x80) {
        *out += static_cast<char>(c);
      } else {
        AppendUtf8(kCp866[c - 0x80], out);
      }
    }
    return whole;
  }
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    unsigned char b = NextCodePoint(text, &i, &cp) ? Cp866Byte(cp) : 0;
    if (b == 0) {
      *out += '?';
      whole = false;
    } else {
      *out += static_cast<char>(b);
    }
  }
  return whole;
}

const char* CharsetName(Charset charset) {
  return charset == Charset::kUtf8 ? "utf-8" : "cp866";
}
