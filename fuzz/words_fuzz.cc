// The word reader on any bytes: words are 1 to 255 bytes of word characters,
// folded as the letters say, and the reader always ends.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "memfile.h"
#include "text/words.h"

namespace {

// Folding spelled out a second time, by letter rather than by table, so that a
// wrong table entry shows.
std::string FoldedCp866(std::string s) {
  for (char& c : s) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') b -= 'a' - 'A';
    if (b >= 0xA0 && b <= 0xAF) b -= 0xA0 - 0x80;  // a..p
    if (b >= 0xE0 && b <= 0xEF) b -= 0xE0 - 0x90;  // r..ya
    c = static_cast<char>(b);
  }
  return s;
}

// In UTF-8 by code point: U+0430..U+044F to U+0410..U+042F, U+0451 to U+0401.
std::string FoldedUtf8(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    unsigned char next =
        i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    if ((b & 0xE0) == 0xC0 && (next & 0xC0) == 0x80) {
      unsigned cp = (b & 0x1Fu) << 6 | (next & 0x3Fu);
      if (cp >= 0x430 && cp <= 0x44F) cp -= 0x20;
      if (cp == 0x451) cp = 0x401;
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
      ++i;
      continue;
    }
    out += static_cast<char>(b >= 'a' && b <= 'z' ? b - ('a' - 'A') : b);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemFile file = MakeMemFile(data, size);
  {
    InputFile f;
    if (!f.Open(file.name, "source file").ok()) std::abort();
    WordReader reader(f);
    size_t words = 0;
    for (std::string w(reader.Next()); !w.empty(); w = reader.Next()) {
      if (w.size() > kShortMax) std::abort();
      for (char c : w) {
        if (!WordChars[static_cast<unsigned char>(c)]) std::abort();
      }
      std::string folded = FoldedCp866(w);
      if (UpperCase(w, Charset::kCp866) != folded) std::abort();
      if (UpperCase(w, Charset::kUtf8) != FoldedUtf8(w)) std::abort();
      if (!FoldsTo(w, folded)) std::abort();
      if (FoldsTo(w, "AREA") != (folded == "AREA")) std::abort();
      if (++words > size) std::abort();  // a reader that never ends
    }
    if (!reader.Next().empty() || !reader.AtEnd()) std::abort();
    if (!reader.status().ok()) std::abort();
  }
  close(file.fd);
  return 0;
}
