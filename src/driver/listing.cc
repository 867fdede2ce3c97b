/*
 * Builds each line at the end of a memory buffer and moves the whole buffer to a scratch file once
 * it is large enough. Reading back takes the scratch file first and the buffer after it, which
 * keeps the order of adding.
 */
#include "driver/listing.h"

#include <algorithm>
#include <vector>

namespace {

constexpr size_t kHeldBytes = 1 << 20;
constexpr size_t kReadBytes = 64 * 1024;

}  // namespace

void AddedListing::Add(int64_t number, std::string_view code,
                       std::string_view name, std::string_view path) {
  held_ += "  ";
  if (number != 0) {
    std::string digits = std::to_string(number);
    // Right-aligns to five columns: 42 gets three blanks, 123456 none. Without the test the
    // unsigned difference would wrap.
    if (digits.size() < 5) held_.append(5 - digits.size(), ' ');
    held_ += digits;
    held_ += "  ";
  }
  if (!code.empty()) {
    held_ += code;
    held_ += "  ";
  }
  // Names and paths are words of the list: they hold no line end.
  held_ += '"';
  held_ += name;
  held_ += "\"  ";
  held_ += path;
  Added();
}

void AddedListing::AddTagged(std::string_view tag, std::string_view name,
                             std::string_view path) {
  held_ += "  ";
  held_ += tag;
  held_ += "  \"";
  held_ += name;
  held_ += "\"  ";
  held_ += path;
  Added();
}

void AddedListing::Added() {
  held_ += '\n';
  ++lines_;
  // Tested only after the line end is in, so the scratch file's counted part ends with a whole
  // line.
  if (held_.size() >= kHeldBytes && !memory_only_) MoveToScratch();
}

void AddedListing::MoveToScratch() {
  if (scratch_.Append(held_)) {
    written_ += static_cast<int64_t>(held_.size());
    held_.clear();
    return;
  }
  // A full temporary folder: what was written whole is kept (only that much is
  // read back), and the rest of the listing stays here.
  memory_only_ = true;
}

Status AddedListing::ForEachLine(
    const std::function<void(std::string_view)>& show) {
  // Carries a line cut by a chunk's end: after "ab\ncd", "ab" is shown and "cd" waits for the next
  // chunk.
  std::string pending;
  std::vector<char> chunk(kReadBytes);
  for (int64_t at = 0; at < written_;) {
    size_t want = static_cast<size_t>(
        std::min<int64_t>(written_ - at, static_cast<int64_t>(chunk.size())));
    size_t got = 0;
    std::string reason = "it is shorter";
    // A read of zero bytes counts as a failure too, or the loop would never advance.
    if (!scratch_.ReadAt(at, chunk.data(), want, &got, &reason) || got == 0) {
      return Status::Failure("cannot read back the listing of areas added",
                             "scratch file", reason);
    }
    at += static_cast<int64_t>(got);
    pending.append(chunk.data(), got);
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos;
         start = end + 1) {
      show(std::string_view(pending).substr(start, end - start));
    }
    pending.erase(0, start);
  }
  std::string_view rest = held_;
  for (size_t end; (end = rest.find('\n')) != std::string_view::npos;
       rest.remove_prefix(end + 1)) {
    show(rest.substr(0, end));
  }
  return Status();
}
