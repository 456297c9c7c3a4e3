// The 3D physics world on the rigid-body library: setting up the library's
// world, the project settings, pair filtering and the order of a step (see
// physics_world.h). The stages live in physics_world_*.cpp.
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "platform/physics/detail/compound_convex_algorithm.h"
#include "platform/physics/detail/layer_pairs.h"
#include "platform/physics/detail/physics_world_impl.h"

namespace platform {

// Feeds the component records into a Bullet world and steps it. Construction installs the
// callbacks and default tunings before LoadSettings overrides them. Step then pushes component
// changes in, runs one simulation step, writes poses back and delivers the contact events. Pair
// filtering has two levels that share the layer matrix and ignoredPairs: ObjectsMayTouch judges
// whole collision objects, and ChildPair judges single colliders inside compounds. After the
// matrix or ignoredPairs changes at run time, the affected objects must be marked dirty and
// flushed, or pairs that already exist keep their old verdict.
PhysicsWorld::Impl::Impl(Engine& e) : engine(e) {
  filter.impl = this;
  for (auto& row : matrix) row = 0xFFFFFFFFu;
  world.getPairCache()->setOverlapFilterCallback(&filter);
  // Function statics, so one pair of creators serves every world in the process and outlives each
  // world's dispatcher.
  static detail::CompoundConvexAlgorithm::CreateFunc compoundConvex, convexCompound;
  detail::CompoundConvexAlgorithm::Register(dispatcher, compoundConvex, convexCompound);
  world.getSolverInfo().m_restitutionVelocityThreshold = 1.0f;
  // A continuous sweep may end this deep inside what it hit; the library's
  // 4 cm is more than half a thin road or stand, from where the contact
  // would push a coin out of the far side.
  world.getDispatchInfo().m_allowedCcdPenetration = detail::kCcdPenetration;
  // LoadSettings returns early when the section is absent, so the default tolerance has to be
  // applied here as well. Bullet compares a squared residual, hence the square: 0.001 m/s becomes
  // 1e-6.
  world.getSolverInfo().m_leastSquaresResidualThreshold = solverTolerance * solverTolerance;
  dampingDt = engine.GetTime().FixedDeltaTime();
  // These hooks are process-wide globals, not members of a world. Each Impl installs the same
  // static functions, and ChildPair finds its world through the collider record, so several worlds
  // can coexist.
  gCompoundChildShapePairCallback = &ChildPair;
  gCompoundCompoundChildShapePairCallback = &ChildPair;
  gContactAddedCallback = &ContactAdded;
  LoadSettings();
  world.setGravity(ToBt(gravity));
}

PhysicsWorld::Impl::~Impl() {
  // Constraints go first because they refer to the rigid bodies removed next.
  for (auto& j : joints)
    if (j->constraint) world.removeConstraint(j->constraint.get());
  for (auto& b : bodies)
    if (b->inWorld) world.removeRigidBody(b->rb.get());
  for (auto& c : colliders)
    if (c->own) world.removeRigidBody(c->own.get());
  // Components can outlive the world. Clearing their back pointers keeps them from reaching
  // records that are freed with this Impl.
  for (auto& c : colliders) c->collider->rec_ = nullptr;
  for (auto& b : bodies) b->body->rec_ = nullptr;
  for (auto& j : joints) j->joint->rec_ = nullptr;
}

// Each key is checked on its own, so one bad entry keeps its default while the others still apply.
// The function runs once, from the constructor, before there are bodies to refilter.
void PhysicsWorld::Impl::LoadSettings() {
  const nlohmann::json& s = engine.Settings().Section("physics");
  const std::string where = engine.Config().contentRoot + "/project.json: physics";
  if (!s.is_object()) {
    if (!s.is_null()) Log::Error(where + ": must be an object; defaults used");
    return;
  }
  // Leaves `out` untouched when the key is missing or rejected, so callers preload it with the
  // default. The checks run on the double, before narrowing to float.
  auto number = [&](const char* key, float& out, float lo, float hi) {
    auto it = s.find(key);
    if (it == s.end()) return;
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < lo || it->get<double>() > hi)
      Log::Error(where + "." + key + ": expected a number in [" + std::to_string(lo) + ", " +
                 std::to_string(hi) + "]; default kept");
    else
      out = it->get<float>();
  };
  if (auto it = s.find("gravity"); it != s.end()) {
    if (it->is_array() && it->size() == 3 && (*it)[0].is_number() && (*it)[1].is_number() && (*it)[2].is_number()) {
      // Beyond a thousand g nothing is played; far beyond, the solver breaks.
      constexpr double kMaxGravity = 1e4;
      bool sane = true;
      for (int k = 0; k < 3; ++k) sane = sane && std::fabs((*it)[k].get<double>()) <= kMaxGravity;
      glm::vec3 g((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
      if (sane && Finite(g)) gravity = g;
      else Log::Error(where + ".gravity: expected components within +-1e4 m/s2; default kept");
    } else {
      Log::Error(where + ".gravity: expected [x, y, z]; default kept");
    }
  }
  if (auto it = s.find("queriesHitTriggers"); it != s.end()) {
    if (it->is_boolean()) queriesHitTriggers = it->get<bool>();
    else Log::Error(where + ".queriesHitTriggers: expected true or false; default kept");
  }
  number("contactOffset", contactOffset, 0.f, 1.f);
  float bounceThreshold = world.getSolverInfo().m_restitutionVelocityThreshold;
  number("bounceThreshold", bounceThreshold, 0.f, 100.f);
  world.getSolverInfo().m_restitutionVelocityThreshold = bounceThreshold;
  number("sleepLinearThreshold", sleepLinear, 0.f, 100.f);
  number("sleepAngularThreshold", sleepAngular, 0.f, 100.f);
  number("sleepTime", sleepTime, 0.f, 1000.f);
  number("solverTolerance", solverTolerance, 0.f, 10.f);
  world.getSolverInfo().m_leastSquaresResidualThreshold = solverTolerance * solverTolerance;
  // Integer settings pass through a float to share the range check, and the cast back drops the
  // fraction: 10.7 gives 10 iterations. The upper limit of 1e7 used for pairs is still exact in a
  // float.
  float iterations = float(world.getSolverInfo().m_numIterations);
  number("solverIterations", iterations, 1.f, 255.f);
  float pairs = float(maxContactPairs);
  number("maxContactPairs", pairs, 1.f, 1e7f);
  maxContactPairs = int(pairs);
  float perObject = float(maxCollidersPerObject);
  number("maxCollidersPerObject", perObject, 1.f, 1e6f);
  maxCollidersPerObject = int(perObject);
  world.getSolverInfo().m_numIterations = int(iterations);
  if (auto it = s.find("defaultMaterial"); it != s.end()) {
    if (!it->is_object()) {
      Log::Error(where + ".defaultMaterial: expected an object; default kept");
    } else {
      auto num = [&](const char* key, float& out, float hi) {
        auto f = it->find(key);
        if (f == it->end()) return;
        if (!f->is_number() || f->get<double>() < 0 || f->get<double>() > hi)
          Log::Error(where + ".defaultMaterial." + key + ": expected a number in [0, " + std::to_string(hi) + "]");
        else
          out = f->get<float>();
      };
      num("dynamicFriction", defaults.friction, 1e6f);
      num("bounciness", defaults.bounce, 1.f);
      auto mode = [&](const char* key, PhysicsMaterialCombine& out) {
        auto f = it->find(key);
        if (f == it->end()) return;
        const EnumInfo* info = EnumNames<PhysicsMaterialCombine>::Get();
        // A value that is not a string takes the same error path as an unknown name, since both
        // leave v null.
        const int* v = f->is_string() ? info->ValueOf(f->get<std::string>()) : nullptr;
        if (!v) Log::Error(where + ".defaultMaterial." + key + ": expected Average, Minimum, Multiply or Maximum");
        else out = PhysicsMaterialCombine(*v);
      };
      mode("frictionCombine", defaults.frictionMode);
      mode("bounceCombine", defaults.bounceMode);
    }
  }
  detail::ReadIgnoreLayerPairs(s, engine.Settings(), where, [&](int a, int b) { SetLayerPair(a, b, false); });
}

// Writes both rows to keep the matrix symmetric, which lets the filters test one direction only.
// For layers 3 and 5, bit 5 of row 3 and bit 3 of row 5 change together. Both layers must be in
// 0..31, as they are used as index and shift count.
void PhysicsWorld::Impl::SetLayerPair(int a, int b, bool collide) {
  if (collide) {
    matrix[a] |= 1u << b;
    matrix[b] |= 1u << a;
  } else {
    matrix[a] &= ~(1u << b);
    matrix[b] &= ~(1u << a);
  }
}

// Everything whose pairs the matrix decides is re-entered so that
// existing pairs are filtered again.
void PhysicsWorld::Impl::RefilterAll() {
  for (auto& b : bodies) MarkBodyDirty(b.get());
  for (auto& c : colliders)
    if (c->own) MarkStaticDirty(c.get());
}

// Judges two whole collision objects. A tag without a collider must have a body, because its masks
// are then read from that body.
bool PhysicsWorld::Impl::ObjectsMayTouch(const ObjTag& t0, const ObjTag& t1) const {
  if (t0.body && t0.body == t1.body) return false;  // a body and its own triggers
  bool trig0 = t0.collider && t0.collider->trigger;
  bool trig1 = t1.collider && t1.collider->trigger;
  if (!t0.body && !t1.body) return false;  // static against static
  // Two solid objects need at least one dynamic side, since otherwise there is nothing to push.
  // Trigger pairs skip this test, so a kinematic body still sets off a static trigger.
  if (!trig0 && !trig1 && !IsDynamic(t0.body) && !IsDynamic(t1.body)) return false;
  // An object without a single collider is tested with the body's own masks. That verdict is for
  // the object as a whole; ChildPair later decides each pair of child colliders.
  uint32_t mask0 = t0.collider ? matrix[t0.collider->layer] : t0.body->collideMask;
  uint32_t bits1 = t1.collider ? 1u << t1.collider->layer : t1.body->layerBits;
  if ((bits1 & mask0) == 0) return false;
  // An ignored pair names two colliders, so it can reject whole objects only if each side stands
  // for exactly one. Rejecting a larger compound here would also lose its other colliders'
  // contacts.
  if (!ignoredPairs.empty()) {
    ColliderRec* c0 = SingleOf(t0);
    ColliderRec* c1 = SingleOf(t1);
    if (c0 && c1 && ignoredPairs.count(PairKey(c0->serial, c1->serial))) return false;
  }
  return true;
}

bool PhysicsWorld::Impl::CollidersMayTouch(const ColliderRec& a, const ColliderRec& b) const {
  if ((matrix[a.layer] & (1u << b.layer)) == 0) return false;
  if (!ignoredPairs.empty() && ignoredPairs.count(PairKey(a.serial, b.serial))) return false;
  return true;
}

// Bullet asks this for each pair of child shapes in a compound. It is static, so the world comes
// from the record stored as the shape's user pointer.
bool PhysicsWorld::Impl::ChildPair(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* a = static_cast<ColliderRec*>(s0->getUserPointer());
  auto* b = static_cast<ColliderRec*>(s1->getUserPointer());
  if (!a || !b) return true;  // query probes have no collider
  return a->world->CollidersMayTouch(*a, *b);
}

// Sets a new contact point's combined material values from the two colliders actually touching,
// which the child indices pick out of a compound.
bool PhysicsWorld::Impl::ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                         const btCollisionObjectWrapper* w1, int, int index1) {
  ColliderRec* a = ColliderOfWrap(w0, index0);
  ColliderRec* b = ColliderOfWrap(w1, index1);
  if (a && b) Combine(cp, *a, *b);
  return true;
}

void PhysicsWorld::Impl::Step(float dt) {
  // Written as a negation so that NaN is refused along with zero and negative steps.
  if (!(dt > 0) || !std::isfinite(dt)) return;
  // The bodies' properties are applied again when the step length changes, for example from 0.02
  // to 0.01. The tolerance keeps float rounding from doing this every step.
  if (std::abs(dt - dampingDt) > 1e-7f) {
    dampingDt = dt;
    for (auto& b : bodies) ApplyProps(*b);
  }
  SyncIn();
  // Decided after SyncIn, which may have changed the bodies, and before the simulation that uses
  // it.
  world.staticSweepsOnly = ContinuousSweepsStaticOnly();
  stepping = true;
  // The library keeps the time to sleep in one global: set it for this
  // world's step (several engines may live in one process, as in tests).
  gDeactivationTime = sleepTime;
  // With zero substeps allowed, Bullet advances exactly once by dt and does no time keeping of its
  // own. The stepping flag around the call makes IgnoreCollision queue its work.
  world.stepSimulation(dt, 0, dt);
  stepping = false;
  WriteBack();
  GatherPairs();
  Dispatch();
  // Takes the simulated time off what BeginFrame added; the floor at zero covers steps run without
  // matching frame time.
  accumulator = std::max(0.0, accumulator - dt);
}

// Whether every body the library sweeps this step accepts static-group
// objects only (Continuous): then its sweeps walk the static tree alone.
bool PhysicsWorld::Impl::ContinuousSweepsStaticOnly() const {
  for (const auto& b : bodies) {
    const btRigidBody& rb = *b->rb;
    const btBroadphaseProxy* h = rb.getBroadphaseHandle();
    // Bodies outside the world or with no motion threshold are never swept, so their masks do not
    // matter. With nothing to sweep the answer is true.
    if (!b->inWorld || !h || rb.getCcdMotionThreshold() <= 0) continue;
    if ((h->m_collisionFilterMask & ~btBroadphaseProxy::StaticFilter) != 0) return false;
  }
  return true;
}

// --- PhysicsWorld ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
// Defined here because destroying impl_ needs the complete Impl type.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::BeginFrame() {
  impl_->accumulator += impl_->engine.GetTime().DeltaTime();
  // Caps the backlog after a long frame. With a 0.02 s step and at most 5 steps a frame, no more
  // than 0.12 s is kept.
  impl_->accumulator = std::min<double>(impl_->accumulator,
                                        impl_->engine.GetTime().FixedDeltaTime() *
                                            (impl_->engine.GetTime().MaxFixedStepsPerFrame() + 1));
}

