// Private to the physics layer: contacts between a compound (a body with
// its child colliders, a piñata's shell of hundreds of bricks) and a convex
// shape (a coin, a loose brick, the ball). The library's own algorithm does
// the same work but visits every child of the compound twice per pair and
// step, touching or not; with a hundred coins inside a shell that was most
// of its cost. This one keeps the children that have an algorithm in a
// sorted list and visits only them, in the same order and with the same
// tests, so the contacts come out as the library's would.
#pragma once
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>  // the child pair filter
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <new>
#include <vector>

namespace platform::detail {

class CompoundConvexAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  CompoundConvexAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1, bool swapped)
      : btActivatingCollisionAlgorithm(ci, body0, body1), swapped_(swapped), shared_(ci.m_manifold) {
    const auto* compound = static_cast<const btCompoundShape*>((swapped ? body1 : body0)->getCollisionShape());
    revision_ = compound->getUpdateRevision();
    byChild_.assign(size_t(compound->getNumChildShapes()), nullptr);
  }

  ~CompoundConvexAlgorithm() override { DropAll(); }

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& info, btManifoldResult* out) override {
    const btCollisionObjectWrapper* self = swapped_ ? body1 : body0;
    const btCollisionObjectWrapper* other = swapped_ ? body0 : body1;
    const auto* compound = static_cast<const btCompoundShape*>(self->getCollisionShape());
    if (compound->getUpdateRevision() != revision_) {
      DropAll();
      byChild_.assign(size_t(compound->getNumChildShapes()), nullptr);
      revision_ = compound->getUpdateRevision();
    }
    if (byChild_.empty()) return;
    // Existing contacts first, as the library does.
    for (int i : active_) {
      manifolds_.resize(0);
      byChild_[size_t(i)]->getAllContactManifolds(manifolds_);
      for (int m = 0; m < manifolds_.size(); ++m)
        if (manifolds_[m]->getNumContacts()) {
          out->setPersistentManifold(manifolds_[m]);
          out->refreshContactPoints();
          out->setPersistentManifold(nullptr);
        }
    }
    Leaf leaf{*this, self, other, info, out, *compound};
    if (const btDbvt* tree = compound->getDynamicAabbTree()) {
      btVector3 lo, hi;
      const btTransform otherLocal = self->getWorldTransform().inverse() * other->getWorldTransform();
      other->getCollisionShape()->getAabb(otherLocal, lo, hi);
      const btScalar extra = out->m_closestPointDistanceThreshold;
      lo -= btVector3(extra, extra, extra);
      hi += btVector3(extra, extra, extra);
      const ATTRIBUTE_ALIGNED16(btDbvtVolume) bounds = btDbvtVolume::FromMM(lo, hi);
      tree->collideTVNoStackAlloc(tree->m_root, bounds, stack_, leaf);
    } else {
      for (int i = 0; i < compound->getNumChildShapes(); ++i) leaf.Child(i);
    }
    // Children whose bounds no longer meet the other shape's lose their
    // algorithm, in child order.
    btVector3 lo1, hi1;
    other->getCollisionShape()->getAabb(other->getWorldTransform(), lo1, hi1);
    size_t kept = 0;
    for (size_t k = 0; k < active_.size(); ++k) {
      const int i = active_[k];
      btVector3 lo0, hi0;
      compound->getChildShape(i)->getAabb(self->getWorldTransform() * compound->getChildTransform(i), lo0, hi0);
      if (TestAabbAgainstAabb2(lo0, hi0, lo1, hi1)) {
        active_[kept++] = i;
      } else {
        Free(byChild_[size_t(i)]);
        byChild_[size_t(i)] = nullptr;
      }
    }
    active_.resize(kept);
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;  // the world's continuous collision sweeps; it never asks for this
  }

  void getAllContactManifolds(btManifoldArray& array) override {
    for (int i : active_) byChild_[size_t(i)]->getAllContactManifolds(array);
  }

  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override {
      void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CompoundConvexAlgorithm));
      return new (mem) CompoundConvexAlgorithm(ci, body0, body1, m_swapped);
    }
  };

  // Takes over the compound-against-convex pairs of `dispatcher`. The
  // functions must outlive it.
  static void Register(btCollisionDispatcher& dispatcher, CreateFunc& plain, CreateFunc& swapped) {
    swapped.m_swapped = true;
    for (int i = 0; i < CONCAVE_SHAPES_START_HERE; ++i) {
      dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, i, &plain);
      dispatcher.registerCollisionCreateFunc(i, COMPOUND_SHAPE_PROXYTYPE, &swapped);
    }
  }

 private:
  struct Leaf : btDbvt::ICollide {
    Leaf(CompoundConvexAlgorithm& a, const btCollisionObjectWrapper* s, const btCollisionObjectWrapper* o,
         const btDispatcherInfo& i, btManifoldResult* r, const btCompoundShape& c)
        : algo(a), self(s), other(o), info(i), out(r), compound(c) {}
    void Process(const btDbvtNode* leaf) override { Child(leaf->dataAsInt); }

    void Child(int index) {
      const btCollisionShape* child = compound.getChildShape(index);
      if (gCompoundChildShapePairCallback && !gCompoundChildShapePairCallback(other->getCollisionShape(), child))
        return;
      const btTransform& childTrans = compound.getChildTransform(index);
      const btTransform childWorld = self->getWorldTransform() * childTrans;
      btVector3 lo0, hi0, lo1, hi1;
      child->getAabb(childWorld, lo0, hi0);
      const btScalar extra = out->m_closestPointDistanceThreshold;
      lo0 -= btVector3(extra, extra, extra);
      hi0 += btVector3(extra, extra, extra);
      other->getCollisionShape()->getAabb(other->getWorldTransform(), lo1, hi1);
      if (!TestAabbAgainstAabb2(lo0, hi0, lo1, hi1)) return;
      btTransform pre = childTrans;
      if (self->m_preTransform) pre = pre * (*self->m_preTransform);
      btCollisionObjectWrapper childWrap(self, child, self->getCollisionObject(), childWorld, pre, -1, index);
      btCollisionAlgorithm* a = nullptr;
      const bool temporary = extra > 0;
      if (temporary) {
        a = algo.m_dispatcher->findAlgorithm(&childWrap, other, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
      } else {
        btCollisionAlgorithm*& slot = algo.byChild_[size_t(index)];
        if (!slot) {
          slot = algo.m_dispatcher->findAlgorithm(&childWrap, other, algo.shared_, BT_CONTACT_POINT_ALGORITHMS);
          algo.active_.insert(std::lower_bound(algo.active_.begin(), algo.active_.end(), index), index);
        }
        a = slot;
      }
      const btCollisionObjectWrapper* saved = nullptr;
      const bool first = out->getBody0Internal() == self->getCollisionObject();
      if (first) {
        saved = out->getBody0Wrap();
        out->setBody0Wrap(&childWrap);
        out->setShapeIdentifiersA(-1, index);
      } else {
        saved = out->getBody1Wrap();
        out->setBody1Wrap(&childWrap);
        out->setShapeIdentifiersB(-1, index);
      }
      a->processCollision(&childWrap, other, info, out);
      if (first) out->setBody0Wrap(saved);
      else out->setBody1Wrap(saved);
      if (temporary) algo.Free(a);
    }

    CompoundConvexAlgorithm& algo;
    const btCollisionObjectWrapper* self;
    const btCollisionObjectWrapper* other;
    const btDispatcherInfo& info;
    btManifoldResult* out;
    const btCompoundShape& compound;
  };

  void Free(btCollisionAlgorithm* a) {
    a->~btCollisionAlgorithm();
    m_dispatcher->freeCollisionAlgorithm(a);
  }

  void DropAll() {
    for (int i : active_) Free(byChild_[size_t(i)]);
    active_.clear();
    std::fill(byChild_.begin(), byChild_.end(), nullptr);
  }

  bool swapped_;
  btPersistentManifold* shared_;
  int revision_ = 0;
  std::vector<btCollisionAlgorithm*> byChild_;  // the algorithm of each child, or none
  std::vector<int> active_;                     // children with one, ascending
  btManifoldArray manifolds_;
  btAlignedObjectArray<const btDbvtNode*> stack_;
};

}  // namespace platform::detail
