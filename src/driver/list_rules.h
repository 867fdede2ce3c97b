// What the command line changes in the reading of the list: the maps that
// turn the list's paths into the BBS's (--map FROM=TO), and the tags that
// keep or leave out an area (--only, --skip).
#ifndef OVX2BBS_DRIVER_LIST_RULES_H_
#define OVX2BBS_DRIVER_LIST_RULES_H_

#include <string>
#include <string_view>
#include <vector>

#include "text/charset.h"

// The start of a path as the list's processor sees it, and as the BBS does.
struct PathMap {
  std::string from;       // without its trailing separators
  std::string to;         // the same
  bool dos_from = false;  // compared without regard to case
  bool dos_to = false;    // the rest of the path gets "\" separators
  // FROM is a root ("/", "C:\"): it begins only the paths below it, not
  // what its cut form would name ("C:" is the drive's current folder).
  bool root_from = false;
};

// Reads "FROM=TO" into *map; returns what is wrong with it, or empty.
std::string ParsePathMap(std::string_view arg, PathMap* map);

struct ListRules {
  std::vector<PathMap> maps;
  // The charset of the maps' paths, as of the paths they are given.
  Charset charset = Charset::kUtf8;
  // The charset the patterns were typed in, which a tag is matched in.
  Charset typed = Charset::kUtf8;
  // Shell patterns (*, ?, [...]) on the tag, as given (MatchesPattern
  // folds them); an area is kept when it matches one of only (or only is
  // empty) and none of skip.
  std::vector<std::string> only;
  std::vector<std::string> skip;

  bool Keeps(std::string_view tag) const;
  // Rewrites *path by the longest map whose FROM begins it, on a boundary of
  // its parts; a path no map matches stays as it is.
  void Map(std::string* path) const;
  // The maps, typed in charset from, in charset to for the paths of a file
  // in it; returns the map that is not whole there, *converted saying why
  // (kNotUtf8 wins), or empty. The patterns stay as typed, in from.
  std::string ConvertMaps(Charset from, Charset to, Converted* converted);
};

// A shell pattern on text: "*" any run of bytes, "?" one byte, "[...]" one of
// a set ("[!...]" or "[^...]" none of it, "a-z" a range), "\" the next byte
// as it is; letters of ASCII without regard to case.
bool MatchesPattern(std::string_view pattern, std::string_view text);

#endif  // OVX2BBS_DRIVER_LIST_RULES_H_
