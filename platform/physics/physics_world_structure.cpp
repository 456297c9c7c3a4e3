// Structural changes of the 3D physics world: colliders, bodies and their
// library shapes entering, changing and leaving, applied in Flush when the
// library's world may change.
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include "platform/physics/detail/physics_world_impl.h"

namespace platform {

void PhysicsWorld::Impl::BuildShape(ColliderRec& r) {
  bool absurd = false;
  r.shape = MakeShape(*r.collider, r.scale, &absurd);
  if (absurd && !r.badInputLogged) {
    r.badInputLogged = true;
    Log::Error("collider '" + r.collider->Object().Name() +
                   "': size times scale beyond 1e6 (the physics layer's sane range); a small sphere stands in",
               r.collider);
  }
  r.shape->setUserPointer(&r);
  r.shapeDirty = false;
}

std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::MakeShape(const Collider& c, const glm::vec3& scaleIn, bool* absurd) {
  glm::vec3 s = SafeScale(scaleIn);
  if (absurd) *absurd = false;
  // The shape's extent as scaled: beyond the sane size the library fails.
  float extent = 0;
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    glm::vec3 e = glm::abs(box->Size()) * s;
    extent = std::max({e.x, e.y, e.z});
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    extent = std::abs(sphere->Radius()) * std::max({s.x, s.y, s.z});
  } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
    extent = std::max(std::abs(cap->Radius()), std::abs(cap->Height())) * std::max({s.x, s.y, s.z});
  } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
    for (const glm::vec3& p : mesh->Points()) {
      glm::vec3 q = glm::abs(p * s);
      extent = std::max({extent, q.x, q.y, q.z});
    }
  }
  if (!Finite(scaleIn) || !std::isfinite(extent) || extent > kMaxPhysicsSize) {
    if (absurd) *absurd = true;
    return std::make_unique<btSphereShape>(0.01f);
  }
  std::unique_ptr<btCollisionShape> shape;
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    glm::vec3 half = glm::max(glm::abs(box->Size()) * s * 0.5f, glm::vec3(kMinScale));
    float minHalf = std::min({half.x, half.y, half.z});
    auto* b = new btBoxShape(ToBt(half));
    // The margin sits inside a box's extents; it must stay below the
    // smallest half extent, and small shapes want a thin one.
    b->setMargin(std::min(kDefaultMargin, 0.25f * minHalf));
    b->setImplicitShapeDimensions(ToBt(half) - btVector3(1, 1, 1) * b->getMargin());
    shape.reset(b);
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    float r = std::max(std::abs(sphere->Radius()) * std::max({s.x, s.y, s.z}), kMinScale);
    shape = std::make_unique<btSphereShape>(r);
  } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
    int axis = std::clamp(cap->Direction(), 0, 2);
    float rs = 0;
    for (int i = 0; i < 3; ++i)
      if (i != axis) rs = std::max(rs, s[i]);
    float r = std::max(std::abs(cap->Radius()) * rs, kMinScale);
    float h = std::max(std::abs(cap->Height()) * s[axis] - 2 * r, 0.f);
    if (axis == 0) shape = std::make_unique<btCapsuleShapeX>(r, h);
    else if (axis == 1) shape = std::make_unique<btCapsuleShape>(r, h);
    else shape = std::make_unique<btCapsuleShapeZ>(r, h);
  } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
    auto* hull = new btConvexHullShape();
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const glm::vec3& p : mesh->Points()) {
      glm::vec3 q = p * s;
      if (!Finite(q)) continue;
      hull->addPoint(ToBt(q), false);
      lo = glm::min(lo, q);
      hi = glm::max(hi, q);
    }
    if (hull->getNumPoints() < 4) {
      delete hull;
      // No points yet is the normal state right after AddComponent.
      if (!mesh->Points().empty())
        Log::Error("mesh collider '" + c.Object().Name() + "' has fewer than 4 usable points; a small sphere stands in", &c);
      shape = std::make_unique<btSphereShape>(0.01f);
    } else {
      hull->recalcLocalAabb();
      glm::vec3 half = (hi - lo) * 0.5f;
      // A hull's margin grows it outwards: keep it a small share of the
      // thinnest extent so that coins lie flat on the ground.
      hull->setMargin(std::min(kDefaultMargin, 0.1f * std::max(std::min({half.x, half.y, half.z}), kMinScale)));
      shape.reset(hull);
    }
  } else {
    shape = std::make_unique<btSphereShape>(0.01f);
  }
  return shape;
}

