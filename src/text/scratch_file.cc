/*
 * Keeps bytes in a scratch file whose handle the first Append opens; writes go to its end and
 * reads name their offset, so the two may alternate.
 */
#include "text/scratch_file.h"

ScratchFile::~ScratchFile() {
  int ignored = 0;
  if (handle_ != kNoHandle) PlatformClose(handle_, &ignored);
}

bool ScratchFile::Append(std::string_view bytes) {
  int err = 0;
  if (handle_ == kNoHandle) handle_ = PlatformOpenScratch(&err);
  return handle_ != kNoHandle &&
         PlatformWriteAll(handle_, bytes.data(), bytes.size(), &err);
}

bool ScratchFile::ReadAt(int64_t offset, char* buf, size_t want, size_t* got,
                         std::string* reason) {
  int err = 0;
  long read = PlatformReadAt(handle_, offset, buf, want, &err);
  // Zero is no failure: at or past the end, *got is 0.
  if (read < 0) {
    *reason = PlatformReason(err);
    return false;
  }
  *got = static_cast<size_t>(read);
  return true;
}
