#include "text/key_scanner.h"

#include <algorithm>
#include <cstring>

#include "text/byte_classes.h"
#include "text/byte_runs.h"
#include "text/byte_search.h"

namespace {

std::string_view Bytes(const unsigned char* from, const unsigned char* to) {
  return std::string_view(reinterpret_cast<const char*>(from),
                          static_cast<size_t>(to - from));
}

}  // namespace

KeyScanner::KeyScanner(InputFile& file) : file_(file) {
  file_.SeparateNoBreakSpaces();
  charset_ = file_.charset();
  Refill();
}

// Moves on to the next window once this one is scanned: false at the end of
// the data (the reading left at its 0x1A) and after a failure.
bool KeyScanner::Refill() {
  while (!marked_) {
    if (at_ != nullptr)
      file_.set_pos(static_cast<size_t>(at_ - file_.window()));
    if (!file_.Fill()) return false;
    TakeWindow();
    if (at_ < end_) return true;
  }
  file_.set_pos(static_cast<size_t>(end_ - file_.window()));
  return false;
}

void KeyScanner::TakeWindow() {
  const unsigned char* base = file_.window();
  at_ = base + file_.pos();
  end_ = base + file_.len();
  const void* mark =
      std::memchr(at_, kEndOfFileMark, static_cast<size_t>(end_ - at_));
  marked_ = mark != nullptr;
  if (marked_) end_ = static_cast<const unsigned char*>(mark);
  if (first_line_end_ == LineEnd::kUnknown) {
    const unsigned char* stop = LineStop(at_);
    if (stop < end_) {
      first_line_end_ = *stop == kLf ? LineEnd::kLf : LineEnd::kCrLf;
    }
  }
  if (cr_ended_window_ && at_ < end_ && *at_ == kLf) ++at_;
  cr_ended_window_ = false;
}

// The first CR or LF from p on, or end_: both looked for in one look.
const unsigned char* KeyScanner::LineStop(const unsigned char* p) const {
  return FindFirstOf(p, end_, kCr, kLf, kLf);
}

// Passes over blanks, within the line: false at the end of the data.
bool KeyScanner::PassBlanks() {
  for (;;) {
    const unsigned char* p = at_;
    while (p < end_ && IsBlankByte(*p)) ++p;
    at_ = p;
    if (p < end_) return true;
    if (!Refill()) return false;
  }
}

// Passes over the rest of the line and its line end: false at the end of the
// data. A ";" on the way would pass to the same line end, so it needs no care.
bool KeyScanner::PassLine() {
  for (;;) {
    at_ = LineStop(at_);
    if (at_ < end_) {
      PassLineEnd();
      in_line_ = false;
      return true;
    }
    if (!Refill()) return false;
  }
}

// at_ stands at a CR or LF.
void KeyScanner::PassLineEnd() {
  const unsigned char c = *at_++;
  ++line_;
  if (c != kCr) return;
  if (at_ == end_) {
    cr_ended_window_ = true;
  } else if (*at_ == kLf) {
    ++at_;
  }
}

// at_ stands at a word's first byte: the word, as WordReader::Next hands it
// out, and at_ at the byte after it.
std::string_view KeyScanner::ReadWord() {
  const unsigned char* start = at_;
  at_ = FindWordEnd(at_, end_);
  if (at_ == end_ && !marked_) return ReadWordOnward(start);
  const std::string_view word = Bytes(start, at_);
  return word.size() < kShortMax ? word : CutWord(word, charset_);
}

// The word from start runs to the window's end: it is copied, and read on
// through the windows after.
std::string_view KeyScanner::ReadWordOnward(const unsigned char* start) {
  scratch_.assign(Bytes(start, at_).substr(0, kShortMax));
  while (Refill()) {
    start = at_;
    while (at_ < end_ && IsWordByte(*at_)) ++at_;
    scratch_.append(Bytes(start, at_).substr(0, kShortMax - scratch_.size()));
    if (at_ < end_ || marked_) break;
  }
  // After a failure, nothing of a word cut short by it.
  if (!file_.status().ok()) scratch_.clear();
  return CutWord(scratch_, charset_);
}