// The collider's centre in world space, and its rotation.
void PhysicsWorld::Impl::ColliderWorldPose(const Collider& c, glm::vec3& pos, glm::quat& rot) {
  const Transform& t = c.GetTransform();
  pos = t.TransformPoint(c.Center());
  rot = t.Rotation();
}

// Pose of a collider relative to its body's transform.
btTransform PhysicsWorld::Impl::RelativePose(const Collider& c, const Rigidbody& b) {
  glm::vec3 cp;
  glm::quat cr;
  ColliderWorldPose(c, cp, cr);
  const Transform& bt = b.GetTransform();
  glm::quat inv = glm::inverse(bt.Rotation());
  return MakeBt(inv * (cp - bt.Position()), inv * cr);
}

// Bodies resting on an object that leaves, changes or is moved by game
// code must not stay asleep in mid-air: the library wakes nobody then.
void PhysicsWorld::Impl::WakeTouching(const btCollisionObject* obj) {
  int n = dispatcher.getNumManifolds();
  btPersistentManifold** manifolds = n > 0 ? dispatcher.getInternalManifoldPointer() : nullptr;
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = manifolds[i];
    if (m->getNumContacts() == 0) continue;
    const btCollisionObject* other = m->getBody0() == obj ? m->getBody1() : m->getBody1() == obj ? m->getBody0() : nullptr;
    if (other && !other->isStaticOrKinematicObject() && !other->isActive())
      const_cast<btCollisionObject*>(other)->activate(true);
  }
}

void PhysicsWorld::Impl::RemoveFromWorld(btRigidBody* rb) {
  WakeTouching(rb);
  world.DropPredictedContactsOf(rb);
  world.removeRigidBody(rb);
}

BodyRec* PhysicsWorld::Impl::FindBody(const Collider& c) const {
  for (const Transform* t = &c.GetTransform(); t; t = t->Parent()) {
    if (!bodyObjects.count(&t->Object())) continue;
    for (Component* comp : t->Object().Components())
      if (comp->IsA<Rigidbody>()) {
        auto* b = static_cast<Rigidbody*>(comp);
        if (b->rec_ && !b->DestroyPending()) return b->rec_;
      }
  }
  return nullptr;
}

// Whether the nearest body above the collider is enabled but not yet in the
// world: during a replay its queued registration then adopts the collider.
bool PhysicsWorld::Impl::AwaitsBody(const Collider& c) const {
  for (const Transform* t = &c.GetTransform(); t; t = t->Parent())
    for (Component* comp : t->Object().Components())
      if (comp->IsA<Rigidbody>()) {
        auto* b = static_cast<Rigidbody*>(comp);
        if (b->DestroyPending()) continue;
        if (b->rec_) return false;
        if (b->IsActiveAndEnabled()) return true;
      }
  return false;
}

// The colliders no body adopted during the replay take their place now.
void PhysicsWorld::Impl::AttachAwaiting() {
  auto list = std::move(awaitingBody);
  awaitingBody.clear();
  for (ColliderRec* r : list)
    if (r->collider && !r->body && !r->own) Attach(*r, FindBody(*r->collider));
}

void PhysicsWorld::Impl::MarkBodyDirty(BodyRec* b) {
  if (!b->shapeDirty) {
    b->shapeDirty = true;
  }
  if (std::find(dirtyBodies.begin(), dirtyBodies.end(), b) == dirtyBodies.end()) dirtyBodies.push_back(b);
}

