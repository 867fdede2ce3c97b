// The areas list read by its scanner against the list as the word reader
// read it (tests/reference/word_list_reader.h), on any bytes: the same areas,
// warnings and lines, through a window of 1 byte to 64 KiB.
//
// Input: one byte of settings (its low four bits pick the window's size,
// the next two the file-area file's charset, then --strict and the rules of
// --map and --skip), then the list.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/areas_list.h"
#include "driver/list_rules.h"
#include "memfile.h"
#include "reference/list_transcript.h"
#include "reference/word_list_reader.h"

namespace {

constexpr size_t kWindows[16] = {1,  2,   3,   4,   5,    7,    8,    13,
                                 16, 255, 256, 257, 1024, 4096, 8192, 65536};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t settings = data[0];
  MemFile file = MakeMemFile(data + 1, size - 1);
  ListRules rules;
  PathMap map;
  if (!ParsePathMap("c:\\f=/srv/f", &map).empty()) std::abort();
  rules.maps.push_back(map);
  rules.skip.push_back("t*");
  ListReading how;
  how.window = kWindows[settings & 15];
  // A byte-order mark is told only by a window that holds it whole.
  if (how.window < 3 && size >= 4 && data[1] == 0xEF && data[2] == 0xBB &&
      data[3] == 0xBF) {
    how.window = 3;
  }
  how.file_charset = static_cast<Charset>((settings >> 4 & 3) % 3);
  how.strict = (settings & 64) != 0;
  how.rules = (settings & 128) != 0 ? &rules : nullptr;
  if (ListTranscript<AreaListReader>(file.name, how) !=
      ListTranscript<WordListReader>(file.name, how)) {
    std::abort();
  }
  close(file.fd);
  return 0;
}
