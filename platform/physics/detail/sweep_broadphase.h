// Private to the physics layer: the library's tree broadphase, with a
// second tree that holds only the objects in the static filter group
// (static colliders, kinematic bodies and the triggers riding on bodies).
//
// A continuous body's sweeps (see ApplyContinuous) accept only objects of
// that group, yet the library walks both of its trees for each of them, in
// the middle of a pile every brick and coin along the way. While the world
// says so (`staticSweepsOnly`, set around the library's sweeps of a step
// when no body sweeps against everything), a ray test walks the second tree
// alone and finds exactly the objects the sweep would have accepted.
#pragma once
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <unordered_map>

namespace platform::detail {

class SweepBroadphase : public btDbvtBroadphase {
 public:
  bool staticSweepsOnly = false;

  ~SweepBroadphase() override = default;

  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int group, int mask, btDispatcher* dispatcher) override {
    btBroadphaseProxy* p = btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher);
    Track(static_cast<btDbvtProxy*>(p), aabbMin, aabbMax);
    return p;
  }

  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
    Untrack(static_cast<btDbvtProxy*>(proxy));
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
  }

  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override {
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    Track(static_cast<btDbvtProxy*>(proxy), aabbMin, aabbMax);
  }

  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
               const btVector3& aabbMin, const btVector3& aabbMax) override {
    if (!staticSweepsOnly) {
      btDbvtBroadphase::rayTest(rayFrom, rayTo, callback, aabbMin, aabbMax);
      return;
    }
    Tester tester{callback};
    statics_.rayTestInternal(statics_.m_root, rayFrom, rayTo, callback.m_rayDirectionInverse, callback.m_signs,
                             callback.m_lambda_max, aabbMin, aabbMax, stack_, tester);
  }

  int StaticCount() const { return statics_.m_leaves; }

 private:
  struct Tester : btDbvt::ICollide {
    explicit Tester(btBroadphaseRayCallback& c) : callback(c) {}
    void Process(const btDbvtNode* leaf) override { callback.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
    btBroadphaseRayCallback& callback;
  };

  // Called for every moving object each step: objects outside the group
  // cost one lookup.
  void Track(btDbvtProxy* p, const btVector3& lo, const btVector3& hi) {
    const bool wanted = (p->m_collisionFilterGroup & btBroadphaseProxy::StaticFilter) != 0;
    auto it = leaves_.find(p);
    if (!wanted) {
      if (it != leaves_.end()) {
        statics_.remove(it->second);
        leaves_.erase(it);
      }
      return;
    }
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    if (it == leaves_.end()) {
      leaves_.emplace(p, statics_.insert(box, p));
    } else {
      btDbvtVolume moved = box;
      statics_.update(it->second, moved);
    }
  }

  void Untrack(btDbvtProxy* p) {
    auto it = leaves_.find(p);
    if (it == leaves_.end()) return;
    statics_.remove(it->second);
    leaves_.erase(it);
  }

  btDbvt statics_;
  std::unordered_map<const btDbvtProxy*, btDbvtNode*> leaves_;
  btAlignedObjectArray<const btDbvtNode*> stack_;
};

}  // namespace platform::detail