void PhysicsWorld::Impl::MarkStaticDirty(ColliderRec* c) {
  if (std::find(dirtyStatics.begin(), dirtyStatics.end(), c) == dirtyStatics.end()) dirtyStatics.push_back(c);
}

void PhysicsWorld::Impl::AddColliderNow(Collider& c) {
  if (c.rec_) return;
  ObjectColliders& counted = collidersPerObject[&c.Object()];
  if (counted.count >= maxCollidersPerObject) {
    if (!counted.reported) {
      counted.reported = true;
      Log::Error("physics: object '" + c.Object().Name() + "' has more than " +
                 std::to_string(maxCollidersPerObject) +
                 " colliders (project.json physics.maxCollidersPerObject); the others are left out of the physics world");
    }
    return;
  }
  ++counted.count;
  auto rec = std::make_unique<ColliderRec>();
  rec->world = this;
  rec->collider = &c;
  rec->transform = &c.GetTransform();
  rec->ref = Ref<Collider>(&c);
  rec->serial = nextSerial++;
  rec->scale = c.GetTransform().LossyScale();
  rec->version = c.GetTransform().Version();
  rec->layer = c.Object().Layer();
  rec->trigger = c.IsTrigger();
  ReadMaterial(*rec);
  c.rec_ = rec.get();
  ColliderRec* r = rec.get();
  colliders.push_back(std::move(rec));
  if (replaying && AwaitsBody(c)) {
    awaitingBody.push_back(r);
    return;
  }
  Attach(*r, FindBody(c));
}

// Puts a collider on a body (or static when none).
void PhysicsWorld::Impl::Attach(ColliderRec& r, BodyRec* body) {
  r.body = body;
  r.tag = ObjTag{body, &r, &r};
  r.listenMade = 0;
  looseDirty = true;
  materialClassDirty = true;
  r.sideListens = false;
  collidersAttached = true;
  if (r.shapeDirty || !r.shape) BuildShape(r);
  if (body && !r.trigger) {
    r.local = RelativePose(*r.collider, *body->body);
    body->solids.push_back(&r);
    body->grown = true;
    MarkBodyDirty(body);
    return;
  }
  // Own library object: a static collider or a trigger following a body.
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, r.shape.get());
  r.own = bodyPool.Make(info);
  r.own->setUserPointer(&r.tag);
  int flags = r.own->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (body) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    r.local = RelativePose(*r.collider, *body->body);
    body->triggers.push_back(&r);
    r.own->setWorldTransform(body->rb->getWorldTransform() * r.local);
  } else {
    glm::vec3 p;
    glm::quat q;
    ColliderWorldPose(*r.collider, p, q);
    if (Finite(p) && Finite(q)) r.own->setWorldTransform(MakeBt(p, q));
  }
  r.own->setCollisionFlags(flags);
  r.own->setFriction(r.friction);
  r.own->setRestitution(r.bounce);
  world.addRigidBody(r.own.get());
  if (body) r.own->setActivationState(DISABLE_DEACTIVATION);
}

void PhysicsWorld::Impl::Detach(ColliderRec& r) {
  looseDirty = true;
  if (r.own) {
    RemoveFromWorld(r.own.get());
    r.own.reset();
    std::erase(dirtyStatics, &r);
  }
  if (BodyRec* b = r.body) {
    if (auto it = std::find(b->solids.begin(), b->solids.end(), &r); it != b->solids.end()) {
      b->solids.erase(it);
      if (b->tag.plain == &r) b->tag.plain = nullptr;
      // The body's library shape may point at this one until it is rebuilt.
      r.shape->setUserPointer(nullptr);
      b->retired.push_back(std::move(r.shape));
      r.shapeDirty = true;
      MarkBodyDirty(b);
    }
    std::erase(b->triggers, &r);
  }
  r.body = nullptr;
}

