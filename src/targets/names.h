// The set of the names of a target's areas, for a whole run. A name is kept as
// its 127-bit hash, not as its bytes: a million names cost 16 bytes each in the
// order they came, and a table of 4-byte slots that finds them.
//
// Two different names share all 127 bits with a chance of about one in 10^26
// at a million names, far below that of a disk error; making two names meet
// on purpose would take some 2^63 tries of the hash (SipHash).
#ifndef OVX2BBS_TARGETS_NAMES_H_
#define OVX2BBS_TARGETS_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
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
  // plus the number of the name whose hash belongs there, in the low bits,
  // and bits of that hash above them (names.cc).
  std::vector<uint32_t> slots;
  size_t names = 0;
  // The hash's key, drawn at the first name.
  uint64_t key0 = 0;
  uint64_t key1 = 0;
  bool keyed = false;
  // Names added by AddNameLater and not yet placed, as hashes.
  std::vector<NameHash> waiting;
  // What Foresee read, kept so that its reads are made.
  uint64_t foreseen = 0;
};

// What the set knew of a name before it was added.
enum class NameWas {
  kNew,
  kHeld,  // added before, not as this run's own
  kOurs,  // added before as this run's own (a block it appended)
};

// Adds a name (a short string: at most 255 bytes), as this run's own when ours
// is set, and tells what the set knew of it before; a name it held keeps what
// it was. One hashing and one search, whatever the answer.
NameWas AddName(NameSet& set, std::string_view name, bool ours = false);

// The same in two steps: the hash the set keeps a name as, then adding it by
// that hash.
NameHash HashName(NameSet& set, std::string_view name);
NameWas AddHash(NameSet& set, NameHash hash, bool ours = false);
// What the set knows of a name by its hash, without adding it.
NameWas LookUpHash(NameSet& set, NameHash hash);

// Reads the memory where the hashes will be looked for, each read not waiting
// for the one before: the lookups of AddHash that follow then find it at hand
// instead of each waiting for memory in turn. A table of a million names is
// far larger than the processor's caches.
void Foresee(NameSet& set, std::span<const NameHash> hashes);

// Adds a name, not as this run's own, when nobody needs the answer at once
// (a file's index being read): it may wait to be added with others, their
// lookups foreseen together. Any other call on the set adds the waiting names
// first, in their order.
void AddNameLater(NameSet& set, std::string_view name);

// SipHash-2-4 with a 128-bit result under the given key, as its authors define
// it.
NameHash SipHash128(std::string_view bytes, uint64_t key0, uint64_t key1);

#endif  // OVX2BBS_TARGETS_NAMES_H_
