#include "targets/names.h"

#include <algorithm>

#include "text/byte_runs.h"
#include "text/console.h"

namespace {

constexpr uint64_t kOurs = uint64_t{1} << 63;
constexpr size_t kChunkNames = size_t{1} << 16;  // a megabyte of hashes
constexpr size_t kFirstSlots = 1024;
// Names waiting to be added at once: enough reads of memory to keep the
// processor's queue of them full.
constexpr size_t kWaitingNames = 32;
// Slots number the names from 1 in 32 bits.
constexpr size_t kMostNames = 0xFFFFFFFEu;

uint64_t RotateLeft(uint64_t x, int by) { return x << by | x >> (64 - by); }

struct SipState {
  uint64_t v0, v1, v2, v3;
};

void SipRounds(SipState& s, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    s.v0 += s.v1;
    s.v1 = RotateLeft(s.v1, 13);
    s.v1 ^= s.v0;
    s.v0 = RotateLeft(s.v0, 32);
    s.v2 += s.v3;
    s.v3 = RotateLeft(s.v3, 16);
    s.v3 ^= s.v2;
    s.v0 += s.v3;
    s.v3 = RotateLeft(s.v3, 21);
    s.v3 ^= s.v0;
    s.v2 += s.v1;
    s.v1 = RotateLeft(s.v1, 17);
    s.v1 ^= s.v2;
    s.v2 = RotateLeft(s.v2, 32);
  }
}

// Four bytes as a little-endian number, whatever the host's byte order.
uint64_t FourBytes(const unsigned char* p) {
  return uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 |
         uint64_t{p[3]} << 24;
}

// The last n bytes (fewer than eight) as a little-endian number, whatever
// the host's byte order: from two loads that may overlap, or from the
// first, middle and last byte, rather than shifted in one by one. A byte
// loaded twice lands in its one place both times.
uint64_t Word(const unsigned char* p, size_t n) {
  if (n >= 4) return FourBytes(p) | FourBytes(p + n - 4) << (8 * (n - 4));
  if (n == 0) return 0;
  return uint64_t{p[0]} | uint64_t{p[n / 2]} << (8 * (n / 2)) |
         uint64_t{p[n - 1]} << (8 * (n - 1));
}

bool SameHash(const NameHash& a, const NameHash& b) {
  return a.low == b.low && (a.high & ~kOurs) == b.high;
}

NameHash& Entry(const std::vector<std::unique_ptr<NameHash[]>>& chunks,
                uint32_t number) {
  return chunks[number / kChunkNames][number % kChunkNames];
}

// A slot's low bits, as many as number the table's slots, hold 1 plus the
// number of its name: a table at most three quarters full holds fewer names
// than slots. Its high bits hold the same bits of the name's hash, so that a
// search passes over the slots of most other names without reading their
// hashes, each read a wait for memory in a large table.
uint32_t NumberBits(const NameSet& set) {
  size_t slots = set.slots.size();
  return slots >= (size_t{1} << 32) ? 0xFFFFFFFFu
                                    : static_cast<uint32_t>(slots - 1);
}

uint32_t SlotOf(const NameHash& hash, uint32_t number_bits, uint32_t number) {
  return (static_cast<uint32_t>(hash.high) & ~number_bits) | (number + 1);
}

uint32_t NumberIn(uint32_t slot, uint32_t number_bits) {
  return (slot & number_bits) - 1;
}

bool MayHold(uint32_t slot, const NameHash& hash, uint32_t number_bits) {
  return ((slot ^ static_cast<uint32_t>(hash.high)) & ~number_bits) == 0;
}

// The slot that holds the hash, or the free slot where it belongs.
size_t Find(const NameSet& set, const NameHash& hash) {
  size_t mask = set.slots.size() - 1;
  uint32_t number_bits = NumberBits(set);
  for (size_t i = hash.low & mask;; i = (i + 1) & mask) {
    uint32_t slot = set.slots[i];
    if (slot == 0) return i;
    if (MayHold(slot, hash, number_bits) &&
        SameHash(Entry(set.chunks, NumberIn(slot, number_bits)), hash)) {
      return i;
    }
  }
}

// The hashes are kept whole, so growing places them again without touching
// any name.
void Grow(NameSet& set) {
  set.slots.assign(set.slots.empty() ? kFirstSlots : set.slots.size() * 2, 0);
  size_t mask = set.slots.size() - 1;
  uint32_t number_bits = NumberBits(set);
  for (uint32_t n = 0; n < set.names; ++n) {
    const NameHash& hash = Entry(set.chunks, n);
    size_t i = hash.low & mask;
    while (set.slots[i] != 0) i = (i + 1) & mask;
    set.slots[i] = SlotOf(hash, number_bits, n);
  }
}

}  // namespace

