#include "driver/list_scanner.h"

#include <algorithm>
#include <cstddef>

#include "text/byte_classes.h"
#include "text/byte_runs.h"

namespace {

// The first byte from p on that is no word byte, or end. Most words are
// short: a byte at a time finds their end soonest, eight bytes to each look
// at where the window ends.
inline const unsigned char* WordEnd(const unsigned char* p,
                                    const unsigned char* end) {
  for (; end - p >= 8; p += 8) {
    for (int i = 0; i < 8; ++i) {
      if (!IsWordByte(p[i])) return p + i;
    }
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
  word_line_ = line_state_.line;
  word_began_line_ = line_state_.fresh;
  line_state_.fresh = false;
  line_state_.after_cr = false;
}

bool ListScanner::Hand(std::string_view word) {
  word_ = word.size() < kShortMax ? word : CutWord(word, file_.charset());
  return true;
}

bool ListScanner::End() {
  word_ = {};
  return false;
}

// Passes over the blanks and line ends from p on, counting the lines in at:
// where a word, a ";" or a 0x1A begins, or end.
inline const unsigned char* ListScanner::PassGap(const unsigned char* p,
                                                 const unsigned char* end,
                                                 LineState& at) {
  for (; p < end; ++p) {
    const unsigned char c = *p;
    const uint8_t classes = kByteClasses[c];
    if ((classes & kBlankByte) != 0) {
      at.after_cr = false;
    } else if (c == kCr && end - p >= 2 && p[1] == kLf) {
      // A CR LF, as most lists end their lines: one line, both bytes.
      ++at.line;
      at.after_cr = false;
      at.fresh = true;
      ++p;
    } else if ((classes & kLineEndByte) != 0) {
      // The LF of a CR LF ends no line of its own.
      at.line += c == kCr || !at.after_cr;
      at.after_cr = c == kCr;
      at.fresh = true;
    } else {
      break;
    }
  }
  return p;
}

// Most words stand in the window with the gap before them and the byte
// after them, and are shorter than the cut: each is handed to take where it
// stands, until take(word) says it is the one to stop at, left in hand
// (true). Else false, the gap before the next word passed over, where the
// rest of Next is needed (ReadOn). The byte that ends a word is left for the
// gap after it. The line state is kept in a local for the run: a store to a
// member could, for all the compiler knows, change the window's bytes.
template <typename Take>
bool ListScanner::TakeInWindow(Take take) {
  if (in_remark_) return false;
  const unsigned char* const base = file_.window();
  const unsigned char* const end = base + file_.len();
  const unsigned char* p = base + file_.pos();
  LineState at = line_state_;
  bool taken = false;
  for (;;) {
    // Most often a single blank stands before the word.
    if (end - p >= 2 && *p == ' ' && IsWordByte(p[1])) {
      ++p;
      at.after_cr = false;
    } else {
      p = PassGap(p, end, at);
      if (p == end || !IsWordByte(*p)) break;
    }
    const unsigned char* stop = WordEnd(p + 1, end);
    if (stop == end || stop - p >= static_cast<ptrdiff_t>(kShortMax)) break;
    const std::string_view word(reinterpret_cast<const char*>(p),
                                static_cast<size_t>(stop - p));
    const bool began_line = at.fresh;
    at.fresh = false;
    at.after_cr = false;
    p = stop;
    if (take(word)) {
      word_ = word;
      word_line_ = at.line;
      word_began_line_ = began_line;
      taken = true;
      break;
    }
  }
  line_state_ = at;
  file_.set_pos(static_cast<size_t>(p - base));
  return taken;
}

bool ListScanner::Next() {
  return TakeInWindow([](std::string_view) { return true; }) || ReadOn();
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
    p = PassGap(p, end, line_state_);
    file_.set_pos(static_cast<size_t>(p - base));
    if (p == end) {
      if (!file_.Fill()) return End();
    } else if (*p == kRemarkOpener) {
      line_state_.after_cr = false;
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
  auto wanted = [keywords](std::string_view word) {
    return (KeywordOf(word) & keywords) != 0;
  };
  for (;;) {
    if (TakeInWindow(wanted)) return true;
    if (!ReadOn()) return false;
    if (wanted(word_)) return true;
  }
}

// Words one blank apart in the window, as most descriptions are written,
// are appended as one run: when a word is not of it, or before the window
// moves on.
void ListScanner::Join(unsigned keywords, Charset charset,
                       std::string* joined) {
  joined->clear();
  const char* run = nullptr;
  size_t run_size = 0;
  // Takes a word into the run or the joined words: true at a keyword.
  auto join = [&](std::string_view word, bool in_window) {
    if ((KeywordOf(word) & keywords) != 0) return true;
    const size_t size = joined->size() + run_size;
    // Most descriptions are far within the cap.
    if (size + 1 + word.size() > kShortMax) {
      joined->append(run, run_size);
      run_size = 0;
      if (size > 0) AppendCapped(*joined, " ", charset);
      AppendCapped(*joined, word, charset);
    } else if (in_window && run_size > 0 && word.data() == run + run_size + 1 &&
               run[run_size] == ' ') {
      run_size += 1 + word.size();
    } else {
      joined->append(run, run_size);
      run_size = 0;
      if (size > 0) joined->push_back(' ');
      if (in_window) {
        run = word.data();
        run_size = word.size();
      } else {
        joined->append(word);
      }
    }
    return false;
  };
  for (;;) {
    if (TakeInWindow([&](std::string_view word) { return join(word, true); })) {
      break;
    }
    joined->append(run, run_size);
    run_size = 0;
    if (!ReadOn() || join(word_, false)) break;
  }
  joined->append(run, run_size);
}
