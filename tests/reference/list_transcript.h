// What a reader of the areas list made of a list, as lines to compare: each
// area it found (all of it that the file-area file gets), each warning on
// its line, each area passed over, the charset and how the reading ended.
#ifndef OVX2BBS_TESTS_REFERENCE_LIST_TRANSCRIPT_H_
#define OVX2BBS_TESTS_REFERENCE_LIST_TRANSCRIPT_H_

#include <string>
#include <vector>

#include "driver/areas_list.h"
#include "driver/list_rules.h"
#include "text/input_file.h"

// How a list is read: the window's size, the file-area file's charset, and
// what the command line sets.
struct ListReading {
  size_t window = kWindowBytes;
  Charset file_charset = Charset::kCp866;
  bool strict = false;
  const ListRules* rules = nullptr;
};

// Reads the list at path with Reader (AreaListReader, or the reference's
// WordListReader). Empty when the file cannot be opened.
template <typename Reader>
std::vector<std::string> ListTranscript(const std::string& path,
                                        const ListReading& how) {
  std::vector<std::string> seen;
  InputFile file(how.window);
  if (!file.Open(path, "source file").ok()) return seen;
  Reader reader(file, how.file_charset, how.strict, how.rules);
  ListArea area;
  std::vector<ListWarning> warnings;
  // Every call reads a word at least, and a list has fewer words than
  // bytes: a reader that goes on longer never ends.
  for (size_t calls = 0; calls < 1024 * 1024; ++calls) {
    auto found = reader.Next(&area, &warnings);
    for (const ListWarning& w : warnings) {
      seen.push_back(std::to_string(w.line) + ": " + w.what);
    }
    warnings.clear();
    if (found == Reader::Found::kEnd) {
      seen.push_back(std::string("end ") +
                     (reader.status().ok() ? "ok" : reader.status().Line()));
      seen.push_back(file.charset() == Charset::kUtf8 ? "UTF-8" : "cp866");
      return seen;
    }
    if (found == Reader::Found::kPassedOver) {
      seen.push_back("passed over");
      continue;
    }
    seen.push_back(std::to_string(area.line) + " " + area.tag + " | " +
                   area.entry.tag + " | " + area.entry.name + " | " +
                   area.entry.path + " | " + area.substituted);
  }
  seen.push_back("never ends");
  return seen;
}

#endif  // OVX2BBS_TESTS_REFERENCE_LIST_TRANSCRIPT_H_
