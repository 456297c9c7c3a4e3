// Queries of the 3D physics world: rays, sphere sweeps, overlaps and
// penetration tests.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include "platform/physics/detail/physics_world_impl.h"
#include "platform/physics/detail/sphere_sweep.h"

namespace platform {

// Answers spatial questions by filtering colliders twice: a cheap test on whole objects before the
// narrow phase, then an exact one on the single collider that was hit. Rays go through the
// library's ray test, while sphere sweeps first collect the overlaps at the start and then walk
// the broadphase, testing shapes one by one. World queries call Flush before they read the world,
// and the overlap helper relies on its callers for that. Ray and sweep hits are sorted by distance
// before they are returned. The penetration test stands apart: it builds temporary shapes at the
// given poses and does not read the world.
bool PhysicsWorld::Impl::Accept(const ColliderRec* r, LayerMask mask, bool triggers) const {
  if (!r || !r->ref) return false;
  const Collider& c = *r->collider;
  if (!c.IsActiveAndEnabled() || c.DestroyPending()) return false;
  if (r->trigger && !triggers) return false;
  return mask.Contains(c.Object().Layer());
}

// Whether any collider of the object may count as a hit. The library asks
// this of every object the query's bounds touch, before its narrow test,
// which costs far more: a sweep for coins then skips a piñata of bricks,
// and one for bricks the coins.
bool PhysicsWorld::Impl::MayHit(const btCollisionObject* obj, LayerMask mask, bool triggers) const {
  const btCollisionShape* shape = obj ? obj->getCollisionShape() : nullptr;
  if (!shape) return false;
  if (!shape->isCompound()) {
    const auto* r = static_cast<const ColliderRec*>(shape->getUserPointer());
    // A shape without a record passes here, as this test may only rule out objects that surely
    // cannot count. Accept turns the null record down later.
    return !r || Accept(r, mask, triggers);
  }
  const auto* compound = static_cast<const btCompoundShape*>(shape);
  for (int i = 0; i < compound->getNumChildShapes(); ++i) {
    const auto* r = static_cast<const ColliderRec*>(compound->getChildShape(i)->getUserPointer());
    if (!r || Accept(r, mask, triggers)) return true;
  }
  return false;
}

RaycastHit PhysicsWorld::Impl::MakeHit(ColliderRec& r, const glm::vec3& p, const glm::vec3& n, float dist) {
  RaycastHit h;
  h.point = p;
  // A zero normal is kept as it is, since normalizing it would give NaN. Sweep passes one when it
  // has no direction.
  h.normal = glm::length(n) > 0 ? glm::normalize(n) : n;
  h.distance = dist;
  h.collider = Ref<Collider>(r.collider);
  h.rigidbody = Ref<Rigidbody>(r.collider->AttachedRigidbody());
  h.object = Ref<SceneObject>(&r.collider->Object());
  return h;
}

std::vector<RaycastHit> PhysicsWorld::Impl::Ray(const glm::vec3& origin, const glm::vec3& dirIn, float maxDistance, LayerMask mask,
                            QueryTriggerInteraction q, bool all) {
  std::vector<RaycastHit> out;
  // Infinity is allowed as a distance, because it is cut to kFarDistance below; NaN would slip
  // through the comparisons, so it is refused here.
  if (!Finite(origin) || !Finite(dirIn) || std::isnan(maxDistance)) {
    Log::Error("physics: ray cast with a non-finite origin, direction or distance; no hits");
    return out;
  }
  float len = glm::length(dirIn);
  if (len < 1e-12f || maxDistance <= 0) return out;
  Flush();
  // With a unit direction, distances come out in world units whatever length the caller passed:
  // (0, 0, -4) with a distance of 10 ends 10 units away, not 40.
  glm::vec3 dir = dirIn / len;
  float dist = std::min(maxDistance, kFarDistance);
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);
  struct CB : btCollisionWorld::RayResultCallback {
    Impl* impl;
    LayerMask mask;
    bool triggers, all;
    // Filter groups only steer the library's own sweeps; layers and
    // triggers are told apart by MayHit and Accept.
    bool needsCollision(btBroadphaseProxy* p) const override {
      return impl->MayHit(static_cast<const btCollisionObject*>(p->m_clientObject), mask, triggers);
    }
    btVector3 from, to;
    std::vector<std::pair<float, RaycastHit>> hits;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
      // For a compound, the library puts the child's index into the triangle index. Without shape
      // info, -1 is passed on.
      int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      ColliderRec* rec = ColliderOf(r.m_collisionObject, index);
      // Returning the fraction unchanged keeps a refused collider from shortening the ray and
      // hiding what lies behind it.
      if (!impl->Accept(rec, mask, triggers)) return m_closestHitFraction;
      btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                  : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      btVector3 p = from.lerp(to, r.m_hitFraction);
      // The fraction runs from 0 to 1 along the segment, so 0.25 on a ray of 20 units is a
      // distance of 5.
      float d = (to - from).length() * r.m_hitFraction;
      if (all) {
        hits.emplace_back(d, MakeHit(*rec, ToGlm(p), ToGlm(n), d));
        // The fraction stays at its starting value, so the library goes on reporting hits that lie
        // further away.
        return m_closestHitFraction;
      }
      // Narrowing the fraction makes the library drop anything further off, so a later hit is a
      // nearer one and replaces the one stored.
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      hits.clear();
      hits.emplace_back(d, MakeHit(*rec, ToGlm(p), ToGlm(n), d));
      return r.m_hitFraction;
    }
  } cb;
  cb.impl = this;
  cb.mask = mask;
  cb.triggers = HitTriggers(q);
  cb.all = all;
  cb.from = from;
  cb.to = to;
  world.rayTest(from, to, cb);
  // The library reports objects in no promised order of distance, so the list for all hits needs
  // sorting.
  std::stable_sort(cb.hits.begin(), cb.hits.end(), [](auto& x, auto& y) { return x.first < y.first; });
  for (auto& h : cb.hits) out.push_back(std::move(h.second));
  return out;
}

