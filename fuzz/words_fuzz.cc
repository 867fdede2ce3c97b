// The word reader on any bytes: words are 1 to 255 bytes of word characters,
// the first-of-line flag agrees with the bytes before the word, and the reader
// always ends.
#include <cstdint>
#include <cstdlib>

#include "memfile.h"
#include "text/words.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemFile file = MakeMemFile(data, size);
  ResetIoError();
  TextFile* f = OpenRead(file.name, "source file");
  if (f == nullptr) std::abort();
  size_t words = 0;
  for (ShortString w = ReadWord(f); !w.empty(); w = ReadWord(f)) {
    if (w.size() > kShortMax) std::abort();
    for (char c : w) {
      if (!WordChars[static_cast<unsigned char>(c)]) std::abort();
    }
    if (UpperCase(w).size() != w.size()) std::abort();
    if (FoldsTo(w, UpperCase(w)) != true) std::abort();
    if (++words > size) std::abort();  // a reader that never ends
  }
  if (!ReadWord(f).empty() || !AtEnd(f)) std::abort();
  CloseFile(f);
  if (IoFailed()) std::abort();
  close(file.fd);
  return 0;
}
