#include "targets/names.h"

#include <cstring>

namespace {

constexpr size_t kChunkBytes = 1 << 20;
constexpr int kLengthBits = 8;
constexpr int kOffsetBits = 20;
constexpr size_t kFirstSlots = 1024;
constexpr uint32_t kOurs = 0x80000000u;
constexpr uint32_t kCountMask = 0x7FFFFFFFu;

uint32_t Hash(std::string_view s) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}

std::string_view Bytes(const NameCounts& counts, uint64_t ref) {
  size_t length = ref & ((1u << kLengthBits) - 1);
  size_t offset = (ref >> kLengthBits) & ((1u << kOffsetBits) - 1);
  size_t chunk = ref >> (kLengthBits + kOffsetBits);
  return std::string_view(counts.chunks[chunk].get() + offset, length);
}

uint64_t Store(NameCounts& counts, std::string_view name) {
  if (counts.chunks.empty() || counts.chunk_used + name.size() > kChunkBytes) {
    counts.chunks.emplace_back(new char[kChunkBytes]);
    counts.chunk_used = 0;
  }
  std::memcpy(counts.chunks.back().get() + counts.chunk_used, name.data(),
              name.size());
  uint64_t ref = (static_cast<uint64_t>(counts.chunks.size() - 1)
                  << (kLengthBits + kOffsetBits)) |
                 (static_cast<uint64_t>(counts.chunk_used) << kLengthBits) |
                 name.size();
  counts.chunk_used += name.size();
  return ref;
}

// The slot that holds the name, or the free slot where it belongs.
size_t Find(const NameCounts& counts, std::string_view name, uint32_t hash) {
  size_t mask = counts.slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const NameSlot& slot = counts.slots[i];
    if ((slot.count & kCountMask) == 0) return i;
    if (slot.hash == hash && Bytes(counts, slot.ref) == name) return i;
  }
}

void Grow(NameCounts& counts) {
  std::vector<NameSlot> old;
  old.swap(counts.slots);
  counts.slots.resize(old.empty() ? kFirstSlots : old.size() * 2);
  size_t mask = counts.slots.size() - 1;
  for (const NameSlot& slot : old) {
    if ((slot.count & kCountMask) == 0) continue;
    size_t i = slot.hash & mask;
    while ((counts.slots[i].count & kCountMask) != 0) i = (i + 1) & mask;
    counts.slots[i] = slot;
  }
}

}  // namespace

void AddName(NameCounts& counts, std::string_view name, bool ours) {
  if ((counts.names + 1) * 2 > counts.slots.size()) Grow(counts);
  uint32_t hash = Hash(name);
  NameSlot& slot = counts.slots[Find(counts, name, hash)];
  if ((slot.count & kCountMask) == 0) {
    slot.ref = Store(counts, name);
    slot.hash = hash;
    ++counts.names;
  }
  if ((slot.count & kCountMask) < kCountMask) ++slot.count;
  if (ours) slot.count |= kOurs;
}

int64_t CountName(const NameCounts& counts, std::string_view name) {
  if (counts.slots.empty()) return 0;
  return counts.slots[Find(counts, name, Hash(name))].count & kCountMask;
}

bool AddedHere(const NameCounts& counts, std::string_view name) {
  if (counts.slots.empty()) return false;
  return (counts.slots[Find(counts, name, Hash(name))].count & kOurs) != 0;
}