// Passes over the rest of the line at_ stands in, if it stands in one, and
// over the window's lines that no key may open after it, with the pointer,
// the count and the window's end kept where the compiler can hold them. It
// stops at the start of a line one may open, or where the window holds no
// whole line end (the callers' slower steps see to that): true at the first.
bool KeyScanner::PassLinesInWindow(const LineStarts& starts) {
  const unsigned char* p = at_;
  const unsigned char* const end = end_;
  int64_t lines = 0;
  bool in_line = in_line_;
  bool key_line = false;
  for (;;) {
    if (in_line) {
      const unsigned char* stop = LineStop(p);
      if (end - stop < 2) break;
      ++lines;
      p = stop + (stop[0] == kCr && stop[1] == kLf ? 2 : 1);
      in_line = false;
    }
    while (p < end && IsBlankByte(*p)) ++p;
    if (p == end) break;
    if (starts[*p] && IsWordByte(*p)) {
      key_line = true;
      break;
    }
    in_line = true;
  }
  at_ = p;
  line_ += lines;
  in_line_ = in_line;
  return key_line;
}

std::string_view KeyScanner::NextLine(const LineStarts& starts) {
  for (;;) {
    if (!PassLinesInWindow(starts)) {
      // The window's end stopped it: the steps that move to the next.
      if (in_line_ && !PassLine()) return {};
      in_line_ = true;
      if (!PassBlanks()) return {};
      const unsigned char c = *at_;
      if (HasClass(c, kLineEndByte)) {
        PassLineEnd();
        in_line_ = false;
        continue;
      }
      if (!starts[c] || !IsWordByte(c)) continue;
    }
    in_line_ = true;
    word_line_ = line_;
    return ReadWord();
  }
}

std::string_view KeyScanner::NextOnLine() {
  if (!PassBlanks() || !IsWordByte(*at_)) return {};
  return ReadWord();
}

namespace {

// The words of [p, stop), which hold no line end, joined by single blanks.
void JoinWords(const unsigned char* p, const unsigned char* stop,
               std::string* joined) {
  // Most often they are written so already, a name between quotes.
  p = FindWordByte(p, stop);
  const unsigned char* last = stop;
  while (last > p && !IsWordByte(last[-1])) --last;
  if (WordsOneBlankApart(p, last)) {
    joined->assign(Bytes(p, last));
    return;
  }
  for (bool first = true; p < last; first = false) {
    const unsigned char* word = p;
    while (p < last && IsWordByte(*p)) ++p;
    if (!first) joined->push_back(' ');
    joined->append(Bytes(word, p));
    while (p < last && !IsWordByte(*p)) ++p;
  }
}

}  // namespace

// The rest of the line joined where it lies, when the window holds it and it
// is shorter than the cap: joined, its words take no more bytes than it, so
// nothing needs cutting. False, with nothing read, when it is not so.
bool KeyScanner::JoinInWindow(std::string* joined) {
  // A remark ends the line's words as its end does.
  const unsigned char* stop = FindFirstOf(at_, end_, kCr, kLf, kRemarkOpener);
  if (stop == end_ && !marked_) return false;
  if (static_cast<size_t>(stop - at_) >= kShortMax) return false;
  JoinWords(at_, stop, joined);
  at_ = stop;
  return true;
}

void KeyScanner::RestOfLine(std::string* joined) {
  joined->clear();
  if (at_ < end_ && JoinInWindow(joined)) return;
  bool first = true;
  for (std::string_view word = NextOnLine(); !word.empty();
       word = NextOnLine()) {
    if (!first) AppendCapped(*joined, " ", charset_);
    AppendCapped(*joined, word, charset_);
    first = false;
  }
}
