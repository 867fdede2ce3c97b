#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "targets/layout.h"
#include "targets/maximus.h"
#include "targets/synchronet.h"
#include "targets/tornado.h"

namespace {

const TargetLayout* const kLayouts[] = {
    &kTornadoLayout,
    &kMaximusLayout,
    &kSynchronetLayout,
};

// A layout's block key, as the lines that open its blocks are told by it.
struct BlockKey {
  LineStarts first;  // the key's first byte, a letter in either case
  std::string folded;
  bool (*opens)(std::string_view word);
};

const std::vector<BlockKey>& BlockKeys() {
  static const std::vector<BlockKey> keys = [] {
    std::vector<BlockKey> made;
    for (const TargetLayout* layout : kLayouts) {
      std::string folded = UpperCase(layout->block_key);
      made.push_back(
          {MakeLineStarts(folded.substr(0, 1)), folded, layout->opens_block});
    }
    return made;
  }();
  return keys;
}

// Most first words begin otherwise than any block key: they are told apart
// by that byte alone.
bool OpensBlock(const BlockKey& key, std::string_view word) {
  if (word.empty() || !key.first[static_cast<unsigned char>(word[0])]) {
    return false;
  }
  return key.opens != nullptr ? key.opens(word) : FoldsTo(word, key.folded);
}

// Counts the block lines of every layout as a file is read, a line's first
// word at a time. A layout's own test is asked once for a run of lines of the
// same first word: a file's blocks open with one word again and again.
class BlockLineCounter {
 public:
  BlockLineCounter() : asked_(std::size(kLayouts)) {
    for (const BlockKey& key : BlockKeys()) {
      for (size_t c = 0; c < any_.size(); ++c)
        any_[c] = any_[c] || key.first[c];
    }
  }
  void Count(std::string_view word, AreaIndex& index) {
    if (!any_[FirstByte(word)]) return;
    const std::vector<BlockKey>& keys = BlockKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
      const BlockKey& key = keys[i];
      if (key.opens == nullptr || !key.first[FirstByte(word)]) {
        index.block_lines[i] += OpensBlock(key, word);
        continue;
      }
      Asked& asked = asked_[i];
      if (!asked.known || word != asked.word) {
        asked.word.assign(word);
        asked.opens = key.opens(word);
        asked.known = true;
      }
      index.block_lines[i] += asked.opens;
    }
  }

 private:
  static unsigned char FirstByte(std::string_view word) {
    return word.empty() ? 0 : static_cast<unsigned char>(word[0]);
  }
  struct Asked {
    std::string word;
    bool opens = false;
    bool known = false;
  };
  std::vector<Asked> asked_;
  LineStarts any_{};  // the first bytes of every block key
};

}  // namespace

std::span<const TargetLayout* const> Layouts() { return kLayouts; }

void ReadIndexName(KeyScanner& scanner, AreaIndex& index) {
  ++index.name_lines;
  std::string& name = index.name_read;
  scanner.RestOfLine(&name);
  if (index.named_by_tag) return;
  CutName(name, index.name_max, index.charset);
  AddNameLater(index.names, name);
  if (index.present != nullptr) NotePresentName(index, name);
}

namespace {

PresentAreas::Area& OpenArea(PresentAreas& present) {
  if (!present.block_open) {
    present.areas.emplace_back();
    present.block_open = true;
  }
  return present.areas.back();
}

}  // namespace

uint64_t PresentAreas::Keep(std::string_view text) {
  if (chunks.empty() || chunks.back().size() + text.size() > kChunk) {
    chunks.emplace_back();
    chunks.back().reserve(kChunk);
  }
  std::string& chunk = chunks.back();
  uint64_t at = (chunks.size() - 1) * kChunk + chunk.size();
  chunk.append(text);
  return at;
}

void BeginPresentBlock(AreaIndex& index) {
  index.present->block_open = false;
  OpenArea(*index.present);
}