// Runs a contact test with a temporary sphere that is not added to the world. Callers must have
// checked the input and called Flush. The radius is raised to at least kMinScale, so a radius of 0
// still works as a tiny sphere.
std::vector<ColliderRec*> PhysicsWorld::Impl::Overlap(const glm::vec3& center, float radius, LayerMask mask, bool triggers) {
  btSphereShape sphere(std::max(radius, kMinScale));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  struct CB : btCollisionWorld::ContactResultCallback {
    Impl* impl;
    const btCollisionObject* probe;
    LayerMask mask;
    bool triggers;
    std::vector<ColliderRec*> found;
    bool needsCollision(btBroadphaseProxy* p) const override {
      return impl->MayHit(static_cast<const btCollisionObject*>(p->m_clientObject), mask, triggers);
    }
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
      // The probe can be on either side of the pair, so the collider is taken from the other side.
      bool zeroIsProbe = w0->getCollisionObject() == probe;
      ColliderRec* r = zeroIsProbe ? ColliderOfWrap(w1, i1) : ColliderOfWrap(w0, i0);
      // One collider can give several contact points, and one per child or triangle at that; it is
      // listed once.
      if (impl->Accept(r, mask, triggers) && std::find(found.begin(), found.end(), r) == found.end())
        found.push_back(r);
      return 0;
    }
  } cb;
  cb.impl = this;
  cb.probe = &probe;
  cb.mask = mask;
  cb.triggers = triggers;
  world.contactTest(&probe, cb);
  return cb.found;
}

