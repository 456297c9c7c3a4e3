// The two ends of a step of the 3D physics world: game code's changes
// pushed into the library before it, simulated poses written back to
// transforms after it, and the interpolated poses of the frame.
#include "platform/physics/detail/physics_world_impl.h"

namespace platform {

void PhysicsWorld::Impl::ReadMaterial(ColliderRec& r) {
  PhysicsMaterial* m = r.collider->SharedMaterial();
  if (m && std::none_of(watched.begin(), watched.end(), [&](const MaterialWatch& w) { return w.material == m; }))
    watched.push_back(MaterialWatch{Ref<PhysicsMaterial>(m), m, m->dynamicFriction, m->bounciness,
                                    m->frictionCombine, m->bounceCombine});
  float f = m ? m->dynamicFriction : defaults.friction;
  float bo = m ? m->bounciness : defaults.bounce;
  auto fm = m ? m->frictionCombine : defaults.frictionMode;
  auto bm = m ? m->bounceCombine : defaults.bounceMode;
  if (!std::isfinite(f) || f < 0) f = 0;
  if (!std::isfinite(bo)) bo = 0;
  bo = std::clamp(bo, 0.f, 1.f);
  if (m != r.material || f != r.friction || bo != r.bounce || fm != r.frictionMode || bm != r.bounceMode) {
    r.material = m;
    r.friction = f;
    r.bounce = bo;
    r.frictionMode = fm;
    r.bounceMode = bm;
    materialsChanged = true;
    materialClassDirty = true;
  }
}

// Game code may change a shared material's values at any time; comparing
// the few materials in use with their last values tells whether any did.
bool PhysicsWorld::Impl::WatchedMaterialsChanged() const {
  for (const MaterialWatch& w : watched) {
    const PhysicsMaterial* m = w.ref.Get();
    if (m != w.material || m->dynamicFriction != w.friction || m->bounciness != w.bounce ||
        m->frictionCombine != w.frictionMode || m->bounceCombine != w.bounceMode)
      return true;
  }
  return false;
}

// Colliders whose moves their body's transform version does not tell:
// static ones and those on other objects than their body's.
void PhysicsWorld::Impl::RebuildLoose() {
  looseDirty = false;
  loose.clear();
  for (auto& c : colliders)
    if (!c->body || c->transform != c->body->transform) loose.push_back(c.get());
}

// A collider's transform changed (or may have): owner, scale and pose.
void PhysicsWorld::Impl::SyncCollider(ColliderRec& c) {
  Collider& col = *c.collider;
  const Transform& t = *c.transform;
  uint64_t v = t.Version();
  if (v == c.version) return;
  c.version = v;
  BodyRec* owner = FindBody(col);
  if (owner != c.body) {  // moved under another body, or out from one
    Detach(c);
    Attach(c, owner);
    return;
  }
  glm::vec3 s = t.LossyScale();
  if (!SaneScale(s)) {
    BadPose(c.badInputLogged, col, "scale not finite or beyond 1e6");
    return;
  }
  if (s != c.scale) {
    c.scale = s;
    c.shapeDirty = true;
    if (c.body) MarkBodyDirty(c.body);
    else MarkStaticDirty(&c);
    return;
  }
  if (c.body) {
    btTransform rel = RelativePose(col, *c.body->body);
    if (!SamePose(rel, c.local)) {
      c.local = rel;
      if (!c.trigger) MarkBodyDirty(c.body);
    }
  } else if (c.own) {
    glm::vec3 p;
    glm::quat q;
    ColliderWorldPose(col, p, q);
    if (!Finite(p) || !Finite(q)) {
      BadPose(c.badInputLogged, col, "non-finite pose");
      return;
    }
    c.own->setWorldTransform(MakeBt(p, q));
    world.updateSingleAabb(c.own.get());
    WakeTouching(c.own.get());
  }
}

// One error per record for bad input from game code or data, naming the
// object.
void PhysicsWorld::Impl::BadPose(bool& logged, const Component& ctx, const char* what) {
  if (logged) return;
  logged = true;
  Log::Error(std::string("physics: ") + what + " of '" + ctx.Object().Name() + "'; not applied", &ctx);
}

// Game code gave the body's transform a pose the library cannot take: the
// transform gets the body's last good pose back.
void PhysicsWorld::Impl::RestorePose(BodyRec& b) {
  Transform& t = *b.transform;
  t.SetPose(ToGlm(b.lastWritten.getOrigin()), ToGlm(b.lastWritten.getRotation()));
  b.version = t.Version();
  NoteColliderVersions(b);
}

// Stage 1: game code's changes to transforms, layers and materials.
void PhysicsWorld::Impl::SyncIn() {
  movedWithBody.clear();
  const size_t n = bodies.size();
  for (size_t i = 0; i < n; ++i) {
    // Records and transforms are spread over the heap: fetch ahead.
    if (i + 8 < n) Prefetch(bodies[i + 8].get(), 0, sizeof(BodyRec));
    if (i + 4 < n) Prefetch(bodies[i + 4]->transform, 0, sizeof(Transform));
    BodyRec& b = *bodies[i];
    const Transform& t = *b.transform;
    uint64_t v = t.Version();
    if (v == b.version) continue;
    b.version = v;
    // Its colliders on the same object moved with it (or were reparented).
    for (ColliderRec* c : b.solids)
      if (c->transform == b.transform) movedWithBody.push_back(c);
    for (ColliderRec* c : b.triggers)
      if (c->transform == b.transform) movedWithBody.push_back(c);
    glm::vec3 p = t.Position();
    glm::quat q = t.Rotation();
    int d = Depth(t);
    if (d != b.depth) {
      b.depth = d;
      writeOrderDirty = true;
    }
    if (!Finite(p) || !Finite(q)) {
      BadPose(b.badInputLogged, *b.body, "non-finite pose (the last good one is kept)");
      RestorePose(b);
      continue;
    }
    btTransform bt = MakeBt(p, q);
    if (!SamePose(bt, b.lastWritten)) {
      b.rb->setWorldTransform(bt);
      if (!b.body->IsKinematic()) {
        b.rb->setInterpolationWorldTransform(bt);
        b.rb->activate(true);
      }
      b.lastWritten = bt;
      b.curPos = b.prevPos = p;
      b.curRot = b.prevRot = q;
    }
    glm::vec3 s = t.LossyScale();
    // A bad scale is reported by the body's colliders, whose shapes it sizes.
    if (s != b.scale && SaneScale(s)) b.scale = s;
  }
  // Layers and materials are read per collider only when some object's
  // layer or a material in use has changed since the last step.
  uint64_t layerChanges = SceneObject::LayerChanges();
  if (layerChanges != layerChangesSeen || WatchedMaterialsChanged()) {
    layerChangesSeen = layerChanges;
    watched.clear();
    for (auto& up : colliders) {
      ColliderRec& c = *up;
      int layer = c.collider->Object().Layer();
      if (layer != c.layer) {
        c.layer = layer;
        if (c.body && !c.trigger) MarkBodyDirty(c.body);
        else if (c.own) MarkStaticDirty(&c);
      }
      ReadMaterial(c);
    }
  }
  if (looseDirty) RebuildLoose();
  // Attach and Detach only mark the list for rebuilding; it stays put here.
  for (ColliderRec* c : loose) SyncCollider(*c);
  for (ColliderRec* c : movedWithBody) SyncCollider(*c);
  Flush();
  for (auto& up : bodies) {
    BodyRec& b = *up;
    if (!b.inWorld) continue;
    if (b.hasTarget) {
      b.rb->setWorldTransform(b.target);
      if (!b.body->IsKinematic()) b.rb->setInterpolationWorldTransform(b.target);
      b.hasTarget = false;
      b.rb->activate(true);
    }
    // Frozen axes hold even against velocities set by game code.
    if (b.frozen) {
      b.rb->setLinearVelocity(b.rb->getLinearVelocity() * b.rb->getLinearFactor());
      b.rb->setAngularVelocity(b.rb->getAngularVelocity() * b.rb->getAngularFactor());
    }
    FollowTriggers(b);
    if (b.interpolating) {
      b.prevPos = b.curPos;
      b.prevRot = b.curRot;
    }
  }
  if (materialClassDirty) UpdateMaterialCallbacks();
  if (materialsChanged) {
    materialsChanged = false;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      for (int k = 0; k < m->getNumContacts(); ++k) {
        btManifoldPoint& pt = m->getContactPoint(k);
        ColliderRec* a = ColliderOf(m->getBody0(), pt.m_index0);
        ColliderRec* b = ColliderOf(m->getBody1(), pt.m_index1);
        if (a && b) Combine(pt, *a, *b);
      }
    }
  }
}