void PhysicsWorld::FixedStep(float dt) { impl_->Step(dt); }

void PhysicsWorld::AfterUpdate(float) { impl_->Interpolate(); }

glm::vec3 PhysicsWorld::Gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(const glm::vec3& g) {
  if (!Finite(g)) {
    Log::Error("physics: non-finite gravity; not applied");
    return;
  }
  impl_->gravity = g;
  impl_->world.setGravity(ToBt(g));
  for (auto& b : impl_->bodies)
    if (b->inWorld) b->rb->activate(true);
}

bool PhysicsWorld::QueriesHitTriggers() const { return impl_->queriesHitTriggers; }
void PhysicsWorld::SetQueriesHitTriggers(bool on) { impl_->queriesHitTriggers = on; }

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  // SetLayerPair does not check its arguments, and a shift by 32 or more would be undefined.
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Error("physics: IgnoreLayerCollision with a layer outside 0..31; ignored");
    return;
  }
  impl_->SetLayerPair(a, b, !ignore);
  impl_->RefilterAll();
  impl_->Flush();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  // A layer out of range counts as not ignored, while LayerCollisionMask gives an empty mask for
  // it.
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (impl_->matrix[a] & (1u << b)) == 0;
}

LayerMask PhysicsWorld::LayerCollisionMask(int layer) const {
  return layer < 0 || layer > 31 ? LayerMask(0) : LayerMask(impl_->matrix[layer]);
}

