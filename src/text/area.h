// An area as the list hands it to the file-area file: what the list reader
// makes and every layout writes, kept apart from both.
#ifndef OVX2BBS_TEXT_AREA_H_
#define OVX2BBS_TEXT_AREA_H_

#include <string>
#include <string_view>

struct AreaEntry {
  std::string name;
  std::string path;
  std::string tag;  // as written in the list
};

// True for a path written the Unix way: with "/" and no "\\".
inline bool IsUnixPath(std::string_view path) {
  return path.find('/') != std::string_view::npos &&
         path.find('\\') == std::string_view::npos;
}

// A path with a "\" or a drive letter is a DOS one, whatever its other
// separators.
inline bool IsDosStyle(std::string_view path) {
  if (path.find('\\') != std::string_view::npos) return true;
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'a' && path[0] <= 'z') ||
          (path[0] >= 'A' && path[0] <= 'Z'));
}

#endif  // OVX2BBS_TEXT_AREA_H_
