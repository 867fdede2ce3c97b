// The index of a Tornado or Maximus file on any bytes: the key scanner's must
// be the word reader's (tests/reference/word_index.cc), read through windows of
// a byte to 64 KiB, for a run and for a check, named by name lines or by tags.
//
// Input: one byte whose low bits pick the layout (bit 0: Maximus), a check
// (bit 1), names by tag (bit 2), a short name cut (bit 3) and UTF-8 names (bit
// 4); the file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "memfile.h"
#include "reference/word_index.h"
#include "targets/maximus.h"
#include "targets/tornado.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t how_byte = data[0];
  MemFile file = MakeMemFile(data + 1, size - 1);
  const TargetLayout& layout =
      (how_byte & 1) != 0 ? kMaximusLayout : kTornadoLayout;
  IndexReading how;
  how.checked = (how_byte & 2) != 0;
  how.by_tag = (how_byte & 4) != 0 && &layout == &kMaximusLayout;
  how.name_max = (how_byte & 8) != 0 ? 5 : layout.name_max;
  how.charset = (how_byte & 16) != 0 ? Charset::kUtf8 : Charset::kCp866;
  const bool bom =
      size >= 4 && data[1] == 0xEF && data[2] == 0xBB && data[3] == 0xBF;
  for (size_t window : {1, 2, 3, 5, 8, 13, 64, 4096}) {
    // A byte-order mark must fit in the first window.
    if (bom && window < 3) continue;
    if (!CompareIndexes(file.name, layout, window, how).empty()) std::abort();
  }
  if (!CompareIndexes(file.name, layout, kWindowBytes, how).empty())
    std::abort();
  close(file.fd);
  return 0;
}