namespace {

// The objects of a sphere sweep, from the broadphase: each shape of an
// object the sweep may hit (each child of a compound whose bounds meet the
// swept bounds) is tested in closed form, or by the library for shapes
// without one. Every hit counts; the nearest per collider is kept.
struct SweepWalk : btBroadphaseRayCallback {
  SweepWalk(PhysicsWorld::Impl& i, const btVector3& o, const btVector3& d, float len, float r, LayerMask m, bool t,
            const std::vector<detail::ColliderRec*>& s)
      : impl(i), from(o), dir(d), length(len), radius(r), mask(m), triggers(t), skip(s), sphere(r) {
    // The broadphase tests boxes with the inverse direction and its signs. A zero component gets a
    // huge inverse instead of a division by zero: (0, 0, -1) gives large, large, -1, with only the
    // last sign set.
    for (int k = 0; k < 3; ++k) {
      m_rayDirectionInverse[k] = d[k] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / d[k];
      m_signs[k] = m_rayDirectionInverse[k] < 0;
    }
    // The limit is in world units because the direction is expected to have length 1.
    m_lambda_max = len;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!impl.MayHit(obj, mask, triggers)) return true;
    const btCollisionShape* shape = obj->getCollisionShape();
    const btTransform& at = obj->getWorldTransform();
    if (!shape->isCompound()) {
      Shape(*obj, *shape, at, static_cast<detail::ColliderRec*>(shape->getUserPointer()));
      return true;
    }
    const auto& compound = *static_cast<const btCompoundShape*>(shape);
    // Both ends of the sweep are brought into the compound's space, and the box around them is
    // widened by the radius. A sweep from x = 0 to 10 with radius 0.5 gives -0.5 to 10.5 on x. The
    // box may take in children the sphere misses; the test in Shape sorts those out.
    const btVector3 a = at.invXform(from), b = at.invXform(from + dir * length);
    const btVector3 reach(radius, radius, radius);
    btVector3 lo = a, hi = a;
    lo.setMin(b);
    hi.setMax(b);
    lo -= reach;
    hi += reach;
    struct Leaf : btDbvt::ICollide {
      SweepWalk& walk;
      const btCollisionObject& obj;
      const btCompoundShape& compound;
      const btTransform& at;
      Leaf(SweepWalk& w, const btCollisionObject& o, const btCompoundShape& c, const btTransform& t)
          : walk(w), obj(o), compound(c), at(t) {}
      // The leaves of the compound's tree store the index of the child.
      void Process(const btDbvtNode* leaf) override { Child(leaf->dataAsInt); }
      void Child(int i) {
        const btCollisionShape* child = compound.getChildShape(i);
        walk.Shape(obj, *child, at * compound.getChildTransform(i), static_cast<detail::ColliderRec*>(child->getUserPointer()));
      }
    } leaf(*this, *obj, compound, at);
    if (const btDbvt* tree = compound.getDynamicAabbTree()) {
      tree->collideTV(tree->m_root, btDbvtVolume::FromMM(lo, hi), leaf);
    } else {
      // Without a tree, the children's bounds are compared with the same box one at a time.
      for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        btVector3 clo, chi;
        compound.getChildShape(i)->getAabb(compound.getChildTransform(i), clo, chi);
        if (TestAabbAgainstAabb2(clo, chi, lo, hi)) leaf.Child(i);
      }
    }
    return true;
  }

  void Shape(const btCollisionObject& obj, const btCollisionShape& shape, const btTransform& at,
             detail::ColliderRec* rec) {
    // MayHit passes a compound as soon as one child fits, so each child still has to be checked
    // for itself.
    if (!impl.Accept(rec, mask, triggers)) return;
    // Colliders that touched the sphere at its start are already in the result at distance 0 and
    // must not appear twice.
    if (std::find(skip.begin(), skip.end(), rec) != skip.end()) return;
    const btVector3 o = at.invXform(from);
    // The transpose of a rotation is its inverse. As the transform has no scale, the local
    // direction keeps its length and hit.t is a world distance.
    const btVector3 d = at.getBasis().transpose() * dir;
    detail::sweep::Hit hit;
    bool found = false;
    switch (shape.getShapeType()) {
      case BOX_SHAPE_PROXYTYPE:
        found = detail::sweep::SphereBox(o, d, length, radius,
                                         static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), hit);
        break;
      case SPHERE_SHAPE_PROXYTYPE:
        found = detail::sweep::SphereSphere(o, d, length, radius, static_cast<const btSphereShape&>(shape).getRadius(),
                                            hit);
        break;
      case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& capsule = static_cast<const btCapsuleShape&>(shape);
        btVector3 axis(0, 0, 0);
        // The half height leaves out the round caps, so this is the end of the inner segment: 1
        // with up axis 1 gives a segment from (0, -1, 0) to (0, 1, 0).
        axis[capsule.getUpAxis()] = capsule.getHalfHeight();
        found = detail::sweep::SphereCapsule(o, d, length, radius, -axis, axis, capsule.getRadius(), hit);
        break;
      }
      default:
        Library(obj, shape, at, rec);
        return;
    }
    if (found) Record(rec, hit.t, at * hit.point, at.getBasis() * hit.normal);
  }

  // A shape with no closed form: the library's own sweep of the one shape.
  void Library(const btCollisionObject& obj, const btCollisionShape& shape, const btTransform& at,
               detail::ColliderRec* rec) {
    struct One : btCollisionWorld::ConvexResultCallback {
      SweepWalk* walk = nullptr;
      detail::ColliderRec* rec = nullptr;
      btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        btVector3 n = normalInWorld ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // The fraction is turned into a distance so that these hits compare with the closed-form
        // ones in Record. The fraction returned below is unchanged, so one hit does not cut the
        // search short.
        walk->Record(rec, float(r.m_hitFraction) * walk->length, r.m_hitPointLocal, n);
        return m_closestHitFraction;
      }
    } one;
    one.walk = this;
    one.rec = rec;
    // The wrapper carries the child's own world transform, not that of the object, so a compound's
    // child is swept where it really sits.
    const btCollisionObjectWrapper wrap(nullptr, &shape, &obj, at, -1, -1);
    const btTransform start(btQuaternion::getIdentity(), from);
    const btTransform end(btQuaternion::getIdentity(), from + dir * length);
    btCollisionWorld::objectQuerySingleInternal(&sphere, start, end, &wrap, one, 0);
  }

  void Record(detail::ColliderRec* rec, float d, const btVector3& point, const btVector3& normal) {
    auto it = best.find(rec);
    // A shape may report several hits, for example one per triangle, so a collider's entry is
    // replaced only by a strictly nearer one.
    if (it == best.end() || d < it->second.first)
      best[rec] = {d, PhysicsWorld::Impl::MakeHit(*rec, ToGlm(point), ToGlm(normal), d)};
  }

  PhysicsWorld::Impl& impl;
  btVector3 from, dir;
  float length, radius;
  LayerMask mask;
  bool triggers;
  // Held by reference: the list must outlive the walk, as the local one in Sweep does.
  const std::vector<detail::ColliderRec*>& skip;
  btSphereShape sphere;
  std::unordered_map<detail::ColliderRec*, std::pair<float, RaycastHit>> best;
};

}  // namespace

