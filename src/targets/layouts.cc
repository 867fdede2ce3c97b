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

bool OpensBlock(const TargetLayout& layout, std::string_view word,
                const std::string& folded_key) {
  return layout.opens_block != nullptr ? layout.opens_block(word)
                                       : FoldsTo(word, folded_key);
}

}  // namespace

std::span<const TargetLayout* const> Layouts() { return kLayouts; }

void ReadIndexName(WordReader& reader, std::string_view* word,
                   AreaIndex& index) {
  ++index.name_lines;
  std::string& name = index.name_read;
  reader.RestOfLine(&name, word);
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

void ReadIndexPath(WordReader& reader, std::string_view* word, AreaIndex& index,
                   PathLines lines) {
  std::string& path = index.name_read;
  reader.RestOfLine(&path, word);
  NotePresentPath(index, path, lines);
}

// Only a key that opens its line counts: the layout's read_line is handed the
// first word of every line that one of its keys, or a block key of any
// layout, may begin.
void CountBlockLine(std::string_view word, AreaIndex& index) {
  static const std::vector<std::string> folded_keys = [] {
    std::vector<std::string> keys;
    for (const TargetLayout* layout : kLayouts)
      keys.push_back(UpperCase(layout->block_key));
    return keys;
  }();
  index.block_lines.resize(std::size(kLayouts), 0);
  for (size_t i = 0; i < std::size(kLayouts); ++i) {
    index.block_lines[i] += OpensBlock(*kLayouts[i], word, folded_keys[i]);
  }
}

Status ReadIndexLines(InputFile& file, const TargetLayout& layout,
                      AreaIndex& index) {
  if (layout.read_index != nullptr) {
    index.block_lines.assign(std::size(kLayouts), 0);
    Status s = layout.read_index(file, index);
    if (s.ok() && layout.finish_index != nullptr) layout.finish_index(index);
    return s;
  }
  LineStarts starts = layout.key_starts;
  const bool checked = index.present != nullptr && layout.read_path != nullptr;
  if (checked) {
    for (size_t c = 0; c < starts.size(); ++c)
      starts[c] = starts[c] || layout.path_starts[c];
  }
  const std::string own_block_key = UpperCase(layout.block_key);
  std::vector<std::string> block_keys;
  for (const TargetLayout* other : kLayouts) {
    LineStarts block = MakeLineStarts(std::string_view(other->block_key, 1));
    for (size_t c = 0; c < starts.size(); ++c)
      starts[c] = starts[c] || block[c];
    block_keys.push_back(UpperCase(other->block_key));
  }
  index.block_lines.assign(std::size(kLayouts), 0);
  WordReader reader(file);
  std::string_view word = reader.Next();
  while (!word.empty()) {
    if (reader.BeganLine()) {
      for (size_t i = 0; i < block_keys.size(); ++i) {
        index.block_lines[i] += OpensBlock(*kLayouts[i], word, block_keys[i]);
      }
      if (checked && FoldsTo(word, own_block_key)) BeginPresentBlock(index);
      if (checked && layout.read_path(reader, &word, index)) continue;
      if (layout.read_line(reader, &word, index)) continue;
    }
    word = reader.NextOpeningLine(starts);
  }
  if (layout.finish_index != nullptr) layout.finish_index(index);
  index.line_end = reader.FirstLineEnd();
  return reader.status();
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
