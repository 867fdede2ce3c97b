// The verbose listing: a line for each area appended, kept until the count is
// shown. The first lines are held in memory; beyond a megabyte they go on to a
// scratch file, so that the listing of millions of areas takes no more memory
// than one of thousands. Where no scratch file can be had, or written, the
// lines stay in memory.
#ifndef OVX2BBS_DRIVER_LISTING_H_
#define OVX2BBS_DRIVER_LISTING_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "text/scratch_file.h"
#include "text/status.h"

class AddedListing {
 public:
  AddedListing() = default;
  ~AddedListing() = default;
  AddedListing(const AddedListing&) = delete;
  AddedListing& operator=(const AddedListing&) = delete;

  // An area appended: its number (0 for a layout without numbers), its code
  // (empty for a layout without codes), name and path, in the file's charset.
  void Add(int64_t number, std::string_view code, std::string_view name,
           std::string_view path);
  // An area a check would add, by its tag too.
  void AddTagged(std::string_view tag, std::string_view name,
                 std::string_view path);
  bool empty() const { return lines_ == 0; }
  // Hands every line, in order and without its line end, to show.
  Status ForEachLine(const std::function<void(std::string_view)>& show);

 private:
  void Added();
  void MoveToScratch();

  std::string held_;  // lines, each ended with "\n"
  ScratchFile scratch_;
  int64_t written_ = 0;  // the lines before held_, in the scratch file
  bool memory_only_ = false;
  int64_t lines_ = 0;
};

#endif  // OVX2BBS_DRIVER_LISTING_H_
