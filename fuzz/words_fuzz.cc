// The word reader on any bytes: words are 1 to 255 bytes of word characters,
// folded as the letters say, and the reader always ends; read a word at a
// time or as an index is read, through windows of a few bytes it reads as
// through one of 64 KiB.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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

// What a reader sees of the file: every word, or, as an index is read, the
// first word of each line a key may open and the whole rest of a line that
// one opens; each with its line and whether it began it.
std::vector<std::string> Seen(const std::string& name, size_t window,
                              bool as_index, size_t most) {
  InputFile f(window);
  if (!f.Open(name, "source file").ok()) std::abort();
  WordReader reader(f);
  const LineStarts starts = MakeLineStarts("N[");
  std::vector<std::string> seen;
  std::string rest;
  for (std::string_view w = reader.Next(); !w.empty();) {
    if (seen.size() > most) std::abort();  // a reader that never ends
    std::string at =
        std::to_string(reader.Line()) + (reader.BeganLine() ? "^" : " ");
    if (as_index && reader.BeganLine() && FoldsTo(w, "NAME")) {
      reader.RestOfLine(&rest, &w);
      seen.push_back(at + "=" + rest);
      continue;
    }
    seen.push_back(at + std::string(w));
    w = as_index ? reader.NextOpeningLine(starts) : reader.Next();
  }
  seen.push_back(std::to_string(static_cast<int>(reader.FirstLineEnd())));
  // The charset is told by the first window: a smaller one may tell another,
  // and a 255-byte cut then falls elsewhere.
  seen.push_back(f.charset() == Charset::kUtf8 ? "UTF-8" : "cp866");
  if (!reader.status().ok()) std::abort();
  return seen;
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
  for (bool as_index : {false, true}) {
    std::vector<std::string> whole =
        Seen(file.name, kWindowBytes, as_index, size + 1);
    // Three bytes at least: a byte-order mark must fit in the first window.
    for (size_t window : {3, 8, 13}) {
      std::vector<std::string> small =
          Seen(file.name, window, as_index, size + 1);
      if (small.back() == whole.back() && small != whole) std::abort();
    }
  }
  close(file.fd);
  return 0;
}