void PhysicsWorld::IgnoreCollision(const Collider& a, const Collider& b, bool ignore) {
  if (impl_->stepping || impl_->dispatching) {
    // From a contact hook a collider shown there joins the world only after
    // the dispatch (its registration is queued): the ignore waits behind it.
    Ref<Collider> ra, rb;
    ra.Reset(const_cast<Collider*>(&a));
    rb.Reset(const_cast<Collider*>(&b));
    // The refs are tested again when the queue runs, as either collider may be gone by then. The
    // repeated call then passes the stepping and dispatching test and does the real work.
    impl_->queue.push_back([this, ra, rb, ignore] {
      if (ra && rb) IgnoreCollision(*ra, *rb, ignore);
    });
    return;
  }
  if (!a.rec_ || !b.rec_) {
    Log::Warning("physics: IgnoreCollision needs both colliders in the world; ignored", &a);
    return;
  }
  uint64_t key = PairKey(a.rec_->serial, b.rec_->serial);
  if (ignore) impl_->ignoredPairs.insert(key);
  else impl_->ignoredPairs.erase(key);
  for (const Collider* c : {&a, &b}) {
    detail::ColliderRec* r = c->rec_;
    // A solid collider on a body is filtered through the body's object, so that body is
    // re-entered. A trigger or a static collider has an object of its own.
    if (r->body && !r->trigger) impl_->MarkBodyDirty(r->body);
    else if (r->own) impl_->MarkStaticDirty(r);
  }
  impl_->Flush();
}

// Reads the applied set only: an ignore queued from a contact hook does not show here until the
// queue has run.
bool PhysicsWorld::GetIgnoreCollision(const Collider& a, const Collider& b) const {
  if (!a.rec_ || !b.rec_) return false;
  return impl_->ignoredPairs.count(PairKey(a.rec_->serial, b.rec_->serial)) > 0;
}

}  // namespace platform