void PhysicsWorld::Impl::FollowTriggers(BodyRec& b) {
  for (ColliderRec* t : b.triggers)
    if (t->own) {
      t->own->setWorldTransform(b.rb->getWorldTransform() * t->local);
    }
}

// Stage 3: simulated poses to transforms, parents first.
void PhysicsWorld::Impl::WriteBack() {
  // Sorted here, once per step, not per registration: a burst of new
  // bodies would otherwise sort the list once for each.
  if (writeOrderDirty) {
    writeOrder.clear();
    for (auto& b : bodies) writeOrder.push_back(b.get());
    std::stable_sort(writeOrder.begin(), writeOrder.end(), [](BodyRec* x, BodyRec* y) { return x->depth < y->depth; });
    nestedBodies = !writeOrder.empty() && writeOrder.back()->depth > 0;
    writeOrderDirty = false;
  }
  // Only bodies the library kept awake in the step can have moved.
  if (!nestedBodies) {
    // All at the root: any order is parents first, so the library's own
    // list of moving bodies serves, and sleeping ones cost one flag read.
    btAlignedObjectArray<btRigidBody*>& moving = world.getNonStaticRigidBodies();
    const int n = moving.size();
    for (int i = 0; i < n; ++i) {
      if (i + 8 < n) Prefetch(moving[i + 8], 0, 64);
      btRigidBody* rb = moving[i];
      if (!rb->isActive()) continue;
      auto* tag = static_cast<ObjTag*>(rb->getUserPointer());
      if (tag && tag->body && !tag->collider) WriteBody(*tag->body);
    }
    return;
  }
  const size_t n = writeOrder.size();
  for (size_t i = 0; i < n; ++i) {
    // Records, library bodies and transforms are spread over the heap:
    // fetch them a few bodies ahead.
    if (i + 8 < n) Prefetch(writeOrder[i + 8], 0, sizeof(BodyRec));
    if (i + 4 < n) Prefetch(&writeOrder[i + 4]->rb->getWorldTransform(), 0, sizeof(btTransform));
    BodyRec* b = writeOrder[i];
    if (b->inWorld && b->rb->isActive()) WriteBody(*b);
  }
}

