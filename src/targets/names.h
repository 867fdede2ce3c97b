// How many times each name occurs: the memory of a target's existing areas for
// a whole run. The names' bytes sit end to end in chunks and the table holds
// only references, so a million names cost little more than their own bytes.
#ifndef OVX2BBS_TARGETS_NAMES_H_
#define OVX2BBS_TARGETS_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct NameSlot {
  uint64_t ref = 0;  // chunk, offset and length of the name's bytes
  uint32_t hash = 0;
  // The count in the low 31 bits (0: a free slot; saturates instead of
  // wrapping), and in the top bit whether this run added the name.
  uint32_t count = 0;
};

struct NameCounts {
  std::vector<std::unique_ptr<char[]>> chunks;
  size_t chunk_used = 0;
  std::vector<NameSlot> slots;  // a power of two long, at most half in use
  size_t names = 0;
};

// Names are short strings: at most 255 bytes. A name this run adds itself (a
// block it appends) is marked so.
void AddName(NameCounts& counts, std::string_view name, bool ours = false);
// 0 for a name never added.
int64_t CountName(const NameCounts& counts, std::string_view name);
// True when this run added the name.
bool AddedHere(const NameCounts& counts, std::string_view name);

#endif  // OVX2BBS_TARGETS_NAMES_H_
