// Private to the physics layer: an open-addressing index from a contact
// pair's key to its slot in a dense array of pair states. The contact
// dispatch looks up every touching pair each step; a flat table keeps that
// free of allocation once it has grown to the scene's pair count.
//
// Key 0 marks an empty cell (pair keys are built from collider serials,
// which start at 1). The index does not remove single entries: the owner
// clears and refills it after compacting its dense array.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::detail {

class PairIndex {
 public:
  // Makes room for `count` entries. Returns true when the table grew, which
  // empties it: the caller refills it.
  bool Reserve(size_t count) {
    size_t want = 16;
    while (want < count * 2) want *= 2;
    if (want <= keys_.size()) return false;
    keys_.assign(want, 0);
    slots_.assign(want, -1);
    mask_ = want - 1;
    size_ = 0;
    return true;
  }

  void Clear() {
    if (size_ == 0) return;
    std::fill(keys_.begin(), keys_.end(), 0);
    size_ = 0;
  }

  // The slot stored for `key`, or -1.
  int Find(uint64_t key) const {
    if (keys_.empty()) return -1;
    for (size_t i = Home(key);; i = (i + 1) & mask_) {
      if (keys_[i] == key) return slots_[i];
      if (keys_[i] == 0) return -1;
    }
  }

  // `key` must be absent and Reserve must have made room for it.
  void Insert(uint64_t key, int slot) {
    size_t i = Home(key);
    while (keys_[i] != 0) i = (i + 1) & mask_;
    keys_[i] = key;
    slots_[i] = slot;
    ++size_;
  }

  size_t Size() const { return size_; }

 private:
  size_t Home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_; }

  std::vector<uint64_t> keys_;
  std::vector<int> slots_;
  size_t mask_ = 0;
  size_t size_ = 0;
};

}  // namespace platform::detail