void PhysicsWorld::Impl::RemoveColliderNow(ColliderRec* r) {
  Detach(*r);
  std::erase(awaitingBody, r);
  std::erase(dirtyStatics, r);
  if (r->collider) {
    r->collider->rec_ = nullptr;
    if (auto counted = collidersPerObject.find(&r->collider->Object());
        counted != collidersPerObject.end() && --counted->second.count <= 0)
      collidersPerObject.erase(counted);
  }
  if (r->shape) r->shape->setUserPointer(nullptr);
  auto it = std::find_if(colliders.begin(), colliders.end(), [&](auto& p) { return p.get() == r; });
  if (it != colliders.end()) {
    std::swap(*it, colliders.back());
    colliders.pop_back();
  }
  ResetIfEmpty();
}

void PhysicsWorld::Impl::ResetIfEmpty() {
  // The broadphase numbers its objects and shapes its tree by everything
  // that ever entered; the order of pairs, and so of the solver's work,
  // follows. Emptied (a scene switch takes everything out), it starts
  // afresh, so that a scene opened again steps as it did when first opened.
  if (colliders.empty() && bodies.empty() && world.getNumCollisionObjects() == 0) broadphase.resetPool(&dispatcher);
}

void PhysicsWorld::Impl::AddBodyNow(Rigidbody& b) {
  if (b.rec_) return;
  auto rec = std::make_unique<BodyRec>();
  BodyRec* r = rec.get();
  r->body = &b;
  r->transform = &b.GetTransform();
  r->ref = Ref<Rigidbody>(&b);
  r->tag = ObjTag{r, nullptr, nullptr};
  const Transform& t = b.GetTransform();
  glm::vec3 p = t.Position();
  glm::quat q = t.Rotation();
  btTransform start = Finite(p) && Finite(q) ? MakeBt(p, q) : btTransform::getIdentity();
  r->compound = std::make_unique<btCompoundShape>(true, 0);
  btRigidBody::btRigidBodyConstructionInfo info(b.Mass(), nullptr, r->compound.get());
  info.m_startWorldTransform = start;
  r->rb = bodyPool.Make(info);
  r->rb->setUserPointer(&r->tag);
  r->rb->setCollisionFlags(r->rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  r->rb->setLinearVelocity(ToBt(b.velocity_));
  r->rb->setAngularVelocity(ToBt(b.angularVelocity_));
  b.velocity_ = b.angularVelocity_ = glm::vec3(0);
  r->version = t.Version();
  r->scale = t.LossyScale();
  r->lastWritten = start;
  r->curPos = r->prevPos = p;
  r->curRot = r->prevRot = q;
  r->depth = Depth(t);
  b.rec_ = r;
  ++bodyObjects[&b.Object()];
  bodies.push_back(std::move(rec));
  writeOrderDirty = true;
  // Adopt the colliders of the subtree for which this is now the nearest body.
  b.Object().ForEachInSubtree([&](SceneObject& o) {
    for (Component* comp : o.Components())
      if (comp->IsA<Collider>()) {
        auto* c = static_cast<Collider*>(comp);
        if (c->rec_ && FindBody(*c) == r && c->rec_->body != r) {
          Detach(*c->rec_);
          Attach(*c->rec_, r);
        }
      }
  });
  MarkBodyDirty(r);
  r->propsDirty = true;
  // Joints waiting for this body.
  for (auto& j : joints) j->dirty = true;
}

void PhysicsWorld::Impl::RemoveBodyNow(BodyRec* r) {
  // Joints on or to this body go first: they point at its library body.
  for (auto& j : joints)
    if (j->a == r || j->b == r) DropConstraint(*j);
  if (r->inWorld) RemoveFromWorld(r->rb.get());
  r->inWorld = false;
  if (r->interpolating) --interpolatingBodies;
  std::vector<ColliderRec*> mine = r->solids;
  mine.insert(mine.end(), r->triggers.begin(), r->triggers.end());
  for (ColliderRec* c : mine) Detach(*c);
  r->body->rec_ = nullptr;
  if (auto at = bodyObjects.find(&r->body->Object()); at != bodyObjects.end() && --at->second <= 0)
    bodyObjects.erase(at);
  std::erase(dirtyBodies, r);
  writeOrderDirty = true;
  auto it = std::find_if(bodies.begin(), bodies.end(), [&](auto& p) { return p.get() == r; });
  std::unique_ptr<BodyRec> owned = std::move(*it);
  std::swap(*it, bodies.back());
  bodies.pop_back();
  // The colliders fall to the next body up, or become static.
  for (ColliderRec* c : mine)
    if (c->collider && c->ref) Attach(*c, FindBody(*c->collider));
  ResetIfEmpty();
}

// A compound body that only lost colliders (bricks knocked out of a
// piñata's shell, a rope's segments taking bodies of their own) drops their
// children in place and stays in the world with its pairs: building a shell
// of hundreds of children anew, and the pairs of everything around it, cost
// more than the rest of such a frame. Anything else goes through the full
// rebuild; this returns false, having changed nothing, when it must.
static bool NearPose(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-8f && std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1) < 1e-6f;
}

