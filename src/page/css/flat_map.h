// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A hash map in one array (open addressing, linear probing) for the matcher's and the
// cascade's per-element answers: tens of thousands of small entries that a node-based map
// would allocate, scatter over the heap and free one by one.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace varnel::css {

// Key must be cheap to copy and compare; kEmpty is a key that is never stored.
template <typename Key, typename Value, typename Hash, Key kEmpty()>
class FlatMap {
 public:
  // Nothing when the key is not there. The pointer holds until the next insertion.
  Value* find(const Key& key) {
    if (size_ == 0 || key == kEmpty()) return nullptr;
    for (std::size_t i = slotOf(key);; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.key == key) return &slot.value;
      if (slot.key == kEmpty()) return nullptr;
    }
  }

  // The value of the key, a default one inserted when it was not there. The key is not kEmpty.
  Value& operator[](const Key& key) {
    if ((size_ + 1) * 4 > slots_.size() * 3) grow();
    for (std::size_t i = slotOf(key);; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.key == key) return slot.value;
      if (slot.key == kEmpty()) {
        slot.key = key;
        ++size_;
        return slot.value;
      }
    }
  }

  // Room for this many entries without growing.
  void reserve(std::size_t entries) {
    std::size_t capacity = 16;
    while (capacity * 3 < entries * 4) capacity *= 2;
    if (capacity > slots_.size()) rehash(capacity);
  }

  std::size_t size() const noexcept { return size_; }

 private:
  struct Slot {
    Key key = kEmpty();
    Value value{};
  };

  std::size_t slotOf(const Key& key) const { return Hash{}(key) & mask_; }

  void grow() { rehash(slots_.empty() ? 16 : slots_.size() * 2); }

  void rehash(std::size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    mask_ = capacity - 1;
    for (Slot& slot : old) {
      if (slot.key == kEmpty()) continue;
      std::size_t i = slotOf(slot.key);
      while (!(slots_[i].key == kEmpty())) i = (i + 1) & mask_;
      slots_[i].key = slot.key;
      slots_[i].value = std::move(slot.value);
    }
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
};

// Pointers spread by a multiplication: their low bits are an allocator's alignment.
struct PointerHash {
  std::size_t operator()(const void* p) const noexcept {
    const auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)) *
                   0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

template <typename T>
constexpr T* noPointer() {
  return nullptr;
}

}  // namespace varnel::css