// A second name in one block (Tornado's old "Area" line beside "Name") is
// an area of its own to the index, and so here.
void NotePresentName(AreaIndex& index, std::string_view name) {
  PresentAreas& present = *index.present;
  if (present.block_open && present.areas.back().has_name) {
    present.block_open = false;
  }
  PresentAreas::Area& area = OpenArea(present);
  area.key = HashName(index.names, name);
  area.has_name = true;
  area.name_at = present.Keep(name);
  area.name_size = static_cast<uint32_t>(name.size());
}

void NotePresentPath(AreaIndex& index, std::string_view path, PathLines lines) {
  PresentAreas& present = *index.present;
  PresentAreas::Area& area = OpenArea(present);
  if (area.has_path && lines == PathLines::kFirstCounts) return;
  area.has_path = true;
  area.path_at = present.Keep(path);
  area.path_size = static_cast<uint32_t>(path.size());
}

void ReadIndexPath(KeyScanner& scanner, AreaIndex& index, PathLines lines) {
  std::string& path = index.name_read;
  scanner.RestOfLine(&path);
  NotePresentPath(index, path, lines);
}

// Only a key that opens its line counts: the layout's read_line is handed the
// first word of every line that one of its keys, or a block key of any
// layout, may begin.
void CountBlockLine(std::string_view word, AreaIndex& index) {
  const std::vector<BlockKey>& keys = BlockKeys();
  index.block_lines.resize(keys.size(), 0);
  for (size_t i = 0; i < keys.size(); ++i) {
    index.block_lines[i] += OpensBlock(keys[i], word);
  }
}

namespace {

// The first bytes of the lines the index reads: of the layout's keys, of its
// path keys for a check, and of every layout's block key.
LineStarts KeyLineStarts(const TargetLayout& layout, bool checked) {
  LineStarts starts = layout.key_starts;
  for (size_t c = 0; c < starts.size(); ++c) {
    starts[c] = starts[c] || (checked && layout.path_starts[c]);
    for (const BlockKey& key : BlockKeys())
      starts[c] = starts[c] || key.first[c];
  }
  return starts;
}

}  // namespace

Status ReadIndexLines(InputFile& file, const TargetLayout& layout,
                      AreaIndex& index) {
  index.block_lines.assign(std::size(kLayouts), 0);
  if (layout.read_index != nullptr) {
    Status s = layout.read_index(file, index);
    if (s.ok() && layout.finish_index != nullptr) layout.finish_index(index);
    return s;
  }
  const bool checked = index.present != nullptr && layout.read_path != nullptr;
  const LineStarts starts = KeyLineStarts(layout, checked);
  const std::string& own_block_key = BlockKeys()[LayoutNumber(layout)].folded;
  BlockLineCounter blocks;
  KeyScanner scanner(file);
  for (std::string_view word = scanner.NextLine(starts); !word.empty();
       word = scanner.NextLine(starts)) {
    blocks.Count(word, index);
    if (checked && FoldsTo(word, own_block_key)) BeginPresentBlock(index);
    if (checked && layout.read_path(scanner, word, index)) continue;
    layout.read_line(scanner, word, index);
  }
  if (layout.finish_index != nullptr) layout.finish_index(index);
  index.line_end = scanner.FirstLineEnd();
  return scanner.status();
}

const TargetLayout* LayoutOfSwitch(std::string_view arg) {
  // "/T" as DOS programs take switches, the way "/?" asks for help.
  if (arg.size() != 2 || (arg[0] != '-' && arg[0] != '/')) return nullptr;
  for (const TargetLayout* layout : kLayouts) {
    if (std::strchr(layout->switches, arg[1]) != nullptr && arg[1] != '\0') {
      return layout;
    }
  }
  return nullptr;
}

size_t LayoutNumber(const TargetLayout& layout) {
  for (size_t i = 0; i < std::size(kLayouts); ++i) {
    if (kLayouts[i] == &layout) return i;
  }
  return 0;
}