std::vector<RaycastHit> PhysicsWorld::Impl::Sweep(const glm::vec3& origin, float radius, const glm::vec3& dirIn, float maxDistance,
                              LayerMask mask, QueryTriggerInteraction q) {
  std::vector<RaycastHit> out;
  if (!Finite(origin) || !Finite(dirIn) || !std::isfinite(radius) || std::isnan(maxDistance) || radius < 0) {
    Log::Error("physics: sphere cast with a non-finite origin, direction, radius or distance; no hits");
    return out;
  }
  Flush();
  bool triggers = HitTriggers(q);
  float len = glm::length(dirIn);
  // A direction of almost no length becomes zero, which still allows the overlaps at the start to
  // be reported.
  glm::vec3 dir = len > 1e-12f ? dirIn / len : glm::vec3(0);
  std::vector<ColliderRec*> start = Overlap(origin, radius, mask, triggers);
  // A sphere that already touches a collider has no single point of entry, so the point is zero
  // and the normal faces back along the sweep. These hits come first, as their distance is 0.
  for (ColliderRec* r : start) out.push_back(MakeHit(*r, glm::vec3(0), -dir, 0));
  if (len <= 1e-12f || maxDistance <= 0) return out;
  float dist = std::min(maxDistance, kFarDistance);
  // The radius has the same lower bound as in Overlap, so both stages use the same sphere.
  SweepWalk walk(*this, ToBt(origin), ToBt(dir), dist, std::max(radius, kMinScale), mask, triggers, start);
  const btVector3 reach(walk.radius, walk.radius, walk.radius);
  // The broadphase sees a thin ray, so the boxes it tests are widened by the radius on every side.
  // Without that, objects the sphere only grazes would be missed.
  broadphase.rayTest(walk.from, walk.from + walk.dir * dist, walk, -reach, reach);
  auto& best = walk.best;
  std::vector<std::pair<float, RaycastHit>> sorted;
  // The map has no useful order, so its hits are moved into a list and sorted by distance.
  for (auto& [rec, h] : best) sorted.push_back(std::move(h));
  std::stable_sort(sorted.begin(), sorted.end(), [](auto& x, auto& y) { return x.first < y.first; });
  for (auto& h : sorted) out.push_back(std::move(h.second));
  return out;
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit* hit, float maxDistance,
                           LayerMask mask, QueryTriggerInteraction triggers) {
  auto hits = impl_->Ray(origin, direction, maxDistance, mask, triggers, false);
  if (hits.empty()) return false;
  // In closest mode the list holds at most one hit. On a miss the caller's structure is left
  // untouched.
  if (hit) *hit = std::move(hits.front());
  return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                                 float maxDistance, LayerMask mask, QueryTriggerInteraction triggers) {
  return impl_->Ray(origin, direction, maxDistance, mask, triggers, true);
}

