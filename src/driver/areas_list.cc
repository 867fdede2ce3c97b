#include "driver/areas_list.h"

#include "targets/block.h"

namespace {

bool EndsDescription(std::string_view word) {
  return FoldsTo(word, "AREA") || FoldsTo(word, "LINKS");
}

bool IsKeyword(std::string_view word) {
  return FoldsTo(word, "AREA") || FoldsTo(word, "DESC") ||
         FoldsTo(word, "LINKS");
}

// A directory has a separator or a drive in it.
bool LooksLikeDirectory(std::string_view path) {
  return path.find_first_of("\\/:") != std::string_view::npos;
}

}  // namespace

// The description after "DESC", up to "AREA", "LINKS" or the end of the list,
// into description_; the word that ended it is left in word_. Empty when no
// word follows "DESC". A blank left at the 255-byte cut needs no care here:
// every layout keeps fewer bytes of a name, and its own cut drops a blank
// left there.
void AreaListReader::ReadDescription(Charset charset) {
  description_.clear();
  bool first = true;
  for (word_ = reader_.Next(); !word_.empty() && !EndsDescription(word_);
       word_ = reader_.Next()) {
    if (!first) AppendCapped(description_, " ", charset);
    AppendCapped(description_, word_, charset);
    first = false;
  }
}

// Keywords are tested on the words as read, folded in the comparison; only the
// tag and the path are kept folded. A forgotten tag or path: the keyword in
// its place is read again as what it is, so the next area stays whole.
AreaListReader::Found AreaListReader::Next(ListArea* area,
                                           std::vector<ListWarning>* warnings) {
  const Charset charset = reader_.charset();
  if (!at_area_) {
    do {
      word_ = reader_.Next();
    } while (!word_.empty() && !FoldsTo(word_, "AREA"));
    if (word_.empty()) return Found::kEnd;
  }
  at_area_ = false;
  const int64_t line = reader_.Line();
  if (began_in_description_) {
    warnings->push_back({line, "\"" + std::string(word_) +
                                   "\" in the description of area " +
                                   last_tag_ +
                                   " began a new area: a description cannot "
                                   "hold the word \"area\""});
    began_in_description_ = false;
  }
  reader_.NextInto(tag_);
  if (tag_.empty()) {
    if (status().ok()) {
      warnings->push_back({line, "the list ends right after AREA"});
    }
    return Found::kEnd;
  }
  if (IsKeyword(tag_)) {
    warnings->push_back(
        {line, "AREA is followed by " + tag_ +
                   " instead of a tag and a path; the area is passed over"});
    word_ = tag_;
    at_area_ = FoldsTo(word_, "AREA");
    return Found::kPassedOver;
  }
  reader_.NextInto(path_);
  if (path_.empty()) {
    if (status().ok()) {
      warnings->push_back({line, "the list ends before the path of area " +
                                     UpperCase(tag_, charset) +
                                     "; the area is passed over"});
    }
    return Found::kEnd;
  }
  if (IsKeyword(path_)) {
    warnings->push_back({line, "area " + UpperCase(tag_, charset) +
                                   " has no path (" + path_ +
                                   " follows its tag); the area is passed "
                                   "over"});
    word_ = path_;
    at_area_ = FoldsTo(word_, "AREA");
    return Found::kPassedOver;
  }
  AreaEntry& entry = area->entry;
  entry.tag = tag_;
  FoldInto(entry.name, tag_, charset);
  // A Unix path names its directory in its own letter case.
  if (IsUnixPath(path_)) {
    entry.path = path_;
  } else {
    FoldInto(entry.path, path_, charset);
  }
  if (!LooksLikeDirectory(path_)) {
    warnings->push_back({line, "the path " + path_ + " of area " + entry.name +
                                   " does not look like a directory (no \\, "
                                   "/ or :)"});
  }
  do {
    word_ = reader_.Next();
  } while (!word_.empty() && !EndsDescription(word_) &&
           !FoldsTo(word_, "DESC"));
  if (FoldsTo(word_, "DESC")) {
    ReadDescription(charset);
    began_in_description_ = FoldsTo(word_, "AREA") && !reader_.BeganLine();
    // "DESC" with nothing after it keeps the tag: an empty name would stand
    // for every later area without a description.
    if (!description_.empty()) entry.name.swap(description_);
  }
  // An area read up to a failure is no area.
  if (!status().ok()) return Found::kEnd;
  FoldInto(last_tag_, tag_, charset);
  area->tag = last_tag_;
  area->line = line;
  // An "AREA" that ended this definition begins the next one.
  at_area_ = FoldsTo(word_, "AREA");
  return Found::kArea;
}
