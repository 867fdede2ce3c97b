#include "driver/list_rules.h"

#include <algorithm>
#include <utility>

#include "text/area.h"
#include "text/words.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Cyrillic letters too: a DOS BBS's system folds them as its code page's.
bool SameLetters(std::string_view a, std::string_view b, Charset charset) {
  return a.size() == b.size() && UpperCase(a, charset) == UpperCase(b, charset);
}

// "C:\FILES\" and "C:\FILES" begin the same paths; a root ("/", "C:\")
// keeps nothing, and every path below it begins with a separator.
std::string WithoutTrailingSeparators(std::string_view path) {
  while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
  return std::string(path);
}

// The length of the part of path that map's FROM begins, or npos when it
// does not begin it on a boundary of its parts: "/var/spool/files" begins
// "/var/spool/files/x" and "/var/spool/files", not "/var/spool/filesX".
size_t MatchedLength(const PathMap& map, std::string_view path,
                     Charset charset) {
  const std::string& from = map.from;
  if (path.size() < from.size()) return std::string_view::npos;
  std::string_view start = path.substr(0, from.size());
  if (map.dos_from ? !SameLetters(start, from, charset) : start != from) {
    return std::string_view::npos;
  }
  if (path.size() > from.size() ? !IsSeparator(path[from.size()])
                                : map.root_from) {
    return std::string_view::npos;
  }
  return from.size();
}

// One character of a set "[...]" at pattern[*at], past its "[": true when c
// is in it; *at ends past its "]". False with *at npos for a "[" that no "]"
// closes, which then stands for itself.
bool InSet(std::string_view pattern, size_t* at, char c) {
  size_t i = *at;
  bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  bool found = false;
  bool first = true;
  for (; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
    char low = pattern[i];
    if (low == '\\' && i + 1 < pattern.size()) low = pattern[++i];
    char high = low;
    ++i;
    if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
      high = pattern[i + 1];
      if (high == '\\' && i + 2 < pattern.size()) high = pattern[++i + 1];
      i += 2;
    }
    char folded = AsciiUpper(c);
    if ((AsciiUpper(low) <= folded && folded <= AsciiUpper(high)) ||
        (low <= c && c <= high)) {
      found = true;
    }
  }
  if (i >= pattern.size()) {
    *at = std::string_view::npos;
    return false;
  }
  *at = i + 1;
  return found != negated;
}

}  // namespace

std::string ParsePathMap(std::string_view arg, PathMap* map) {
  size_t equals = arg.find('=');
  if (equals == std::string_view::npos) {
    return "--map takes FROM=TO, not " + std::string(arg);
  }
  std::string_view from = arg.substr(0, equals);
  std::string_view to = arg.substr(equals + 1);
  if (from.empty()) {
    return "--map needs a path before =: " + std::string(arg);
  }
  if (to.empty()) {
    return "--map needs a path after =: " + std::string(arg);
  }
  map->dos_from = IsDosStyle(from);
  map->dos_to = IsDosStyle(to);
  map->from = WithoutTrailingSeparators(from);
  map->root_from = map->from.size() < from.size() &&
                   (map->from.empty() || map->from.back() == ':');
  map->to = WithoutTrailingSeparators(to);
  return "";
}

bool ListRules::Keeps(std::string_view tag) const {
  for (const std::string& pattern : skip) {
    if (MatchesPattern(pattern, tag)) return false;
  }
  if (only.empty()) return true;
  return std::any_of(only.begin(), only.end(), [&](const std::string& p) {
    return MatchesPattern(p, tag);
  });
}

void ListRules::Map(std::string* path) const {
  const PathMap* best = nullptr;
  size_t best_length = 0;
  for (const PathMap& map : maps) {
    size_t length = MatchedLength(map, *path, charset);
    if (length == std::string_view::npos) continue;
    if (best == nullptr || length > best_length) {
      best = &map;
      best_length = length;
    }
  }
  if (best == nullptr) return;
  std::string mapped = best->to;
  const char separator = best->dos_to ? '\\' : '/';
  std::string_view rest = std::string_view(*path).substr(best_length);
  for (char c : rest) mapped.push_back(IsSeparator(c) ? separator : c);
  // A root maps to a root: "/" and "C:\" are kept, not made empty or a
  // drive's current folder.
  if (rest.empty() && (mapped.empty() || mapped.back() == ':')) {
    mapped.push_back(separator);
  }
  *path = std::move(mapped);
}

std::string ListRules::ConvertMaps(Charset from, Charset to,
                                   Converted* converted) {
  charset = to;
  typed = from;
  *converted = Converted::kWhole;
  if (from == to) return "";
  for (PathMap& map : maps) {
    std::string converted_from;
    std::string converted_to;
    *converted = Worse(ConvertText(map.from, from, to, &converted_from),
                       ConvertText(map.to, from, to, &converted_to));
    if (*converted != Converted::kWhole) return map.from + "=" + map.to;
    map.from = std::move(converted_from);
    map.to = std::move(converted_to);
  }
  return "";
}

bool MatchesPattern(std::string_view pattern, std::string_view text) {
  // The last "*" met, and where in text its run would end next: a failure
  // after it takes that run one byte further, so no path is walked twice.
  size_t p = 0;
  size_t t = 0;
  size_t star = std::string_view::npos;
  size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      char c = pattern[p];
      if (c == '*') {
        star = ++p;
        star_text = t;
        continue;
      }
      if (c == '?') {
        ++p;
        ++t;
        continue;
      }
      if (c == '[') {
        size_t at = p + 1;
        bool in = InSet(pattern, &at, text[t]);
        if (at != std::string_view::npos) {
          if (in) {
            p = at;
            ++t;
            continue;
          }
        } else if (text[t] == '[') {
          ++p;
          ++t;
          continue;
        }
      } else {
        if (c == '\\' && p + 1 < pattern.size()) c = pattern[++p];
        if (AsciiUpper(c) == AsciiUpper(text[t])) {
          ++p;
          ++t;
          continue;
        }
      }
    }
    if (star == std::string_view::npos) return false;
    p = star;
    t = ++star_text;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}
