// What the text layer keeps of an open file. Private to src/text: the word
// reader works on the read window directly, everything else goes through
// textfile.h.
#ifndef OVX2BBS_TEXT_FILE_STATE_H_
#define OVX2BBS_TEXT_FILE_STATE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/platform.h"
#include "text/textfile.h"

struct TextFile {
  std::string name;  // used whole, as given on the command line
  // Names the file in error lines: "source file", "target file", "console".
  std::string role;
  PlatformHandle handle = kNoHandle;
  HandleKind kind = HandleKind::kDevice;
  bool readable = false;
  bool writable = false;
  // Why the host would not let this file be written, reported at the first
  // write; 0 when it would.
  int write_refused = 0;
  bool discard = false;  // a dry run: what is written goes nowhere

  // Reading: a window of the file, in[in_pos..in_len) not yet consumed; in_base
  // is the file offset of in[0].
  std::vector<unsigned char> in;
  size_t in_pos = 0;
  size_t in_len = 0;
  int64_t in_base = 0;
  bool in_drained = false;
  bool start_seen = false;  // the first window was looked at for its charset
  Charset charset = Charset::kCp866;

  // What the word reader has seen so far.
  bool line_fresh = true;        // only separators since the last line end
  bool word_began_line = false;  // the last word read was the first of its line
  LineEnd first_line_end = LineEnd::kUnknown;
  int64_t line = 1;       // the line the reader stands on
  bool after_cr = false;  // the last byte passed over was a CR
  int64_t word_line = 0;  // the line of the last word read

  // Writing: pending output and where each pending block ends in it. Output
  // is passed on once it reaches flush_at bytes (0: at once); blocks only when
  // FlushBlocks says so.
  std::string out;
  std::vector<size_t> block_ends;
  size_t flush_at = SIZE_MAX;
  bool line_open = false;  // the last byte written was not an LF

  // Appending to a disk file: whether the tail was looked at, the length the
  // file is to have before the first append (its data, less a 0x1A among its
  // last 128 bytes and what follows it), and its length as this run left it.
  bool tail_known = false;
  int64_t appended_from = 0;
  int64_t length = 0;
  int last_byte = -1;  // of the file's data or of what was appended
  bool appended = false;

  // The disk file's place, for the undo record beside it, and what the record
  // holds: the tail the first append cuts off (its bytes, to put back).
  PlatformPlace place;
  std::string cut_tail;
  bool tail_cut = false;      // the cut was made and nothing appended yet
  bool record_made = false;   // an undo record of this run is beside the file
  bool partial_left = false;  // the file may end in part of a block

  bool terminal = false;
  bool utf8_terminal = false;  // the console only
};

namespace text_state {
// The run's failed state (textfile.h); here so that the word reader's hot
// path can test it without a call.
extern bool io_failed;
}  // namespace text_state

bool FillWindowSlow(TextFile* f);

// Refills the read window once it is used up; false at the end of the file
// and from the first failure on.
inline bool FillWindow(TextFile* f) {
  if (f->in_pos < f->in_len) return !text_state::io_failed;
  return FillWindowSlow(f);
}

#endif  // OVX2BBS_TEXT_FILE_STATE_H_