void PhysicsWorld::Impl::WriteBody(BodyRec& b) {
  const btTransform& t = b.rb->getWorldTransform();
  if (t == b.lastWritten) {
    FollowTriggers(b);
    return;
  }
  if (!FinitePose(t)) {
    RecoverBody(b);
    return;
  }
  FollowTriggers(b);
  glm::vec3 p = ToGlm(t.getOrigin());
  glm::quat q = ToGlm(t.getRotation());
  Transform& tr = *b.transform;
  tr.SetPose(p, q);
  b.lastWritten = t;
  b.version = tr.Version();
  b.curPos = p;
  b.curRot = q;
  NoteColliderVersions(b);
}

bool PhysicsWorld::Impl::FinitePose(const btTransform& t) {
  const btMatrix3x3& m = t.getBasis();
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(m[i].x()) || !std::isfinite(m[i].y()) || !std::isfinite(m[i].z())) return false;
  return std::isfinite(t.getOrigin().x()) && std::isfinite(t.getOrigin().y()) && std::isfinite(t.getOrigin().z());
}

// The library's step broke the body (extreme mass ratios can fill a pose
// with NaN): it goes back to its last good pose at rest, and its transform
// never sees the bad one.
void PhysicsWorld::Impl::RecoverBody(BodyRec& b) {
  if (!b.libraryFaultLogged) {
    b.libraryFaultLogged = true;
    Log::Error("physics: the simulation gave '" + b.body->Object().Name() +
                   "' a non-finite pose; put back at its last good pose, at rest",
               b.body);
  }
  btRigidBody& rb = *b.rb;
  rb.setWorldTransform(b.lastWritten);
  rb.setInterpolationWorldTransform(b.lastWritten);
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  rb.setInterpolationLinearVelocity(btVector3(0, 0, 0));
  rb.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  rb.clearForces();
  FollowTriggers(b);
}

// After the layer moved a body: its colliders' moves are not game code's.
void PhysicsWorld::Impl::NoteColliderVersions(BodyRec& b) {
  for (ColliderRec* c : b.solids) c->version = c->transform == b.transform ? b.version : c->transform->Version();
  for (ColliderRec* c : b.triggers) c->version = c->transform == b.transform ? b.version : c->transform->Version();
}

void PhysicsWorld::Impl::Interpolate() {
  float dt = engine.GetTime().FixedDeltaTime();
  // Time beyond the engine's step cap was dropped; so is it here.
  if (dt > 0 && accumulator >= dt) accumulator = std::fmod(accumulator, double(dt));
  if (interpolatingBodies == 0) return;
  float alpha = dt > 0 ? float(std::clamp(accumulator / dt, 0.0, 1.0)) : 1.f;
  for (auto& up : bodies) {
    BodyRec& b = *up;
    if (!b.interpolating || !b.inWorld || b.body->IsKinematic()) continue;
    glm::vec3 p = glm::mix(b.prevPos, b.curPos, alpha);
    glm::quat q = glm::slerp(b.prevRot, b.curRot, alpha);
    Transform& t = *b.transform;
    if (t.Version() != b.version) continue;  // game code moved it; leave it be
    t.SetPose(p, q);
    b.version = t.Version();
    NoteColliderVersions(b);
  }
}

