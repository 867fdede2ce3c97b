#include "driver/areas_list.h"

#include <algorithm>

#include "text/area.h"
#include "text/charset.h"

namespace {

// How a warning ends when --strict passes its area over.
constexpr char kStrictPassedOver[] = "; the area is passed over (--strict)";
constexpr char kBothPassedOver[] = "; both areas are passed over (--strict)";

// A directory has a separator or a drive in it.
bool LooksLikeDirectory(std::string_view path) {
  return path.find_first_of("\\/:") != std::string_view::npos;
}

}  // namespace

// The text in the file's charset, at most 255 bytes of it, without a blank
// that a cut left at its end (read back, the name would lack it, and never
// match): a name that shrinks when converted ends where the list's cut left
// it.
Converted AreaListReader::ForFile(std::string_view text, std::string* out,
                                  Substitutions* noted) {
  const Charset from = scanner_.charset();
  Converted converted = Converted::kWhole;
  // A code page into itself is a copy; UTF-8 is still checked.
  if (from == file_charset_ && from != Charset::kUtf8) {
    out->assign(text);
  } else {
    out->clear();
    converted = ConvertText(text, from, file_charset_, out, noted);
  }
  if (out->size() > kShortMax) {
    std::string capped;
    AppendCapped(capped, *out, file_charset_);
    out->swap(capped);
  }
  if (!out->empty() && out->back() == ' ') out->pop_back();
  return converted;
}

// A word of the list as a warning names it: in the file's charset, folded.
std::string AreaListReader::Named(std::string_view word) {
  std::string converted;
  ForFile(word, &converted);
  return UpperCase(converted, file_charset_);
}

// A tag or a path is one word: a blank would split it, and a character
// left out could leave none. Such a substitute counts as none.
Converted AreaListReader::NoBlankSubstitutes() {
  Converted converted = Converted::kWhole;
  std::string substitute;
  for (size_t i = 0; i < noted_.made.size();) {
    SubstituteOf(noted_.made[i], file_charset_, &substitute);
    if (!substitute.empty() && substitute.find(' ') == std::string::npos) {
      ++i;
      continue;
    }
    noted_.lacking.push_back(noted_.made[i]);
    noted_.made.erase(noted_.made.begin() + static_cast<std::ptrdiff_t>(i));
    converted = Converted::kLacking;
  }
  return converted;
}

// A name's words are joined by single blanks: so are those a substitute's
// blank or a character left out made, or the name would not read back as
// written. The warning names each substitute.
void AreaListReader::JoinSubstitutedName(ListArea* area) {
  std::string& name = area->entry.name;
  size_t kept = 0;
  for (char c : name) {
    if (c == ' ' && (kept == 0 || name[kept - 1] == ' ')) continue;
    name[kept++] = c;
  }
  name.resize(kept);
  if (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) name = area->tag;
  area->substituted = "area " + area->tag + " gets substitutes for what " +
                      CharsetTitle(file_charset_) +
                      ", the charset of the file-area file, lacks: ";
  std::string substitute;
  for (size_t i = 0; i < noted_.made.size(); ++i) {
    uint32_t cp = noted_.made[i];
    SubstituteOf(cp, file_charset_, &substitute);
    if (i > 0) area->substituted += ", ";
    area->substituted += CharacterNamed(cp);
    area->substituted += substitute.empty()  ? " left out"
                         : substitute == " " ? " as a blank"
                                             : " as " + substitute;
  }
}

// Keywords are tested on the words as read, folded in the comparison; only the
// tag and the path are kept folded. A forgotten tag or path: the keyword in
// its place is read again as what it is, so the next area stays whole.
AreaListReader::Found AreaListReader::Next(ListArea* area,
                                           std::vector<ListWarning>* warnings) {
  const size_t before = warnings->size();
  tag_read_ = false;
  cut_last_ = false;
  Found found = ReadArea(area, warnings);
  // An area left out is read to its end, so that the next one stays whole,
  // and says nothing: its warnings go with it. But the one saying it began
  // inside the description of the area before tells of that area's name
  // cut short (or, strict, why it was passed over): it stays while that
  // area is kept.
  if (rules_ != nullptr && tag_read_) {
    bool kept = KeptByRules();
    if (!kept) {
      warnings->resize(before + (cut_last_ && last_kept_ ? 1 : 0));
      if (found == Found::kArea) found = Found::kPassedOver;
    }
    last_kept_ = kept;
  }
  return found;
}

