// Private to the physics layer: the library's bodies side by side in
// memory. The library walks every body several times a step; bodies made
// one at a time between the game objects they stand for lie far apart and
// cost it cache misses that the same world built on its own does not have.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace platform::detail {

class BodyPool {
 public:
  struct Deleter {
    BodyPool* pool = nullptr;
    void operator()(btRigidBody* body) const { pool->Free(body); }
  };
  using Ptr = std::unique_ptr<btRigidBody, Deleter>;

  BodyPool() = default;
  BodyPool(const BodyPool&) = delete;
  BodyPool& operator=(const BodyPool&) = delete;
  // Every body made here must be gone first.
  ~BodyPool() {
    for (void* chunk : chunks_) btAlignedFree(chunk);
  }

  Ptr Make(const btRigidBody::btRigidBodyConstructionInfo& info) {
    return Ptr(new (Take()) btRigidBody(info), Deleter{this});
  }

 private:
  static constexpr size_t kChunk = 64;
  static constexpr size_t kSlot = (sizeof(btRigidBody) + 15) & ~size_t(15);

  void* Take() {
    if (free_.empty()) {
      char* chunk = static_cast<char*>(btAlignedAlloc(kSlot * kChunk, 16));
      chunks_.push_back(chunk);
      // Handed out in address order.
      for (size_t i = kChunk; i-- > 0;) free_.push_back(chunk + i * kSlot);
    }
    void* slot = free_.back();
    free_.pop_back();
    return slot;
  }
  void Free(btRigidBody* body) {
    if (!body) return;
    body->~btRigidBody();
    free_.push_back(body);
  }

  std::vector<void*> chunks_;
  std::vector<void*> free_;
};

}  // namespace platform::detail