bool PhysicsWorld::Impl::ShrinkInPlace(BodyRec& b) {
  if (!b.inWorld || b.grown || b.retired.empty() || !b.compound || b.solids.size() < 2) return false;
  if (b.rb->getCollisionShape() != b.compound.get()) return false;
  uint32_t layerBits = 0, collideMask = 0;
  for (ColliderRec* c : b.solids) {
    if (c->shapeDirty || !c->shape) return false;
    layerBits |= 1u << c->layer;
    collideMask |= matrix[c->layer];
  }
  if (layerBits != b.layerBits || collideMask != b.collideMask) return false;
  for (ColliderRec* t : b.triggers)
    if (t->shapeDirty || !t->shape) return false;
  btCompoundShape& compound = *b.compound;
  if (compound.getNumChildShapes() != int(b.solids.size() + b.retired.size())) return false;
  // Every remaining child must stand where its collider now is, to within
  // what the world poses of a body far from the origin round to.
  size_t kept = 0;
  for (int i = 0; i < compound.getNumChildShapes(); ++i) {
    const auto* c = static_cast<const ColliderRec*>(compound.getChildShape(i)->getUserPointer());
    if (!c) continue;
    if (!c->collider || c->body != &b || !NearPose(RelativePose(*c->collider, *b.body), compound.getChildTransform(i)))
      return false;
    ++kept;
  }
  if (kept != b.solids.size()) return false;
  // By index from the end, so each removal moves an already kept child
  // into the gap, with the bounds worked out once at the end.
  std::vector<const btCollisionShape*> gone;
  for (auto& shape : b.retired) gone.push_back(shape.get());
  std::sort(gone.begin(), gone.end());
  for (int i = compound.getNumChildShapes() - 1; i >= 0; --i)
    if (std::binary_search(gone.begin(), gone.end(), compound.getChildShape(i))) compound.removeChildShapeByIndex(i);
  compound.recalculateLocalAabb();
  if (compound.getNumChildShapes() != int(b.solids.size())) {
    Log::Error("physics: a body's shape lost other children than its colliders; rebuilt");
    return false;
  }
  b.retired.clear();
  ApplyProps(b);
  b.shapeDirty = false;
  world.updateSingleAabb(b.rb.get());
  if (!b.body->IsKinematic() && !b.body->sleepRequested_) b.rb->activate(true);
  return true;
}