// The tag as the patterns were typed: a code page 866 list's Cyrillic tag
// matches a pattern typed in UTF-8.
bool AreaListReader::KeptByRules() {
  // No pattern: every area is kept, its tag in no need of a look.
  if (rules_->only.empty() && rules_->skip.empty()) return true;
  const Charset charset = scanner_.charset();
  if (charset == rules_->typed ||
      std::all_of(tag_.begin(), tag_.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
      })) {
    return rules_->Keeps(tag_);
  }
  std::string typed;
  ConvertText(tag_, charset, rules_->typed, &typed);
  return rules_->Keeps(typed);
}

AreaListReader::Found AreaListReader::ReadArea(
    ListArea* area, std::vector<ListWarning>* warnings) {
  if (!at_area_ && !scanner_.PassTo(kAreaKeyword)) return Found::kEnd;
  at_area_ = false;
  const int64_t line = scanner_.line();
  // Strict, an area is not added when its reading was doubtful: a block
  // appended stays in the file for good.
  bool doubtful = false;
  if (began_in_description_) {
    TellBeganInDescription(line, warnings);
    doubtful = strict_;
  }
  Found found = Found::kEnd;
  if (!ReadTagAndPath(line, warnings, &found)) return found;
  Converted converted = ReadEntry(area, line, warnings, &doubtful);
  converted = Worse(converted, ReadName(area, &doubtful));
  // An area read up to a failure is no area.
  if (!status().ok()) return Found::kEnd;
  found = Finish(area, line, converted, warnings);
  return found == Found::kArea && doubtful ? Found::kPassedOver : found;
}

// The AREA in hand stands inside the description of the area before: that
// area's name was cut short by it.
void AreaListReader::TellBeganInDescription(
    int64_t line, std::vector<ListWarning>* warnings) {
  warnings->push_back({line, "\"" + std::string(scanner_.word()) +
                                 "\" in the description of area " + last_tag_ +
                                 " began a new area: a description cannot "
                                 "hold the word \"area\"" +
                                 (strict_ ? kBothPassedOver : "")});
  began_in_description_ = false;
  cut_last_ = true;
}

// The tag into tag_, and the path left in the scanner's hand. False when the
// area ends before them, *found telling how.
bool AreaListReader::ReadTagAndPath(int64_t line,
                                    std::vector<ListWarning>* warnings,
                                    Found* found) {
  *found = Found::kEnd;
  if (!scanner_.Next()) {
    if (status().ok()) {
      warnings->push_back({line, "the list ends right after AREA"});
    }
    return false;
  }
  tag_.assign(scanner_.word());
  if (scanner_.keyword() != kNoKeyword) {
    warnings->push_back(
        {line, "AREA is followed by " + tag_ +
                   " instead of a tag and a path; the area is passed over"});
    *found = PassOverAtKeyword();
    return false;
  }
  tag_read_ = true;
  if (!scanner_.Next()) {
    if (status().ok()) {
      warnings->push_back({line, "the list ends before the path of area " +
                                     Named(tag_) +
                                     "; the area is passed over"});
    }
    return false;
  }
  if (scanner_.keyword() != kNoKeyword) {
    warnings->push_back({line, "area " + Named(tag_) + " has no path (" +
                                   std::string(scanner_.word()) +
                                   " follows its tag); the area is passed "
                                   "over"});
    *found = PassOverAtKeyword();
    return false;
  }
  return true;
}

