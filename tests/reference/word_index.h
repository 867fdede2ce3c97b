// The index of a Tornado or Maximus file as the word reader read it, before
// the key scanner took its place: every line's first word from WordReader,
// the lines no key opens passed over by NextOpeningLine. What the scanner's
// index is held to, on any bytes and through any window.
#ifndef OVX2BBS_TESTS_REFERENCE_WORD_INDEX_H_
#define OVX2BBS_TESTS_REFERENCE_WORD_INDEX_H_

#include <string>
#include <vector>

#include "targets/layout.h"
#include "text/input_file.h"
#include "text/status.h"

// Reads the index as ReadIndexLines read it with the word reader; *names
// gets each name added to the set, in order.
Status ReadIndexByWords(InputFile& file, const TargetLayout& layout,
                        AreaIndex& index, std::vector<std::string>* names);

// What an index differs in from the reference's of the same file (names: as
// ReadIndexByWords gave them); empty when in nothing.
std::string IndexDifference(AreaIndex& index, AreaIndex& reference,
                            const std::vector<std::string>& names);

// How an index is read: for a check (the areas present kept too), named by
// the blocks' tags, with names cut at name_max bytes in the given charset.
struct IndexReading {
  bool checked = false;
  bool by_tag = false;
  size_t name_max = kShortMax;
  Charset charset = Charset::kCp866;
};

// Reads the index of the file both ways, each through windows of window
// bytes, and tells what they differ in; empty when in nothing.
std::string CompareIndexes(const std::string& file, const TargetLayout& layout,
                           size_t window, const IndexReading& how);

#endif  // OVX2BBS_TESTS_REFERENCE_WORD_INDEX_H_
