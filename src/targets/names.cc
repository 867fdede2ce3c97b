#include "targets/names.h"

#include <cstring>

namespace {

constexpr size_t kChunkBytes = 1 << 20;
constexpr int kLengthBits = 8;
constexpr int kOffsetBits = 20;
constexpr int kChunkBits = 16;
constexpr int kTagBits = 18;
constexpr int kRefBits = kLengthBits + kOffsetBits + kChunkBits;
constexpr uint64_t kRefMask = (uint64_t{1} << kRefBits) - 1;
constexpr uint64_t kTagMask = ((uint64_t{1} << kTagBits) - 1) << kRefBits;
constexpr uint64_t kInUse = uint64_t{1} << 63;
constexpr uint64_t kOurs = uint64_t{1} << 62;
constexpr size_t kFirstSlots = 1024;

uint64_t Hash(std::string_view s) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h ^ (h >> 29);
}

// The hash bits a slot keeps, in their place in the slot.
uint64_t Tag(uint64_t hash) { return (hash >> 20 << kRefBits) & kTagMask; }

std::string_view Bytes(const NameSet& set, uint64_t slot) {
  size_t length = slot & ((1u << kLengthBits) - 1);
  size_t offset = (slot >> kLengthBits) & ((1u << kOffsetBits) - 1);
  size_t chunk =
      (slot >> (kLengthBits + kOffsetBits)) & ((uint64_t{1} << kChunkBits) - 1);
  return std::string_view(set.chunks[chunk].get() + offset, length);
}

uint64_t Store(NameSet& set, std::string_view name) {
  if (set.chunks.empty() || set.chunk_used + name.size() > kChunkBytes) {
    set.chunks.emplace_back(new char[kChunkBytes]);
    set.chunk_used = 0;
  }
  std::memcpy(set.chunks.back().get() + set.chunk_used, name.data(),
              name.size());
  uint64_t ref = (static_cast<uint64_t>(set.chunks.size() - 1)
                  << (kLengthBits + kOffsetBits)) |
                 (static_cast<uint64_t>(set.chunk_used) << kLengthBits) |
                 name.size();
  set.chunk_used += name.size();
  return ref;
}

// The slot that holds the name, or the free slot where it belongs.
size_t Find(const NameSet& set, std::string_view name, uint64_t hash) {
  size_t mask = set.slots.size() - 1;
  uint64_t tag = Tag(hash);
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    uint64_t slot = set.slots[i];
    if (slot == 0) return i;
    if ((slot & kTagMask) == tag && Bytes(set, slot) == name) return i;
  }
}

// The hash is not kept whole, so growing hashes every name again from its
// bytes: a pass over them each time the table doubles.
void Grow(NameSet& set) {
  std::vector<uint64_t> old;
  old.swap(set.slots);
  set.slots.assign(old.empty() ? kFirstSlots : old.size() * 2, 0);
  size_t mask = set.slots.size() - 1;
  for (uint64_t slot : old) {
    if (slot == 0) continue;
    size_t i = Hash(Bytes(set, slot)) & mask;
    while (set.slots[i] != 0) i = (i + 1) & mask;
    set.slots[i] = slot;
  }
}

}  // namespace

void AddName(NameSet& set, std::string_view name, bool ours) {
  // Up to three quarters full: a tenfold of names then costs about a tenfold
  // of slots, and a probe still ends after two slots or so.
  if ((set.names + 1) * 4 > set.slots.size() * 3) Grow(set);
  uint64_t hash = Hash(name);
  uint64_t& slot = set.slots[Find(set, name, hash)];
  if (slot == 0) {
    slot = kInUse | Tag(hash) | (Store(set, name) & kRefMask);
    ++set.names;
  }
  if (ours) slot |= kOurs;
}

bool HasName(const NameSet& set, std::string_view name) {
  if (set.slots.empty()) return false;
  return set.slots[Find(set, name, Hash(name))] != 0;
}

bool AddedHere(const NameSet& set, std::string_view name) {
  if (set.slots.empty()) return false;
  return (set.slots[Find(set, name, Hash(name))] & kOurs) != 0;
}