// A keyword read in place of a tag or a path is read again as what it is,
// so that the next area stays whole.
AreaListReader::Found AreaListReader::PassOverAtKeyword() {
  at_area_ = scanner_.keyword() == kAreaKeyword;
  return Found::kPassedOver;
}

// The tag and the path (the word in the scanner's hand) as the block holds
// them: in the file's charset, folded and cut as the file's charset has it.
Converted AreaListReader::ReadEntry(ListArea* area, int64_t line,
                                    std::vector<ListWarning>* warnings,
                                    bool* doubtful) {
  const std::string_view listed = scanner_.word();
  AreaEntry& entry = area->entry;
  area->substituted.clear();
  noted_.clear();
  Converted converted = ForFile(tag_, &entry.tag, &noted_);
  FoldInto(area->tag, entry.tag, file_charset_);
  std::string& path = converted_;
  converted = Worse(converted, ForFile(listed, &path, &noted_));
  converted = Worse(converted, NoBlankSubstitutes());
  if (rules_ != nullptr) rules_->Map(&path);
  // A Unix path names its directory in its own letter case.
  if (IsUnixPath(path)) {
    entry.path = path;
  } else {
    FoldInto(entry.path, path, file_charset_);
  }
  if (!LooksLikeDirectory(listed)) {
    warnings->push_back({line, "the path " + path + " of area " + area->tag +
                                   " does not look like a directory (no \\, "
                                   "/ or :)" +
                                   (strict_ ? kStrictPassedOver : "")});
    *doubtful = *doubtful || strict_;
  }
  return converted;
}

// The name: the description after "DESC", up to "AREA", "LINKS" or the end
// of the list, or the tag without one. "DESC" with nothing after it keeps
// the tag: an empty name would stand for every later area without a
// description. The word that ended it is left in the scanner's hand.
Converted AreaListReader::ReadName(ListArea* area, bool* doubtful) {
  if (scanner_.PassTo(kAreaKeyword | kDescKeyword | kLinksKeyword) &&
      scanner_.keyword() == kDescKeyword) {
    scanner_.Join(kAreaKeyword | kLinksKeyword, scanner_.charset(),
                  &description_);
    began_in_description_ =
        scanner_.keyword() == kAreaKeyword && !scanner_.began_line();
    // Its name is cut short: the warning comes with the area that cut it.
    *doubtful = *doubtful || (strict_ && began_in_description_);
    if (!description_.empty()) {
      return ForFile(description_, &area->entry.name, &noted_);
    }
  }
  area->entry.name = area->tag;
  return Converted::kWhole;
}

// The area read whole: kept, unless what its values became in the file's
// charset would be another name or path.
AreaListReader::Found AreaListReader::Finish(
    ListArea* area, int64_t line, Converted converted,
    std::vector<ListWarning>* warnings) {
  last_tag_ = area->tag;
  area->line = line;
  // An "AREA" that ended this definition begins the next one.
  at_area_ = scanner_.keyword() == kAreaKeyword;
  // Half converted, the name or path would be another one; bytes of no
  // character would leave the file no longer UTF-8, or put into it what the
  // BBS reads as more than a name (an overlong line feed).
  if (converted == Converted::kNotUtf8) {
    warnings->push_back({line, "area " + last_tag_ +
                                   " is passed over: its name or path holds "
                                   "bytes that are no UTF-8 character, the "
                                   "charset of the list"});
    return Found::kPassedOver;
  }
  if (converted == Converted::kLacking) {
    std::string lacking;
    for (uint32_t cp : noted_.lacking) {
      if (!lacking.empty()) lacking += ", ";
      lacking += CharacterNamed(cp);
    }
    warnings->push_back(
        {line, "area " + last_tag_ +
                   " is passed over: its name or path holds " + lacking +
                   ", which " + CharsetTitle(file_charset_) +
                   " lacks, the charset of the file-area file"});
    return Found::kPassedOver;
  }
  if (!noted_.made.empty()) JoinSubstitutedName(area);
  return Found::kArea;
}
