/*
 * Builds the index of a Tornado or Maximus file word by word and compares it with the one
 * ReadIndexLines builds from the same file. CompareIndexes gives both indexes the same settings,
 * runs both readers and passes the results to IndexDifference, whose text is empty when they
 * agree. The line readers share one word in hand: true means it has already moved on to the next
 * word to examine, false that the loop must still skip to the next line of interest. Names go into
 * a plain vector as well as the set, so that they can be looked up in the other index.
 */
#include "reference/word_index.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "targets/maximus.h"
#include "targets/tornado.h"
#include "text/words.h"

namespace {

// Holds references only, so it must not outlive the reader, index and vector that ReadIndexByWords
// sets it up with.
struct Reading {
  WordReader& reader;
  AreaIndex& index;
  std::vector<std::string>& names;
};

void AddReadName(Reading& r, const std::string& name) {
  AddNameLater(r.index.names, name);
  r.names.push_back(name);
  if (r.index.present != nullptr) NotePresentName(r.index, name);
}

// The line is counted and read to its end even when blocks are named by their tags; only then is
// the name dropped. Cutting comes before adding, so with name_max 3 both "Games" and "Gamma" go in
// as "Gam".
void ReadName(Reading& r, std::string_view* word) {
  ++r.index.name_lines;
  std::string name;
  r.reader.RestOfLine(&name, word);
  if (r.index.named_by_tag) return;
  CutName(name, r.index.name_max, r.index.charset);
  AddReadName(r, name);
}

bool ReadPath(Reading& r, std::string_view* word, const char* key,
              PathLines lines) {
  if (!FoldsTo(*word, key)) return false;
  std::string path;
  r.reader.RestOfLine(&path, word);
  NotePresentPath(r.index, path, lines);
  return true;
}

bool ReadTornadoLine(Reading& r, std::string_view* word) {
  if (!FoldsTo(*word, "NAME") && !FoldsTo(*word, "AREA")) return false;
  ReadName(r, word);
  return true;
}

bool ReadMaximusLine(Reading& r, std::string_view* word) {
  AreaIndex& index = r.index;
  // A remark may touch the key: "End%note" is compared as "End". Without a "%", find gives npos
  // and substr keeps the whole word.
  if (FoldsTo(word->substr(0, word->find('%')), "END")) {
    index.open_block_line = 0;
    return false;
  }
  if (FoldsTo(*word, "DESC") || FoldsTo(*word, "DESCRIPTION")) {
    ReadName(r, word);
    ++Numbers(index).areas;
    return true;
  }
  if (!FoldsTo(*word, "FILEAREA")) return false;
  if (index.open_block_line == 0) index.open_block_line = r.reader.Line();
  *word = r.reader.Next();
  // No tag follows on this line. The word in hand is the end of the file or opens another line, so
  // true makes the loop examine it instead of skipping it.
  if (word->empty() || r.reader.BeganLine()) return true;
  if (index.named_by_tag) {
    std::string key;
    kMaximusLayout.block_name(*word, &key);
    AddReadName(r, key);
  }
  // A result of 0 is not recorded as a number in use.
  if (int64_t n = NumberWritten(*word)) Numbers(index).used.push_back(n);
  return false;
}

bool ReadLine(Reading& r, bool tornado, std::string_view* word) {
  return tornado ? ReadTornadoLine(r, word) : ReadMaximusLine(r, word);
}

bool ReadLinePath(Reading& r, bool tornado, std::string_view* word) {
  return tornado ? ReadPath(r, word, "DLPATH", PathLines::kFirstCounts)
                 : ReadPath(r, word, "DOWNLOAD", PathLines::kLastCounts);
}

bool OpensBlock(const TargetLayout& layout, std::string_view word) {
  return layout.opens_block != nullptr
             ? layout.opens_block(word)
             : FoldsTo(word, UpperCase(layout.block_key));
}

}  // namespace

Status ReadIndexByWords(InputFile& file, const TargetLayout& layout,
                        AreaIndex& index, std::vector<std::string>* names) {
  // The layout is told by its address, so a copy of kTornadoLayout would be read as Maximus.
  const bool tornado = &layout == &kTornadoLayout;
  const std::span<const TargetLayout* const> layouts = Layouts();
  LineStarts starts = layout.key_starts;
  const bool checked = index.present != nullptr;
  for (size_t c = 0; c < starts.size(); ++c) {
    starts[c] = starts[c] || (checked && layout.path_starts[c]);
  }
  // Block lines of every layout are counted, not just those of the one being read, so the first
  // character of each block key must also stop NextOpeningLine.
  for (const TargetLayout* other : layouts) {
    LineStarts block = MakeLineStarts(std::string_view(other->block_key, 1));
    for (size_t c = 0; c < starts.size(); ++c)
      starts[c] = starts[c] || block[c];
  }
  index.block_lines.assign(layouts.size(), 0);
  WordReader reader(file);
  Reading r{reader, index, *names};
  std::string_view word = reader.Next();
  while (!word.empty()) {
    if (reader.BeganLine()) {
      for (size_t i = 0; i < layouts.size(); ++i) {
        index.block_lines[i] += OpensBlock(*layouts[i], word);
      }
      // The block is begun before its path or name is noted, so that both go to the new area and
      // not to the one before.
      if (checked && OpensBlock(layout, word)) BeginPresentBlock(index);
      if (checked && ReadLinePath(r, tornado, &word)) continue;
      if (ReadLine(r, tornado, &word)) continue;
    }
    word = reader.NextOpeningLine(starts);
  }
  // Numbers were gathered in file order; sorted, they can be compared as whole vectors. Repeated
  // numbers stay.
  if (!tornado) {
    std::vector<int64_t>& used = Numbers(index).used;
    std::sort(used.begin(), used.end());
  }
  index.line_end = reader.FirstLineEnd();
  return reader.status();
}