std::vector<RaycastHit> PhysicsWorld::SphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                                    float maxDistance, LayerMask mask,
                                                    QueryTriggerInteraction triggers) {
  return impl_->Sweep(origin, radius, direction, maxDistance, mask, triggers);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, LayerMask mask,
                                                   QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  if (!Finite(center) || !std::isfinite(radius) || radius < 0) {
    Log::Error("physics: overlap sphere with a non-finite centre or radius; nothing found");
    return out;
  }
  // Overlap does not flush by itself, so pending changes have to be applied here first.
  impl_->Flush();
  for (detail::ColliderRec* r : impl_->Overlap(center, radius, mask, impl_->HitTriggers(triggers)))
    out.push_back(r->collider);
  return out;
}

bool PhysicsWorld::ComputePenetration(const Collider& a, const glm::vec3& positionA, const glm::quat& rotationA,
                                      const Collider& b, const glm::vec3& positionB, const glm::quat& rotationB,
                                      glm::vec3* direction, float* distance) {
  // Cleared up front, so each return of false below leaves both outputs at zero.
  if (direction) *direction = glm::vec3(0);
  if (distance) *distance = 0;
  if (!Finite(positionA) || !Finite(positionB) || !Finite(rotationA) || !Finite(rotationB)) {
    Log::Error("physics: penetration test with a non-finite pose; reported as apart", &a);
    return false;
  }
  // The scale comes from the colliders' transforms, while position and rotation come from the
  // arguments; a pose can thus be tried without moving anything.
  auto shapeA = Impl::MakeShape(a, a.GetTransform().LossyScale());
  auto shapeB = Impl::MakeShape(b, b.GetTransform().LossyScale());
  // The solver handles only convex shapes, so a pair with a non-convex one is reported as not
  // overlapping.
  if (!shapeA->isConvex() || !shapeB->isConvex()) return false;
  glm::quat qa = glm::normalize(rotationA), qb = glm::normalize(rotationB);
  // The collider's centre is scaled, then turned, then moved: centre (0, 1, 0) at scale 2,
  // unrotated at (5, 0, 0), ends at (5, 2, 0).
  glm::vec3 ca = positionA + qa * (a.Center() * a.GetTransform().LossyScale());
  glm::vec3 cb = positionB + qb * (b.Center() * b.GetTransform().LossyScale());
  btTransform ta(ToBt(qa), ToBt(ca)), tb(ToBt(qb), ToBt(cb));
  btGjkEpaSolver2::sResults res;
  bool hit = btGjkEpaSolver2::Penetration(static_cast<btConvexShape*>(shapeA.get()), ta,
                                          static_cast<btConvexShape*>(shapeB.get()), tb, ToBt(cb - ca), res);
  // An overlap has a negative distance, so -0.25 is returned as a depth of 0.25; shapes that
  // merely touch at 0 do not count.
  if (!hit || res.distance >= 0) return false;
  // The solver's normal points the way a must move to leave b.
  if (direction) *direction = glm::normalize(ToGlm(res.normal));
  if (distance) *distance = -float(res.distance);
  return true;
}

}  // namespace platform