NameHash SipHash128(std::string_view bytes, uint64_t key0, uint64_t key1) {
  SipState s = {key0 ^ 0x736f6d6570736575, key1 ^ 0x646f72616e646f6d ^ 0xee,
                key0 ^ 0x6c7967656e657261, key1 ^ 0x7465646279746573};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t whole = bytes.size() / 8 * 8;
  for (size_t i = 0; i < whole; i += 8) {
    uint64_t m = LoadEight(p + i);
    s.v3 ^= m;
    SipRounds(s, 2);
    s.v0 ^= m;
  }
  uint64_t last =
      uint64_t{bytes.size()} << 56 | Word(p + whole, bytes.size() - whole);
  s.v3 ^= last;
  SipRounds(s, 2);
  s.v0 ^= last;
  s.v2 ^= 0xee;
  SipRounds(s, 4);
  NameHash h;
  h.low = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  s.v1 ^= 0xdd;
  SipRounds(s, 4);
  h.high = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  return h;
}

// The key is drawn anew for every set: the hashes never leave the run, and a
// key no one knows keeps names chosen to fall into one slot (a list made to
// slow the run down) from doing so.
NameHash HashName(NameSet& set, std::string_view name) {
  if (!set.keyed) {
    set.key0 = UnguessableNumber();
    set.key1 = UnguessableNumber();
    set.keyed = true;
  }
  NameHash h = SipHash128(name, set.key0, set.key1);
  h.high &= ~kOurs;
  return h;
}

void Foresee(NameSet& set, std::span<const NameHash> hashes) {
  if (set.slots.empty()) return;
  size_t mask = set.slots.size() - 1;
  uint32_t number_bits = NumberBits(set);
  uint32_t found[kWaitingNames];
  uint64_t seen = 0;
  for (size_t from = 0; from < hashes.size(); from += kWaitingNames) {
    size_t n = std::min(kWaitingNames, hashes.size() - from);
    for (size_t i = 0; i < n; ++i)
      found[i] = set.slots[hashes[from + i].low & mask];
    for (size_t i = 0; i < n; ++i) {
      if (found[i] != 0 && MayHold(found[i], hashes[from + i], number_bits)) {
        seen ^= Entry(set.chunks, NumberIn(found[i], number_bits)).low;
      }
    }
  }
  set.foreseen ^= seen;
}

namespace {

void AddWaiting(NameSet& set) {
  std::vector<NameHash> waiting;
  waiting.swap(set.waiting);
  Foresee(set, waiting);
  for (const NameHash& hash : waiting) AddHash(set, hash);
  waiting.clear();
  set.waiting.swap(waiting);  // keeps its room
}

}  // namespace

void AddNameLater(NameSet& set, std::string_view name) {
  set.waiting.push_back(HashName(set, name));
  if (set.waiting.size() >= kWaitingNames) AddWaiting(set);
}

NameWas AddName(NameSet& set, std::string_view name, bool ours) {
  return AddHash(set, HashName(set, name), ours);
}

namespace {

// What the slot the hash was looked for in says of it.
NameWas WasIn(const NameSet& set, uint32_t slot) {
  if (slot == 0) return NameWas::kNew;
  bool ours =
      (Entry(set.chunks, NumberIn(slot, NumberBits(set))).high & kOurs) != 0;
  return ours ? NameWas::kOurs : NameWas::kHeld;
}

}  // namespace

NameWas LookUpHash(NameSet& set, NameHash hash) {
  if (!set.waiting.empty()) AddWaiting(set);
  if (set.slots.empty()) return NameWas::kNew;
  return WasIn(set, set.slots[Find(set, hash)]);
}

NameWas AddHash(NameSet& set, NameHash hash, bool ours) {
  if (!set.waiting.empty()) AddWaiting(set);
  // Up to three quarters full: a tenfold of names then costs about a tenfold
  // of slots, and a probe still ends after two slots or so.
  if ((set.names + 1) * 4 > set.slots.size() * 3) Grow(set);
  uint32_t& slot = set.slots[Find(set, hash)];
  if (slot != 0) return WasIn(set, slot);
  uint32_t number_bits = NumberBits(set);
  // Beyond four thousand million names (half a terabyte of list) the slots
  // cannot count them: further names are not kept.
  if (set.names == kMostNames) return NameWas::kNew;
  if (set.names % kChunkNames == 0) {
    set.chunks.emplace_back(new NameHash[kChunkNames]);
  }
  if (ours) hash.high |= kOurs;
  Entry(set.chunks, static_cast<uint32_t>(set.names)) = hash;
  slot = SlotOf(hash, number_bits, static_cast<uint32_t>(set.names));
  ++set.names;
  return NameWas::kNew;
}
