// A file of no name in the temporary folder, gone when it is closed or the
// program ends: room for what would not fit in memory. The platform layer's
// handle stays inside.
#ifndef OVX2BBS_TEXT_SCRATCH_FILE_H_
#define OVX2BBS_TEXT_SCRATCH_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/platform.h"

class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Appends the bytes, making the file first when there is none yet; false
  // when it cannot be made or the bytes cannot be written whole.
  bool Append(std::string_view bytes);
  // Reads up to want bytes from offset into buf, *got of them; false with the
  // host's words in *reason when the read fails.
  bool ReadAt(int64_t offset, char* buf, size_t want, size_t* got,
              std::string* reason);

 private:
  PlatformHandle handle_ = kNoHandle;
};

#endif  // OVX2BBS_TEXT_SCRATCH_FILE_H_