namespace {

// Tells the first difference only. Equal sizes are checked first, which keeps the index valid in
// both lists.
std::string PresentDifference(const PresentAreas& a, const PresentAreas& b) {
  if (a.areas.size() != b.areas.size()) return "areas present; ";
  if (a.block_open != b.block_open) return "a block open; ";
  for (size_t i = 0; i < a.areas.size(); ++i) {
    const PresentAreas::Area& x = a.areas[i];
    const PresentAreas::Area& y = b.areas[i];
    if (x.has_name != y.has_name || x.has_path != y.has_path ||
        (x.has_name && a.Name(x) != b.Name(y)) ||
        (x.has_path && a.Path(x) != b.Path(y))) {
      return "area present " + std::to_string(i) + ": \"" +
             std::string(a.Name(x)) + "\" " + std::string(a.Path(x)) +
             " against \"" + std::string(b.Name(y)) + "\" " +
             std::string(b.Path(y)) + "; ";
    }
  }
  return "";
}

}  // namespace

std::string IndexDifference(AreaIndex& index, AreaIndex& reference,
                            const std::vector<std::string>& names) {
  std::ostringstream diff;
  auto compare = [&](const char* what, int64_t got, int64_t want) {
    if (got != want) diff << what << " " << got << " against " << want << "; ";
  };
  compare("name lines", index.name_lines, reference.name_lines);
  compare("open block line", index.open_block_line, reference.open_block_line);
  compare("line end", static_cast<int>(index.line_end),
          static_cast<int>(reference.line_end));
  compare("layouts", static_cast<int64_t>(index.block_lines.size()),
          static_cast<int64_t>(reference.block_lines.size()));
  for (size_t i = 0;
       i < std::min(index.block_lines.size(), reference.block_lines.size());
       ++i) {
    compare("block lines", index.block_lines[i], reference.block_lines[i]);
  }
  // The same set: as many names, and each of the reference's among them.
  LookUpHash(index.names, NameHash());
  // The vector has a name once for each time it was read, while the count to compare is of
  // different names: "A", "B", "A" makes 2.
  const std::set<std::string> distinct(names.begin(), names.end());
  compare("names", static_cast<int64_t>(index.names.names),
          static_cast<int64_t>(distinct.size()));
  for (const std::string& name : distinct) {
    if (LookUpHash(index.names, HashName(index.names, name)) == NameWas::kNew)
      diff << "name \"" << name << "\" missing; ";
  }
  if (index.layout_state.has_value() != reference.layout_state.has_value()) {
    diff << "layout state; ";
  } else if (index.layout_state.has_value()) {
    MaximusNumbers& got = Numbers(index);
    MaximusNumbers& want = Numbers(reference);
    compare("Maximus areas", got.areas, want.areas);
    if (got.used != want.used) diff << "numbers in use; ";
  }
  if (index.present != nullptr && reference.present != nullptr) {
    diff << PresentDifference(*index.present, *reference.present);
  }
  return diff.str();
}

namespace {

// Must run before the reading, which cuts, names and hashes by these settings. The index keeps a
// pointer to present, so present has to live as long as the index is used.
void Prepare(const IndexReading& how, AreaIndex& index, PresentAreas& present) {
  index.name_max = how.name_max;
  index.named_by_tag = how.by_tag;
  index.charset = how.charset;
  if (how.checked) index.present = &present;
  // Both sets hash under one key, so that their names can be looked up in
  // either.
  index.names.key0 = 0x0123456789ABCDEFu;
  index.names.key1 = 0xFEDCBA9876543210u;
  index.names.keyed = true;
}

}  // namespace

std::string CompareIndexes(const std::string& file, const TargetLayout& layout,
                           size_t window, const IndexReading& how) {
  // Two separate files, so that each reader starts at the beginning and moves its own window.
  InputFile scanned_file(window);
  InputFile reference_file(window);
  if (!scanned_file.Open(file, "target file").ok() ||
      !reference_file.Open(file, "target file").ok()) {
    return "cannot open " + file;
  }
  AreaIndex scanned;
  AreaIndex reference;
  PresentAreas scanned_present;
  PresentAreas reference_present;
  Prepare(how, scanned, scanned_present);
  Prepare(how, reference, reference_present);
  std::vector<std::string> names;
  Status got = ReadIndexLines(scanned_file, layout, scanned);
  Status want = ReadIndexByWords(reference_file, layout, reference, &names);
  std::string diff = IndexDifference(scanned, reference, names);
  // Only success against failure is compared, not the messages. The indexes are compared even when
  // a reading failed, as far as each got.
  if (got.ok() != want.ok()) diff += "status; ";
  return diff;
}