void PhysicsWorld::Impl::RebuildBody(BodyRec& b) {
  if (ShrinkInPlace(b)) return;
  bool wasIn = b.inWorld;
  if (wasIn) RemoveFromWorld(b.rb.get());
  b.inWorld = false;
  for (ColliderRec* c : b.solids) {
    if (c->shapeDirty || !c->shape) BuildShape(*c);
    c->local = RelativePose(*c->collider, *b.body);
  }
  b.layerBits = 0;
  b.collideMask = 0;
  for (ColliderRec* c : b.solids) {
    b.layerBits |= 1u << c->layer;
    b.collideMask |= matrix[c->layer];
  }
  std::unique_ptr<btCompoundShape> old = std::move(b.compound);
  if (b.solids.size() == 1 && SamePose(b.solids[0]->local, btTransform::getIdentity())) {
    b.rb->setCollisionShape(b.solids[0]->shape.get());
    b.tag.plain = b.solids[0];
  } else {
    b.tag.plain = nullptr;
    b.compound = std::make_unique<btCompoundShape>(b.solids.size() > 4, int(b.solids.size()));
    for (ColliderRec* c : b.solids) b.compound->addChildShape(c->local, c->shape.get());
    b.rb->setCollisionShape(b.compound.get());
  }
  old.reset();
  b.retired.clear();
  for (ColliderRec* t : b.triggers) {
    if (t->shapeDirty || !t->shape) {
      RemoveFromWorld(t->own.get());
      BuildShape(*t);
      t->own->setCollisionShape(t->shape.get());
      world.addRigidBody(t->own.get());
      t->own->setActivationState(DISABLE_DEACTIVATION);
    }
  }
  ApplyProps(b);
  b.shapeDirty = false;
  b.grown = false;
  int group = 0, mask = 0;
  SweepFilter(*b.body, group, mask);
  world.addRigidBody(b.rb.get(), group, mask);
  b.inWorld = true;
  if (b.body->IsKinematic()) b.rb->setActivationState(DISABLE_DEACTIVATION);
  else if (b.body->sleepRequested_) {
    b.rb->setActivationState(ISLAND_SLEEPING);
    b.body->sleepRequested_ = false;
  } else {
    b.rb->forceActivationState(ACTIVE_TAG);
    b.rb->activate(true);
  }
}

float PhysicsWorld::Impl::DragToDamping(float drag) const {
  if (drag <= 0) return 0;
  float f = 1.f / (1.f + drag * dampingDt);
  return std::clamp(1.f - std::pow(f, 1.f / dampingDt), 0.f, 1.f);
}