namespace {

// A value whose square is `combined` exactly in float, when there is one:
// the library multiplies the two sides' values of a pair.
bool SideValue(float combined, float& side) {
  float f = std::sqrt(combined);
  for (int i = 0; i < 64 && f * f != combined; ++i) f = std::nextafter(f, f * f < combined ? 2.f : 0.f);
  side = f;
  return f * f == combined;
}

struct MaterialKey {
  float friction, bounce;
  PhysicsMaterialCombine frictionMode, bounceMode;
  bool operator==(const MaterialKey&) const = default;
};

MaterialKey KeyOf(const ColliderRec& c) { return MaterialKey{c.friction, c.bounce, c.frictionMode, c.bounceMode}; }

void SetMaterialCallback(btCollisionObject& o, bool callback, float friction, float bounce) {
  int flags = o.getCollisionFlags();
  if (callback) {
    o.setCollisionFlags(flags | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    return;
  }
  o.setCollisionFlags(flags & ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  o.setFriction(friction);
  o.setRestitution(bounce);
}

}  // namespace

// The library combines a pair's friction and bounce as the product of the
// two sides' values, and asks the contact callback only when a side wants
// it. The colliders sharing the most common material get side values whose
// product is exactly their combination, and no callback; so do all
// colliders when every one multiplies (the product is then the rule
// itself). The rest keep the callback, which combines by the modes.
void PhysicsWorld::Impl::UpdateMaterialCallbacks() {
  materialClassDirty = false;
  // The library caps a combined friction at 10.
  constexpr float kLibraryMaxFriction = 10.f;
  std::vector<std::pair<MaterialKey, int>> counts;
  bool allMultiply = true;
  float maxFriction = 0, maxBounce = 0;
  for (auto& c : colliders) {
    if (c->trigger) continue;
    MaterialKey k = KeyOf(*c);
    allMultiply = allMultiply && k.frictionMode == PhysicsMaterialCombine::Multiply &&
                  k.bounceMode == PhysicsMaterialCombine::Multiply;
    maxFriction = std::max(maxFriction, k.friction);
    maxBounce = std::max(maxBounce, k.bounce);
    auto it = std::find_if(counts.begin(), counts.end(), [&](auto& e) { return e.first == k; });
    if (it == counts.end()) counts.emplace_back(k, 1);
    else ++it->second;
  }
  allMultiply = allMultiply && maxFriction * maxFriction <= kLibraryMaxFriction && maxBounce <= 1.f;
  // The shared class: its key and the side values.
  bool haveClass = false;
  MaterialKey cls{};
  float sideFriction = 0, sideBounce = 0;
  if (!allMultiply && !counts.empty()) {
    auto best = std::max_element(counts.begin(), counts.end(), [](auto& x, auto& y) { return x.second < y.second; });
    cls = best->first;
    float f = PhysicsMaterial::Combine(cls.friction, cls.frictionMode, cls.friction, cls.frictionMode);
    float b = PhysicsMaterial::Combine(cls.bounce, cls.bounceMode, cls.bounce, cls.bounceMode);
    haveClass = f <= kLibraryMaxFriction && SideValue(f, sideFriction) && SideValue(b, sideBounce);
  }
  auto plainValues = [&](const ColliderRec& c, float& f, float& b) {
    if (allMultiply) {
      f = c.friction;
      b = c.bounce;
      return true;
    }
    f = sideFriction;
    b = sideBounce;
    return haveClass && KeyOf(c) == cls;
  };
  for (auto& c : colliders) {
    if (!c->own) continue;
    float f = 0, b = 0;
    // Triggers have no contact response: their values never count.
    bool plain = c->trigger || plainValues(*c, f, b);
    SetMaterialCallback(*c->own, !plain, f, b);
  }
  for (auto& up : bodies) {
    BodyRec& body = *up;
    // One value per library body: all its shapes must agree.
    bool plain = !body.solids.empty();
    float f = 0, b = 0;
    for (ColliderRec* c : body.solids) {
      float cf = 0, cb = 0;
      if (!plainValues(*c, cf, cb) || (c != body.solids.front() && (cf != f || cb != b))) plain = false;
      f = cf;
      b = cb;
    }
    SetMaterialCallback(*body.rb, !plain, f, b);
  }
}

}  // namespace platform
