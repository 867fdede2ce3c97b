// The set of the names of a target's areas, for a whole run. A name is kept as
// its 127-bit hash, not as its bytes: a million names cost 16 bytes each in the
// order they came, and a table of 4-byte slots that finds them.
//
// Two different names share all 127 bits with a chance of about one in 10^26
// at a million names, far below that of a disk error; the hash (SipHash) also
// has no known way to make two names meet on purpose.
#ifndef OVX2BBS_TARGETS_NAMES_H_
#define OVX2BBS_TARGETS_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct NameHash {
  uint64_t low = 0;
  uint64_t high = 0;  // its top bit says whether this run added the name
};

struct NameSet {
  // The hashes in the order they were added, in chunks that never move, so
  // that growing the set never holds two copies of them.
  std::vector<std::unique_ptr<NameHash[]>> chunks;
  // A power of two long, at most three quarters in use: 0 when free, else 1
  // plus the number of the name whose hash belongs there.
  std::vector<uint32_t> slots;
  size_t names = 0;
};

// Names are short strings: at most 255 bytes. A name this run adds itself (a
// block it appends) is marked so.
void AddName(NameSet& set, std::string_view name, bool ours = false);
// Whether the name was added: whether the target holds an area of that name.
bool HasName(const NameSet& set, std::string_view name);
// True when this run added the name.
bool AddedHere(const NameSet& set, std::string_view name);

// SipHash-2-4 with a 128-bit result under the given key, as its authors define
// it.
NameHash SipHash128(std::string_view bytes, uint64_t key0, uint64_t key1);

#endif  // OVX2BBS_TARGETS_NAMES_H_
