// The areas list as it was first read, word by word through the word
// reader: what the list scanner's reading is held to, area by area, warning
// by warning, through windows of every size.
#ifndef OVX2BBS_TESTS_REFERENCE_WORD_LIST_READER_H_
#define OVX2BBS_TESTS_REFERENCE_WORD_LIST_READER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/areas_list.h"
#include "driver/list_rules.h"
#include "text/charset.h"
#include "text/input_file.h"
#include "text/status.h"
#include "text/words.h"

class WordListReader {
 public:
  // Names, paths and tags are handed out in file_charset, the file-area
  // file's. Strict, an area the reading warns of is passed over too: an
  // area begun inside a description, and the one whose description it cut;
  // a path that is no directory. Rules, when given, map the paths and leave
  // areas out by their tags, in silence: no warning of their own.
  WordListReader(InputFile& list, Charset file_charset, bool strict = false,
                 const ListRules* rules = nullptr)
      : reader_(list),
        file_charset_(file_charset),
        strict_(strict),
        rules_(rules) {}

  using Found = AreaListReader::Found;
  // Reads the next area into *area, adding to *warnings what was wrong with
  // the list on the way (an area passed over, a path that is no directory).
  // A failure adds no warning.
  Found Next(ListArea* area, std::vector<ListWarning>* warnings);
  const Status& status() const { return reader_.status(); }

 private:
  Found ReadArea(ListArea* area, std::vector<ListWarning>* warnings);
  bool KeptByRules();
  void ReadDescription(Charset charset);
  Converted ForFile(std::string_view text, std::string* out,
                    Substitutions* noted = nullptr);
  Converted NoBlankSubstitutes();
  void JoinSubstitutedName(ListArea* area);
  std::string Named(std::string_view word);

  WordReader reader_;
  const Charset file_charset_;
  const bool strict_;
  const ListRules* const rules_;
  bool tag_read_ = false;  // the area in hand has a tag, in tag_
  // The word in hand, where the reader has it: valid until the next read.
  std::string_view word_;
  bool at_area_ = false;  // word_ is an AREA that begins the next area
  // The area being read began inside the description of the one before it,
  // whose tag is last_tag_.
  bool began_in_description_ = false;
  std::string last_tag_;
  // The rules kept the area read before the one in hand; the area in hand
  // told, as its first warning, that it cut that one's description.
  bool last_kept_ = true;
  bool cut_last_ = false;
  // Kept across areas, so that a long list does not allocate for every area.
  std::string tag_;
  std::string path_;
  std::string description_;
  std::string converted_;
  Substitutions noted_;  // of the area being read
};

#endif  // OVX2BBS_TESTS_REFERENCE_WORD_LIST_READER_H_
