#include <cstring>
#include <iterator>

#include "targets/layout.h"
#include "targets/maximus.h"
#include "targets/tornado.h"

namespace {

const TargetLayout* const kLayouts[] = {
    &kTornadoLayout,
    &kMaximusLayout,
};

}  // namespace

std::span<const TargetLayout* const> Layouts() { return kLayouts; }

void ReadIndexName(WordReader& reader, std::string_view* word,
                   AreaIndex& index) {
  std::string& name = index.name_read;
  reader.RestOfLine(&name, word);
  CutName(name, index.name_max, index.charset);
  AddNameLater(index.names, name);
  ++index.name_lines;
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
