// The set of the names of a target's areas, for a whole run. The names' bytes
// sit end to end in chunks and the table holds one 64-bit word per name, so a
// million names cost little more than their own bytes.
#ifndef OVX2BBS_TARGETS_NAMES_H_
#define OVX2BBS_TARGETS_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct NameSet {
  std::vector<std::unique_ptr<char[]>> chunks;
  size_t chunk_used = 0;
  // A power of two long, at most three quarters in use. Each slot is 0 when
  // free, else: in use (bit 63), added by this run (62), 18 bits of the name's
  // hash, and where its bytes are: chunk (16 bits), offset (20) and length (8).
  std::vector<uint64_t> slots;
  size_t names = 0;
};

// Names are short strings: at most 255 bytes. A name this run adds itself (a
// block it appends) is marked so.
void AddName(NameSet& set, std::string_view name, bool ours = false);
// Whether the name was added: whether the target holds an area of that name.
bool HasName(const NameSet& set, std::string_view name);
// True when this run added the name.
bool AddedHere(const NameSet& set, std::string_view name);

#endif  // OVX2BBS_TARGETS_NAMES_H_
