#include "driver/list_scanner.h"

#include <algorithm>
#include <cstddef>

#include "text/byte_classes.h"
#include "text/byte_runs.h"

namespace {

// The first byte from p on that is no word byte, or end. Most words are
// short: a byte at a time finds their end soonest, four bytes to each look
// at where the window ends.
inline const unsigned char* WordEnd(const unsigned char* p,
                                    const unsigned char* end) {
  for (; end - p >= 4; p += 4) {
    if (!IsWordByte(p[0])) return p;
    if (!IsWordByte(p[1])) return p + 1;
    if (!IsWordByte(p[2])) return p + 2;
    if (!IsWordByte(p[3])) return p + 3;
  }
  while (p < end && IsWordByte(*p)) ++p;
  return p;
}

// The first CR, LF or 0x1A from p on, or end: where a remark ends.
inline const unsigned char* LineStop(const unsigned char* p,
                                     const unsigned char* end) {
  return FindMarked(
      p, end, [](uint64_t w) { return MarkLineStops(w); },
      [](unsigned char c) { return IsLineStop(c); });
}

}  // namespace

void ListScanner::BeginWord() {
  word_line_ = line_;
  word_began_line_ = line_fresh_;
  line_fresh_ = false;
  after_cr_ = false;
}

bool ListScanner::Hand(std::string_view word) {
  word_ = word.size() < kShortMax ? word : CappedWord(word, file_.charset());
  return true;
}

bool ListScanner::End() {
  word_ = {};
  return false;
}

// Passes over the blanks and line ends from p on: where a word, a ";" or a
// 0x1A begins, or end.
inline const unsigned char* ListScanner::PassGap(const unsigned char* p,
                                                 const unsigned char* end) {
  // Kept in locals: a store to a member could, for all the compiler knows,
  // change the window's bytes.
  int64_t line = line_;
  bool after_cr = after_cr_;
  bool fresh = line_fresh_;
  for (; p < end; ++p) {
    const unsigned char c = *p;
    const uint8_t classes = kByteClasses[c];
    if ((classes & kBlankByte) != 0) {
      after_cr = false;
    } else if ((classes & kLineEndByte) != 0) {
      // The LF of a CR LF ends no line of its own.
      line += c == kCr || !after_cr;
      after_cr = c == kCr;
      fresh = true;
    } else {
      break;
    }
  }
  line_ = line;
  after_cr_ = after_cr;
  line_fresh_ = fresh;
  return p;
}

bool ListScanner::Next() { return NextInWindow() || ReadOn(); }

// Most words stand in the window with the gap before them and the byte
// after them, and are shorter than the cut: handed out where they stand,
// the window left as it is. False, the gap before the word passed over,
// where the rest of Next is needed (ReadOn). The byte that ends a word is
// left for the gap after it.
bool ListScanner::NextInWindow() {
  const unsigned char* const base = file_.window();
  const unsigned char* const end = base + file_.len();
  const unsigned char* p = base + file_.pos();
  if (!in_remark_) {
    // Most often a single blank stands before the word.
    if (end - p >= 2 && *p == ' ' && IsWordByte(p[1])) {
      ++p;
      after_cr_ = false;
    } else {
      p = PassGap(p, end);
    }
    if (p < end && IsWordByte(*p)) {
      const unsigned char* stop = WordEnd(p + 1, end);
      if (stop < end && stop - p < static_cast<ptrdiff_t>(kShortMax)) {
        BeginWord();
        file_.set_pos(static_cast<size_t>(stop - base));
        word_ = std::string_view(reinterpret_cast<const char*>(p),
                                 static_cast<size_t>(stop - p));
        return true;
      }
    }
    file_.set_pos(static_cast<size_t>(p - base));
  }
  return false;
}

// The rest of Next: a remark, a gap or a word that the window's end cuts,
// and a word of 255 bytes or more. A remark runs up to its line's end, which
// is then passed over as any other.
bool ListScanner::ReadOn() {
  for (;;) {
    const unsigned char* const base = file_.window();
    const unsigned char* const end = base + file_.len();
    const unsigned char* p = base + file_.pos();
    if (in_remark_) {
      p = LineStop(p, end);
      in_remark_ = p == end;
    }
    p = PassGap(p, end);
    file_.set_pos(static_cast<size_t>(p - base));
    if (p == end) {
      if (!file_.Fill()) return End();
    } else if (*p == kRemarkOpener) {
      after_cr_ = false;
      in_remark_ = true;
      file_.set_pos(file_.pos() + 1);
    } else if (*p == kEndOfFileMark) {
      return End();
    } else {
      BeginWord();
      return CopyWord();
    }
  }
}

// The word begun at the window's position, which may run over the window's
// end: its first 255 bytes are copied on through the windows up to its end.
bool ListScanner::CopyWord() {
  copied_.clear();
  while (file_.Fill()) {
    const unsigned char* base = file_.window();
    const unsigned char* p = base + file_.pos();
    const unsigned char* end = base + file_.len();
    const unsigned char* stop = WordEnd(p, end);
    copied_.append(
        reinterpret_cast<const char*>(p),
        std::min(static_cast<size_t>(stop - p), kShortMax - copied_.size()));
    file_.set_pos(static_cast<size_t>(stop - base));
    if (stop < end) return Hand(copied_);
  }
  if (!status().ok()) return End();
  return Hand(copied_);
}

bool ListScanner::PassTo(unsigned keywords) {
  while (Next()) {
    if ((keyword() & keywords) != 0) return true;
  }
  return false;
}

// Words one blank apart in the window, as most descriptions are written,
// are appended as one run: when a word is not of it, or before the window
// moves on.
void ListScanner::Join(unsigned keywords, Charset charset,
                       std::string* joined) {
  joined->clear();
  const char* run = nullptr;
  size_t run_size = 0;
  for (;;) {
    const bool in_window = NextInWindow();
    if (!in_window) {
      joined->append(run, run_size);
      run_size = 0;
      if (!ReadOn()) break;
    }
    if ((keyword() & keywords) != 0) break;
    const size_t size = joined->size() + run_size;
    // Most descriptions are far within the cap.
    if (size + 1 + word_.size() > kShortMax) {
      joined->append(run, run_size);
      run_size = 0;
      if (size > 0) AppendCapped(*joined, " ", charset);
      AppendCapped(*joined, word_, charset);
    } else if (in_window && run_size > 0 &&
               word_.data() == run + run_size + 1 && run[run_size] == ' ') {
      run_size += 1 + word_.size();
    } else {
      joined->append(run, run_size);
      if (size > 0) joined->push_back(' ');
      run = word_.data();
      run_size = word_.size();
      if (!in_window) {
        joined->append(word_);
        run_size = 0;
      }
    }
  }
  joined->append(run, run_size);
}