// Mass, inertia, damping, gravity, freezes and kinematic flags.
void PhysicsWorld::Impl::ApplyProps(BodyRec& b) {
  Rigidbody& body = *b.body;
  btRigidBody& rb = *b.rb;
  int flags = rb.getCollisionFlags();
  if (body.IsKinematic()) {
    rb.setMassProps(0, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  } else {
    btVector3 inertia(1, 1, 1);
    if (!b.solids.empty()) rb.getCollisionShape()->calculateLocalInertia(body.Mass(), inertia);
    else inertia *= body.Mass();
    float floor = body.Mass() * 1e-6f;
    inertia.setMax(btVector3(floor, floor, floor));
    rb.setMassProps(body.Mass(), inertia);
    flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
  }
  rb.setCollisionFlags(flags);
  rb.updateInertiaTensor();
  rb.setDamping(DragToDamping(body.Drag()), DragToDamping(body.AngularDrag()));
  if (body.UseGravity()) {
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(ToBt(gravity));
  } else {
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(btVector3(0, 0, 0));
  }
  int32_t k = body.Constraints();
  rb.setLinearFactor(btVector3(k & kFreezePositionX ? 0 : 1, k & kFreezePositionY ? 0 : 1, k & kFreezePositionZ ? 0 : 1));
  rb.setAngularFactor(btVector3(k & kFreezeRotationX ? 0 : 1, k & kFreezeRotationY ? 0 : 1, k & kFreezeRotationZ ? 0 : 1));
  rb.setSleepingThresholds(sleepLinear, sleepAngular);
  ApplyContinuous(b);
  bool interpolating = body.Interpolation() == RigidbodyInterpolation::Interpolate;
  interpolatingBodies += int(interpolating) - int(b.interpolating);
  b.interpolating = interpolating;
  b.frozen = body.Constraints() != kConstraintsNone && !body.IsKinematic();
  b.propsDirty = false;
}

// Continuous collision: when a body moves more than half its thinnest
// extent in a step, the library sweeps a sphere a little smaller than that
// extent along the move and stops the body where the sphere first touches
// something, so a fast thin coin cannot step over a slab. The library's
// sweep keeps to the body's own filter group and mask (pairs themselves
// are filtered by the layer's overlap filter, which ignores them), so
// Continuous sweeps against static and kinematic colliders only, and
// ContinuousDynamic against everything.
void PhysicsWorld::Impl::ApplyContinuous(BodyRec& b) {
  btRigidBody& rb = *b.rb;
  if (b.body->CollisionDetection() == CollisionDetectionMode::Discrete || b.body->IsKinematic()) {
    rb.setCcdMotionThreshold(0);
    rb.setCcdSweptSphereRadius(0);
  } else {
    btVector3 lo, hi;
    rb.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 ext = hi - lo;
    float thinnest = std::max(std::min({ext.x(), ext.y(), ext.z()}), 0.001f);
    rb.setCcdMotionThreshold(thinnest * 0.5f);
    rb.setCcdSweptSphereRadius(thinnest * 0.4f);
  }
  if (b.inWorld && rb.getBroadphaseHandle()) {
    int group = 0, mask = 0;
    SweepFilter(*b.body, group, mask);
    rb.getBroadphaseHandle()->m_collisionFilterGroup = group;
    rb.getBroadphaseHandle()->m_collisionFilterMask = mask;
  }
}

void PhysicsWorld::Impl::SweepFilter(const Rigidbody& body, int& group, int& mask) {
  using F = btBroadphaseProxy;
  if (body.IsKinematic()) {
    group = F::StaticFilter;
    mask = F::AllFilter ^ F::StaticFilter;
    return;
  }
  group = F::DefaultFilter;
  mask = body.CollisionDetection() == CollisionDetectionMode::Continuous ? F::StaticFilter : F::AllFilter;
}

// Settings that need the body out of the world and back (kinematic
// switches) go through a rebuild; the rest apply in place.
void PhysicsWorld::Impl::BodyPropsChanged(BodyRec& b) {
  bool kinematicNow = b.rb->isKinematicObject();
  if (!b.inWorld) {
    // Not built yet (it joined this frame): it is built with its settings
    // at the next flush, together with whatever else joined.
    MarkBodyDirty(&b);
    return;
  }
  if (kinematicNow != b.body->IsKinematic()) {
    MarkBodyDirty(&b);
    if (!stepping && !dispatching) Flush();
    return;
  }
  ApplyProps(b);
  if (!b.body->IsKinematic()) b.rb->activate(true);
}

// Applies queued registrations and rebuilds what changed, when the
// library's world may be changed.
void PhysicsWorld::Impl::Flush() {
  // A registration replayed from the queue that flushes (a body joining or
  // leaving) leaves its rebuild to this flush: a contact hook that takes a
  // hundred colliders off a body and gives each a body of its own then
  // rebuilds that body once, not once per collider.
  if (stepping || dispatching || replaying) return;
  if (!queue.empty()) {
    auto q = std::move(queue);
    queue.clear();
    replaying = true;
    for (auto& f : q) f();
    replaying = false;
    AttachAwaiting();
  }
  for (size_t i = 0; i < dirtyStatics.size(); ++i) {
    ColliderRec* c = dirtyStatics[i];
    if (!c->own) continue;
    RemoveFromWorld(c->own.get());
    if (c->shapeDirty) {
      BuildShape(*c);
      c->own->setCollisionShape(c->shape.get());
    }
    world.addRigidBody(c->own.get());
    if (c->body) c->own->setActivationState(DISABLE_DEACTIVATION);
  }
  dirtyStatics.clear();
  if (!dirtyBodies.empty()) {
    auto list = std::move(dirtyBodies);
    dirtyBodies.clear();
    for (BodyRec* b : list)
      if (b->shapeDirty || b->propsDirty) RebuildBody(*b);
  }
  for (auto& j : joints) {
    if (j->constraint && !j->connectedSeen.SameTarget(j->joint->connectedBody)) DropConstraint(*j);
    if (j->dirty && !j->constraint) BuildJoint(*j);
  }
}

int PhysicsWorld::BodyCount() const { return int(impl_->bodies.size()); }
int PhysicsWorld::ColliderCount() const { return int(impl_->colliders.size()); }
int PhysicsWorld::JointCount() const {
  int n = 0;
  for (auto& j : impl_->joints) n += j->constraint ? 1 : 0;
  return n;
}
bool PhysicsWorld::Dispatching() const { return impl_->dispatching; }

void PhysicsWorld::AddCollider(Collider& c) {
  Ref<Collider> ref(&c);
  impl_->Run([this, ref] {
    // The shape is built at the next flush (the next step or query, or any
    // other structural change): a body joined by many colliders in a row,
    // as a template's children waking one by one, is then rebuilt once
    // instead of once per collider.
    if (Collider* x = ref.Get(); x && x->IsActiveAndEnabled() && !x->rec_) impl_->AddColliderNow(*x);
  });
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  Ref<Collider> ref(&c);
  auto remove = [this, ref] {
    Collider* x = ref.Get();
    if (x && x->rec_ && !x->IsActiveAndEnabled()) impl_->RemoveColliderNow(x->rec_);
  };
  // A destroyed collider cannot wait: its memory goes at the end of the frame.
  if (c.DestroyPending() && !impl_->stepping) {
    if (c.rec_) impl_->RemoveColliderNow(c.rec_);
    return;
  }
  impl_->Run(remove);
}

void PhysicsWorld::ColliderChanged(Collider& c) {
  detail::ColliderRec* r = c.rec_;
  if (!r) return;
  impl_->ReadMaterial(*r);
  impl_->materialClassDirty = true;
  if (r->trigger != c.IsTrigger()) {
    // A trigger switch moves it between a body's shape and its own object.
    Ref<Collider> ref(&c);
    impl_->Run([this, ref] {
      Collider* x = ref.Get();
      if (!x || !x->rec_) return;
      detail::ColliderRec* rec = x->rec_;
      impl_->Detach(*rec);
      rec->trigger = x->IsTrigger();
      impl_->Attach(*rec, impl_->FindBody(*x));
      impl_->Flush();
    });
    return;
  }
  r->shapeDirty = true;
  if (r->body) impl_->MarkBodyDirty(r->body);
  else impl_->MarkStaticDirty(r);
  impl_->Flush();
}

void PhysicsWorld::AddBody(Rigidbody& b) {
  Ref<Rigidbody> ref(&b);
  impl_->Run([this, ref] {
    if (Rigidbody* x = ref.Get(); x && x->IsActiveAndEnabled() && !x->rec_) {
      // The body and the one it takes colliders from are rebuilt at the
      // next flush (the next step or query): a rope of four segments waking
      // in one frame then rebuilds the piñata-sized body above it once.
      impl_->AddBodyNow(*x);
    }
  });
}

void PhysicsWorld::RemoveBody(Rigidbody& b) {
  if (b.DestroyPending() && !impl_->stepping) {
    if (b.rec_) {
      impl_->RemoveBodyNow(b.rec_);
      impl_->Flush();
    }
    return;
  }
  Ref<Rigidbody> ref(&b);
  impl_->Run([this, ref] {
    Rigidbody* x = ref.Get();
    if (x && x->rec_ && !x->IsActiveAndEnabled()) {
      impl_->RemoveBodyNow(x->rec_);
      impl_->Flush();
    }
  });
}

void PhysicsWorld::BodyChanged(Rigidbody& b) {
  if (b.rec_) impl_->BodyPropsChanged(*b.rec_);
}

}  // namespace platform
