// The 3D physics world on the rigid-body library. See physics_world.h for
// the stages of a step; this file keeps the library's world in step with the
// components, runs the queries and turns contact manifolds into hooks.
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics/detail/bullet_records.h"
#include "platform/physics/detail/layer_pairs.h"
#include "platform/physics/detail/pair_index.h"
#include "platform/type_info.h"

namespace platform {

using detail::BodyRec;
using detail::ColliderRec;
using detail::JointRec;
using detail::ObjTag;
using detail::ToBt;
using detail::ToGlm;

namespace {

constexpr float kMinScale = 1e-4f;
constexpr float kDefaultMargin = 0.04f;
constexpr float kFarDistance = 1e5f;

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(a) << 32) | b;
}

glm::vec3 SafeScale(const glm::vec3& s) {
  glm::vec3 a = glm::abs(s);
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(a[i]) || a[i] < kMinScale) a[i] = kMinScale;
  return a;
}

// The collider of one side of a contact or query result.
ColliderRec* ColliderOf(const btCollisionObject* obj, int index) {
  const btCollisionShape* shape = obj->getCollisionShape();
  if (shape->isCompound()) {
    auto* compound = static_cast<const btCompoundShape*>(shape);
    if (index < 0 || index >= compound->getNumChildShapes()) return nullptr;
    return static_cast<ColliderRec*>(compound->getChildShape(index)->getUserPointer());
  }
  return static_cast<ColliderRec*>(shape->getUserPointer());
}

ColliderRec* ColliderOfWrap(const btCollisionObjectWrapper* w, int index) {
  if (auto* r = static_cast<ColliderRec*>(w->getCollisionShape()->getUserPointer())) return r;
  return ColliderOf(w->getCollisionObject(), index);
}

bool IsDynamic(const BodyRec* b) { return b && !b->body->IsKinematic(); }

}  // namespace

struct PhysicsWorld::Impl {
  // A pair of colliders touching in this step. Its contact points are
  // `points[first, first + count)`, normals towards a.
  struct PairData {
    ColliderRec* a;  // lower serial
    ColliderRec* b;
    int state;       // index into `states`
    bool trigger;
    bool asleep;
    bool enter;      // first step of this touch
    // Points and impulse are read from the manifolds only for pairs that
    // someone may hear; the others are read on demand (see CollectPending).
    bool collected;
    glm::vec3 impulseOnA{0.f};
    glm::vec3 velA{0.f}, velB{0.f};
    uint32_t first = 0, count = 0;
  };
  // A pair that touched in the last step it was seen; kept across steps
  // until it separates. Handles, not records: a collider may leave the
  // world (and its record go) while the pair is still known.
  struct PairState {
    uint64_t key;
    Ref<Collider> a, b;
    bool trigger;
    uint32_t seen;  // stamp of the last step it touched
    int now;        // its PairData in that step
  };
  struct ExitEvent {
    Ref<Collider> a, b;
    bool trigger;
  };
  struct Filter : btOverlapFilterCallback {
    Impl* impl;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
      auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
      auto* t0 = static_cast<ObjTag*>(o0->getUserPointer());
      auto* t1 = static_cast<ObjTag*>(o1->getUserPointer());
      if (!t0 || !t1) return true;  // query objects
      return impl->ObjectsMayTouch(*t0, *t1);
    }
  };

  Engine& engine;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;

  glm::vec3 gravity{0, -9.81f, 0};
  bool queriesHitTriggers = true;
  float contactOffset = 0.01f;
  // Resting thin coins rock by a few tenths of a rad/s now and then; a
  // tighter angular threshold keeps a settled burst awake for good.
  float sleepLinear = 0.15f, sleepAngular = 0.5f;
  float sleepTime = 1.f;
  // Largest velocity correction (m/s) of a solver iteration below which
  // the solver stops iterating: settled piles converge in a few iterations.
  float solverTolerance = 1e-3f;
  uint32_t matrix[32];
  std::unordered_set<uint64_t> ignoredPairs;
  struct {
    float friction = 0.6f, bounce = 0.f;
    PhysicsMaterialCombine frictionMode = PhysicsMaterialCombine::Average;
    PhysicsMaterialCombine bounceMode = PhysicsMaterialCombine::Average;
  } defaults;

  std::vector<std::unique_ptr<ColliderRec>> colliders;
  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<BodyRec*> writeOrder;
  bool writeOrderDirty = true;
  std::vector<std::unique_ptr<JointRec>> joints;
  std::vector<BodyRec*> dirtyBodies;
  std::vector<ColliderRec*> dirtyStatics;
  std::vector<std::function<void()>> queue;
  // Contact tracking; all kept between steps so that a step allocates
  // nothing once the scene's pair count has been reached.
  std::vector<PairState> states;
  detail::PairIndex stateIndex;
  uint32_t stepStamp = 0;
  std::vector<PairData> pairs;
  std::vector<ContactPoint> points;
  std::vector<int> pointPair;  // owning pair of each point, for regrouping
  std::vector<ContactPoint> regroupScratch;
  std::vector<ExitEvent> exits;
  size_t switchExits = 0;  // exits of pairs that turned trigger or solid; delivered first
  bool pendingPoints = false;  // some pairs of this step have not read their points
  uint64_t hooksCalled = 0;    // in this dispatch
  std::vector<std::pair<int, ContactPoint>> pendingScratch;
  std::vector<Ref<Component>> targetScratch;
  std::vector<std::pair<const TypeInfo*, bool>> listenerTypes;
  uint32_t nextSerial = 1;
  bool stepping = false;
  bool dispatching = false;
  bool materialsChanged = false;
  double accumulator = 0;
  float dampingDt = 0.02f;

  explicit Impl(Engine& e) : engine(e) {
    filter.impl = this;
    for (auto& row : matrix) row = 0xFFFFFFFFu;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.getSolverInfo().m_restitutionVelocityThreshold = 1.0f;
    world.getSolverInfo().m_leastSquaresResidualThreshold = solverTolerance * solverTolerance;
    dampingDt = engine.GetTime().FixedDeltaTime();
    gCompoundChildShapePairCallback = &ChildPair;
    gCompoundCompoundChildShapePairCallback = &ChildPair;
    gContactAddedCallback = &ContactAdded;
    LoadSettings();
    world.setGravity(ToBt(gravity));
  }

  ~Impl() {
    for (auto& j : joints)
      if (j->constraint) world.removeConstraint(j->constraint.get());
    for (auto& b : bodies)
      if (b->inWorld) world.removeRigidBody(b->rb.get());
    for (auto& c : colliders)
      if (c->own) world.removeRigidBody(c->own.get());
    for (auto& c : colliders) c->collider->rec_ = nullptr;
    for (auto& b : bodies) b->body->rec_ = nullptr;
    for (auto& j : joints) j->joint->rec_ = nullptr;
  }

  // --- settings -----------------------------------------------------------------

  void LoadSettings() {
    const nlohmann::json& s = engine.Settings().Section("physics");
    const std::string where = engine.Config().contentRoot + "/project.json: physics";
    if (!s.is_object()) {
      if (!s.is_null()) Log::Error(where + ": must be an object; defaults used");
      return;
    }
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
        glm::vec3 g((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
        if (Finite(g)) gravity = g;
        else Log::Error(where + ".gravity: not finite; default kept");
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
    float iterations = float(world.getSolverInfo().m_numIterations);
    number("solverIterations", iterations, 1.f, 255.f);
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

  void SetLayerPair(int a, int b, bool collide) {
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
  void RefilterAll() {
    for (auto& b : bodies) MarkBodyDirty(b.get());
    for (auto& c : colliders)
      if (c->own) MarkStaticDirty(c.get());
  }

  // --- filtering ------------------------------------------------------------------

  // The one collider an object stands for: its own, or a body's single shape.
  static ColliderRec* SingleOf(const ObjTag& t) { return t.plain; }

  bool ObjectsMayTouch(const ObjTag& t0, const ObjTag& t1) const {
    if (t0.body && t0.body == t1.body) return false;  // a body and its own triggers
    bool trig0 = t0.collider && t0.collider->trigger;
    bool trig1 = t1.collider && t1.collider->trigger;
    if (!t0.body && !t1.body) return false;  // static against static
    if (!trig0 && !trig1 && !IsDynamic(t0.body) && !IsDynamic(t1.body)) return false;
    uint32_t mask0 = t0.collider ? matrix[t0.collider->layer] : t0.body->collideMask;
    uint32_t bits1 = t1.collider ? 1u << t1.collider->layer : t1.body->layerBits;
    if ((bits1 & mask0) == 0) return false;
    if (!ignoredPairs.empty()) {
      ColliderRec* c0 = SingleOf(t0);
      ColliderRec* c1 = SingleOf(t1);
      if (c0 && c1 && ignoredPairs.count(PairKey(c0->serial, c1->serial))) return false;
    }
    return true;
  }

  bool CollidersMayTouch(const ColliderRec& a, const ColliderRec& b) const {
    if ((matrix[a.layer] & (1u << b.layer)) == 0) return false;
    if (!ignoredPairs.empty() && ignoredPairs.count(PairKey(a.serial, b.serial))) return false;
    return true;
  }

  static bool ChildPair(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* a = static_cast<ColliderRec*>(s0->getUserPointer());
    auto* b = static_cast<ColliderRec*>(s1->getUserPointer());
    if (!a || !b) return true;  // query probes have no collider
    return a->world->CollidersMayTouch(*a, *b);
  }

  static bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) {
    ColliderRec* a = ColliderOfWrap(w0, index0);
    ColliderRec* b = ColliderOfWrap(w1, index1);
    if (a && b) Combine(cp, *a, *b);
    return true;
  }

  static void Combine(btManifoldPoint& cp, const ColliderRec& a, const ColliderRec& b) {
    cp.m_combinedFriction = PhysicsMaterial::Combine(a.friction, a.frictionMode, b.friction, b.frictionMode);
    cp.m_combinedRestitution = PhysicsMaterial::Combine(a.bounce, a.bounceMode, b.bounce, b.bounceMode);
  }

  // --- shapes -----------------------------------------------------------------------

  void BuildShape(ColliderRec& r) {
    r.shape = MakeShape(*r.collider, r.scale);
    r.shape->setUserPointer(&r);
    r.shapeDirty = false;
  }

  static std::unique_ptr<btCollisionShape> MakeShape(const Collider& c, const glm::vec3& scaleIn) {
    glm::vec3 s = SafeScale(scaleIn);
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
  static void ColliderWorldPose(const Collider& c, glm::vec3& pos, glm::quat& rot) {
    const Transform& t = c.GetTransform();
    pos = t.TransformPoint(c.Center());
    rot = t.Rotation();
  }

  static btTransform MakeBt(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }

  // Pose of a collider relative to its body's transform.
  static btTransform RelativePose(const Collider& c, const Rigidbody& b) {
    glm::vec3 cp;
    glm::quat cr;
    ColliderWorldPose(c, cp, cr);
    const Transform& bt = b.GetTransform();
    glm::quat inv = glm::inverse(bt.Rotation());
    return MakeBt(inv * (cp - bt.Position()), inv * cr);
  }

  static bool SamePose(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1) < 1e-7f;
  }

  // --- registration -------------------------------------------------------------------

  // Bodies resting on an object that leaves, changes or is moved by game
  // code must not stay asleep in mid-air: the library wakes nobody then.
  void WakeTouching(const btCollisionObject* obj) {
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

  void RemoveFromWorld(btRigidBody* rb) {
    if (dispatching) CollectPending();  // the manifolds are about to change
    WakeTouching(rb);
    world.removeRigidBody(rb);
  }

  BodyRec* FindBody(const Collider& c) const {
    for (const Transform* t = &c.GetTransform(); t; t = t->Parent())
      for (Component* comp : t->Object().Components())
        if (comp->IsA<Rigidbody>()) {
          auto* b = static_cast<Rigidbody*>(comp);
          if (b->rec_ && !b->DestroyPending()) return b->rec_;
        }
    return nullptr;
  }

  void MarkBodyDirty(BodyRec* b) {
    if (!b->shapeDirty) {
      b->shapeDirty = true;
    }
    if (std::find(dirtyBodies.begin(), dirtyBodies.end(), b) == dirtyBodies.end()) dirtyBodies.push_back(b);
  }
  void MarkStaticDirty(ColliderRec* c) {
    if (std::find(dirtyStatics.begin(), dirtyStatics.end(), c) == dirtyStatics.end()) dirtyStatics.push_back(c);
  }

  void AddColliderNow(Collider& c) {
    if (c.rec_) return;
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
    Attach(*r, FindBody(c));
  }

  // Puts a collider on a body (or static when none).
  void Attach(ColliderRec& r, BodyRec* body) {
    r.body = body;
    r.tag = ObjTag{body, &r, &r};
    if (r.shapeDirty || !r.shape) BuildShape(r);
    if (body && !r.trigger) {
      r.local = RelativePose(*r.collider, *body->body);
      body->solids.push_back(&r);
      MarkBodyDirty(body);
      return;
    }
    // Own library object: a static collider or a trigger following a body.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, r.shape.get());
    r.own = std::make_unique<btRigidBody>(info);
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

  void Detach(ColliderRec& r) {
    if (dispatching) CollectPending();  // its shape stops naming it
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

  void RemoveColliderNow(ColliderRec* r) {
    Detach(*r);
    std::erase(dirtyStatics, r);
    if (r->collider) r->collider->rec_ = nullptr;
    if (r->shape) r->shape->setUserPointer(nullptr);
    auto it = std::find_if(colliders.begin(), colliders.end(), [&](auto& p) { return p.get() == r; });
    if (it != colliders.end()) {
      std::swap(*it, colliders.back());
      colliders.pop_back();
    }
  }

  void AddBodyNow(Rigidbody& b) {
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
    r->rb = std::make_unique<btRigidBody>(info);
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

  static int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.Parent(); p; p = p->Parent()) ++d;
    return d;
  }

  void RemoveBodyNow(BodyRec* r) {
    // Joints on or to this body go first: they point at its library body.
    for (auto& j : joints)
      if (j->a == r || j->b == r) DropConstraint(*j);
    if (r->inWorld) RemoveFromWorld(r->rb.get());
    r->inWorld = false;
    std::vector<ColliderRec*> mine = r->solids;
    mine.insert(mine.end(), r->triggers.begin(), r->triggers.end());
    for (ColliderRec* c : mine) Detach(*c);
    r->body->rec_ = nullptr;
    std::erase(dirtyBodies, r);
    writeOrderDirty = true;
    auto it = std::find_if(bodies.begin(), bodies.end(), [&](auto& p) { return p.get() == r; });
    std::unique_ptr<BodyRec> owned = std::move(*it);
    std::swap(*it, bodies.back());
    bodies.pop_back();
    // The colliders fall to the next body up, or become static.
    for (ColliderRec* c : mine)
      if (c->collider && c->ref) Attach(*c, FindBody(*c->collider));
  }

  // --- bodies ---------------------------------------------------------------------------

  void RebuildBody(BodyRec& b) {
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
    world.addRigidBody(b.rb.get());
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

  float DragToDamping(float drag) const {
    if (drag <= 0) return 0;
    float f = 1.f / (1.f + drag * dampingDt);
    return std::clamp(1.f - std::pow(f, 1.f / dampingDt), 0.f, 1.f);
  }

  // Mass, inertia, damping, gravity, freezes and kinematic flags.
  void ApplyProps(BodyRec& b) {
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
    if (body.CollisionDetection() == CollisionDetectionMode::Continuous) {
      btVector3 lo, hi;
      rb.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
      btVector3 ext = hi - lo;
      float m = std::max(std::min({ext.x(), ext.y(), ext.z()}), 0.001f);
      rb.setCcdMotionThreshold(m * 0.5f);
      rb.setCcdSweptSphereRadius(m * 0.4f);
    } else {
      rb.setCcdMotionThreshold(0);
    }
    b.interpolating = body.Interpolation() == RigidbodyInterpolation::Interpolate;
    b.propsDirty = false;
  }

  // Settings that need the body out of the world and back (kinematic
  // switches) go through a rebuild; the rest apply in place.
  void BodyPropsChanged(BodyRec& b) {
    bool kinematicNow = b.rb->isKinematicObject();
    if (kinematicNow != b.body->IsKinematic() || !b.inWorld) {
      MarkBodyDirty(&b);
      if (!stepping && !dispatching) Flush();
      return;
    }
    ApplyProps(b);
    if (!b.body->IsKinematic()) b.rb->activate(true);
  }

  // --- joints ---------------------------------------------------------------------------

  void DropConstraint(JointRec& j) {
    if (j.constraint) {
      world.removeConstraint(j.constraint.get());
      j.constraint.reset();
      if (j.a && j.a->inWorld) j.a->rb->activate(true);
      if (j.b && j.b->inWorld) j.b->rb->activate(true);
    }
    j.a = j.b = nullptr;
    j.dirty = true;
  }

  void BuildJoint(JointRec& j) {
    j.dirty = false;
    ConfigurableJoint& cj = *j.joint;
    if (!cj.IsActiveAndEnabled()) return;
    auto* bodyA = cj.Object().GetComponent<Rigidbody>();
    BodyRec* a = bodyA ? bodyA->rec_ : nullptr;
    Rigidbody* bodyB = cj.connectedBody.Get();
    BodyRec* b = bodyB ? bodyB->rec_ : nullptr;
    j.connectedSeen = cj.connectedBody;
    if (!a || (bodyB && !b)) {
      j.dirty = true;  // waits for the bodies to enter the world
      return;
    }
    if (a->shapeDirty) RebuildBody(*a);
    if (b && b->shapeDirty) RebuildBody(*b);
    const Transform& ta = cj.GetTransform();
    glm::vec3 anchorA = cj.anchor * ta.LossyScale();
    glm::vec3 worldAnchor = ta.TransformPoint(cj.anchor);
    glm::quat rotA = ta.Rotation();
    btTransform frameA(btQuaternion::getIdentity(), ToBt(anchorA));
    btTransform frameB;
    if (b) {
      const Transform& tb = bodyB->GetTransform();
      glm::quat invB = glm::inverse(tb.Rotation());
      glm::vec3 pivotB = cj.autoConfigureConnectedAnchor ? invB * (worldAnchor - tb.Position())
                                                         : cj.connectedAnchor * tb.LossyScale();
      if (cj.autoConfigureConnectedAnchor) cj.connectedAnchor = pivotB / SafeScale(tb.LossyScale());
      frameB = btTransform(ToBt(invB * rotA), ToBt(pivotB));
    } else {
      if (cj.autoConfigureConnectedAnchor) cj.connectedAnchor = worldAnchor;
      frameB = btTransform(ToBt(rotA), ToBt(cj.connectedAnchor));
    }
    btRigidBody& rbB = b ? *b->rb : btTypedConstraint::getFixedBody();
    bool ballJoint = cj.xMotion == JointMotion::Locked && cj.yMotion == JointMotion::Locked &&
                     cj.zMotion == JointMotion::Locked && cj.angularXMotion == JointMotion::Free &&
                     cj.angularYMotion == JointMotion::Free && cj.angularZMotion == JointMotion::Free &&
                     cj.angularSpring <= 0 && cj.angularDamper <= 0;
    if (ballJoint) {
      j.constraint = std::make_unique<btPoint2PointConstraint>(*a->rb, rbB, frameA.getOrigin(), frameB.getOrigin());
    } else {
      auto c = std::make_unique<btGeneric6DofSpring2Constraint>(*a->rb, rbB, frameA, frameB);
      JointMotion lin[3] = {cj.xMotion, cj.yMotion, cj.zMotion};
      for (int i = 0; i < 3; ++i) {
        float lim = std::abs(cj.linearLimit);
        if (lin[i] == JointMotion::Locked) c->setLimit(i, 0, 0);
        else if (lin[i] == JointMotion::Limited) c->setLimit(i, -lim, lim);
        else c->setLimit(i, 1, -1);
        if (lin[i] != JointMotion::Locked && cj.linearSpring > 0) {
          c->enableSpring(i, true);
          c->setStiffness(i, cj.linearSpring);
          c->setDamping(i, cj.linearDamper);
          c->setEquilibriumPoint(i, 0);
        }
      }
      JointMotion ang[3] = {cj.angularXMotion, cj.angularYMotion, cj.angularZMotion};
      float lo[3] = {glm::radians(cj.lowAngularXLimit), -glm::radians(std::abs(cj.angularYLimit)),
                     -glm::radians(std::abs(cj.angularZLimit))};
      float hi[3] = {glm::radians(cj.highAngularXLimit), glm::radians(std::abs(cj.angularYLimit)),
                     glm::radians(std::abs(cj.angularZLimit))};
      for (int i = 0; i < 3; ++i) {
        if (ang[i] == JointMotion::Locked) c->setLimit(3 + i, 0, 0);
        else if (ang[i] == JointMotion::Limited) c->setLimit(3 + i, std::min(lo[i], hi[i]), std::max(lo[i], hi[i]));
        else c->setLimit(3 + i, 1, -1);
        if (ang[i] != JointMotion::Locked && cj.angularSpring > 0) {
          c->enableSpring(3 + i, true);
          c->setStiffness(3 + i, cj.angularSpring);
          c->setDamping(3 + i, cj.angularDamper);
          c->setEquilibriumPoint(3 + i, 0);
        }
      }
      j.constraint = std::move(c);
    }
    j.a = a;
    j.b = b;
    world.addConstraint(j.constraint.get(), true);
    a->rb->activate(true);
  }

  // --- flush and sync ---------------------------------------------------------------------

  // Applies queued registrations and rebuilds what changed, when the
  // library's world may be changed.
  void Flush() {
    if (stepping || dispatching) return;
    if (!queue.empty()) {
      auto q = std::move(queue);
      queue.clear();
      for (auto& f : q) f();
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

  void ReadMaterial(ColliderRec& r) {
    const PhysicsMaterial* m = r.collider->SharedMaterial();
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
    }
  }

  void BadPose(bool& logged, const EngineObject* ctx, const char* what) {
    if (logged) return;
    logged = true;
    Log::Error(std::string("physics: non-finite ") + what + " of '" + ctx->Name() + "'; not applied", ctx);
  }

  // Stage 1: game code's changes to transforms, layers and materials.
  void SyncIn() {
    for (auto& up : bodies) {
      BodyRec& b = *up;
      const Transform& t = *b.transform;
      uint64_t v = t.Version();
      if (v == b.version) continue;
      b.version = v;
      glm::vec3 p = t.Position();
      glm::quat q = t.Rotation();
      int d = Depth(t);
      if (d != b.depth) {
        b.depth = d;
        writeOrderDirty = true;
      }
      if (!Finite(p) || !Finite(q)) {
        BadPose(b.badInputLogged, b.body, "pose");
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
      if (s != b.scale) {
        if (!Finite(s)) {
          BadPose(b.badInputLogged, b.body, "scale");
        } else {
          b.scale = s;
        }
      }
    }
    for (auto& up : colliders) {
      ColliderRec& c = *up;
      Collider& col = *c.collider;
      int layer = col.Object().Layer();
      if (layer != c.layer) {
        c.layer = layer;
        if (c.body && !c.trigger) MarkBodyDirty(c.body);
        else if (c.own) MarkStaticDirty(&c);
      }
      ReadMaterial(c);
      const Transform& t = *c.transform;
      uint64_t v = t.Version();
      if (v == c.version) continue;
      c.version = v;
      BodyRec* owner = FindBody(col);
      if (owner != c.body) {  // moved under another body, or out from one
        Detach(c);
        Attach(c, owner);
        continue;
      }
      glm::vec3 s = t.LossyScale();
      if (!Finite(s)) {
        BadPose(c.badInputLogged, &col, "scale");
        continue;
      }
      if (s != c.scale) {
        c.scale = s;
        c.shapeDirty = true;
        if (c.body) MarkBodyDirty(c.body);
        else MarkStaticDirty(&c);
        continue;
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
          BadPose(c.badInputLogged, &col, "pose");
          continue;
        }
        c.own->setWorldTransform(MakeBt(p, q));
        world.updateSingleAabb(c.own.get());
        WakeTouching(c.own.get());
      }
    }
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
      if (b.body->Constraints() != kConstraintsNone && !b.body->IsKinematic()) {
        b.rb->setLinearVelocity(b.rb->getLinearVelocity() * b.rb->getLinearFactor());
        b.rb->setAngularVelocity(b.rb->getAngularVelocity() * b.rb->getAngularFactor());
      }
      FollowTriggers(b);
      if (b.interpolating) {
        b.prevPos = b.curPos;
        b.prevRot = b.curRot;
      }
    }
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

  void FollowTriggers(BodyRec& b) {
    for (ColliderRec* t : b.triggers)
      if (t->own) {
        t->own->setWorldTransform(b.rb->getWorldTransform() * t->local);
      }
  }

  // Stage 3: simulated poses to transforms, parents first.
  void WriteBack() {
    // Sorted here, once per step, not per registration: a burst of new
    // bodies would otherwise sort the list once for each.
    if (writeOrderDirty) {
      writeOrder.clear();
      for (auto& b : bodies) writeOrder.push_back(b.get());
      std::stable_sort(writeOrder.begin(), writeOrder.end(), [](BodyRec* x, BodyRec* y) { return x->depth < y->depth; });
      writeOrderDirty = false;
    }
    const size_t n = writeOrder.size();
    for (size_t i = 0; i < n; ++i) {
      // Records, library bodies and transforms are spread over the heap:
      // fetch them a few bodies ahead.
      if (i + 8 < n) Prefetch(writeOrder[i + 8], 0, sizeof(BodyRec));
      if (i + 4 < n) {
        const BodyRec* ahead = writeOrder[i + 4];
        Prefetch(&ahead->rb->getWorldTransform(), 0, sizeof(btTransform));
        Prefetch(ahead->transform, 0, sizeof(Transform));
      }
      BodyRec* b = writeOrder[i];
      if (!b->inWorld) continue;
      const btTransform& t = b->rb->getWorldTransform();
      FollowTriggers(*b);
      if (t == b->lastWritten) continue;
      glm::vec3 p = ToGlm(t.getOrigin());
      glm::quat q = ToGlm(t.getRotation());
      Transform& tr = *b->transform;
      tr.SetPose(p, q);
      b->lastWritten = t;
      b->version = tr.Version();
      b->curPos = p;
      b->curRot = q;
      NoteColliderVersions(*b);
    }
  }

  // After the layer moved a body: its colliders' moves are not game code's.
  static void NoteColliderVersions(BodyRec& b) {
    for (ColliderRec* c : b.solids) c->version = c->transform == b.transform ? b.version : c->transform->Version();
    for (ColliderRec* c : b.triggers) c->version = c->transform == b.transform ? b.version : c->transform->Version();
  }

  void RefillStateIndex() {
    stateIndex.Clear();
    stateIndex.Reserve(states.size());
    for (size_t i = 0; i < states.size(); ++i) stateIndex.Insert(states[i].key, int(i));
  }

  // This step's entry for the pair (a, b), made on its first contact point.
  int PairFor(ColliderRec* a, ColliderRec* b, bool asleep) {
    uint64_t key = PairKey(a->serial, b->serial);
    bool trigger = a->trigger || b->trigger;
    int s = stateIndex.Find(key);
    if (s >= 0 && states[size_t(s)].seen == stepStamp) return states[size_t(s)].now;  // another manifold
    bool enter = s < 0;
    if (enter) {
      s = int(states.size());
      states.push_back(PairState{key, a->ref, b->ref, trigger, 0, -1});
      stateIndex.Insert(key, s);
    } else if (states[size_t(s)].trigger != trigger) {
      // A collider turned trigger or solid while touching: the old kind of
      // contact ends and the new one starts.
      PairState& st = states[size_t(s)];
      exits.push_back(ExitEvent{st.a, st.b, st.trigger});
      st.trigger = trigger;
      enter = true;
    }
    PairState& st = states[size_t(s)];
    st.seen = stepStamp;
    st.now = int(pairs.size());
    PairData d{a, b, s, trigger, asleep, enter, SideListens(*a) || SideListens(*b)};
    if (!d.collected) pendingPoints = true;
    if (a->body) d.velA = ToGlm(a->body->rb->getLinearVelocity());
    if (b->body) d.velB = ToGlm(b->body->rb->getLinearVelocity());
    pairs.push_back(d);
    return st.now;
  }

  // Prefetch stages of the contact pass (hints only; never fault).
  static void Prefetch(const void* p, size_t from, size_t to) {
    for (size_t off = from; off < to; off += 64) __builtin_prefetch(static_cast<const char*>(p) + off);
  }
  static void PrefetchManifold(const btPersistentManifold* m) {
    // The bodies and the point count sit after the point cache.
    Prefetch(m, sizeof(btPersistentManifold) - 128, sizeof(btPersistentManifold));
  }
  static void PrefetchObjects(const btPersistentManifold* m) {
    // Activation state and user pointer, past the transforms.
    Prefetch(m->getBody0(), 128, sizeof(btCollisionObject));
    Prefetch(m->getBody1(), 128, sizeof(btCollisionObject));
  }
  static void PrefetchTags(const btPersistentManifold* m) {
    __builtin_prefetch(m->getBody0()->getUserPointer());
    __builtin_prefetch(m->getBody1()->getUserPointer());
    Prefetch(m, 0, 2 * sizeof(btManifoldPoint));
  }
  static void PrefetchRecords(const btPersistentManifold* m) {
    for (const btCollisionObject* o : {m->getBody0(), m->getBody1()})
      if (auto* t = static_cast<const ObjTag*>(o->getUserPointer()); t && t->plain) __builtin_prefetch(t->plain);
  }

  // Stage 4a: this step's touching pairs, and the known pairs that ended.
  void GatherPairs() {
    pairs.clear();
    points.clear();
    pointPair.clear();
    exits.clear();
    pendingPoints = false;
    ++stepStamp;
    int n = dispatcher.getNumManifolds();
    if (stateIndex.Reserve(states.size() + size_t(n))) RefillStateIndex();
    bool scattered = false;
    btPersistentManifold** manifolds = n > 0 ? dispatcher.getInternalManifoldPointer() : nullptr;
    for (int i = 0; i < n; ++i) {
      // Manifolds, their objects, our tags and records are cold after the
      // solver's passes: fetch them ahead, each level from the one fetched
      // a few manifolds earlier.
      if (i + 12 < n) PrefetchManifold(manifolds[i + 12]);
      if (i + 8 < n) PrefetchObjects(manifolds[i + 8]);
      if (i + 4 < n) PrefetchTags(manifolds[i + 4]);
      if (i + 2 < n) PrefetchRecords(manifolds[i + 2]);
      btPersistentManifold* m = manifolds[i];
      int count = m->getNumContacts();
      if (count == 0) continue;
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      auto* t0 = static_cast<const ObjTag*>(o0->getUserPointer());
      auto* t1 = static_cast<const ObjTag*>(o1->getUserPointer());
      if (!t0 || !t1) continue;
      bool asleep = !o0->isActive() && !o1->isActive();
      // Plain shapes stand for one collider each; compound children are
      // told apart by the point's child index.
      ColliderRec* plainA = t0->plain;
      ColliderRec* plainB = t1->plain;
      bool plain = plainA && plainB;
      if (plain && plainA == plainB) continue;
      ColliderRec *lastA = nullptr, *lastB = nullptr;
      int last = -1;
      for (int k = 0; k < count; ++k) {
        const btManifoldPoint& pt = m->getContactPoint(k);
        if (pt.getDistance() > contactOffset) continue;
        ColliderRec* a = plainA ? plainA : ColliderOf(o0, pt.m_index0);
        ColliderRec* b = plainB ? plainB : ColliderOf(o1, pt.m_index1);
        if (!a || !b || a == b) continue;
        glm::vec3 normal = ToGlm(pt.m_normalWorldOnB);  // from b towards a
        if (a->serial > b->serial) {
          std::swap(a, b);
          normal = -normal;
        }
        if (a != lastA || b != lastB) {
          last = PairFor(a, b, asleep);
          lastA = a;
          lastB = b;
        }
        PairData& d = pairs[size_t(last)];
        if (!d.collected) {
          if (plain) break;  // the whole manifold is this pair's
          continue;
        }
        if (d.count == 0) d.first = uint32_t(points.size());
        else if (d.first + d.count != points.size()) scattered = true;
        AddPoint(d, pt, normal);
        pointPair.push_back(last);
      }
    }
    if (scattered) RegroupPoints();
    switchExits = exits.size();
    // Known pairs not seen in this step have ended.
    size_t kept = 0;
    for (size_t i = 0; i < states.size(); ++i) {
      PairState& st = states[i];
      if (st.seen != stepStamp) {
        exits.push_back(ExitEvent{std::move(st.a), std::move(st.b), st.trigger});
        continue;
      }
      if (kept != i) {
        states[kept] = std::move(st);
        pairs[size_t(states[kept].now)].state = int(kept);
      }
      ++kept;
    }
    if (kept != states.size()) {
      states.resize(kept);
      RefillStateIndex();
    }
  }

  void AddPoint(PairData& d, const btManifoldPoint& pt, const glm::vec3& normal) {
    ContactPoint& cp = points.emplace_back();
    cp.point = 0.5f * (ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB()));
    cp.normal = normal;
    cp.separation = pt.getDistance();
    cp.impulse = pt.getAppliedImpulse();
    d.impulseOnA += normal * cp.impulse;
    ++d.count;
  }

  // Whether components of a collider's object, or of its body's object, may
  // hear contacts.
  bool Listens(SceneObject& o, detail::ListenerCache& cache) {
    const std::vector<Component*>& list = o.Components();
    uint64_t lastId = list.empty() ? 0 : list.back()->InstanceId();
    if (list.size() != cache.size || lastId != cache.lastId) {
      cache.size = list.size();
      cache.lastId = lastId;
      cache.listens = false;
      for (Component* c : list) cache.listens = cache.listens || MayListen(c);
    }
    return cache.listens;
  }
  bool SideListens(ColliderRec& r) {
    // Once per collider per step during the gather; hooks may change the
    // answer, so the dispatch asks again (stamp 0).
    if (r.listenStamp == stepStamp && !dispatching) return r.sideListens;
    SceneObject& o = r.collider->Object();
    bool listens = Listens(o, r.listeners) ||
                   (r.body && &r.body->body->Object() != &o && Listens(r.body->body->Object(), r.body->listeners));
    r.listenStamp = stepStamp;
    r.sideListens = listens;
    return listens;
  }

  // Reads the points of this step's pairs that skipped them, while the
  // manifolds are still those of the step: when a hook gave such a pair a
  // listener, and before anything leaves the world during the dispatch.
  void CollectPending() {
    if (!pendingPoints) return;
    pendingPoints = false;
    pendingScratch.clear();
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      for (int k = 0; k < m->getNumContacts(); ++k) {
        const btManifoldPoint& pt = m->getContactPoint(k);
        if (pt.getDistance() > contactOffset) continue;
        ColliderRec* a = ColliderOf(o0, pt.m_index0);
        ColliderRec* b = ColliderOf(o1, pt.m_index1);
        if (!a || !b || a == b) continue;
        glm::vec3 normal = ToGlm(pt.m_normalWorldOnB);
        if (a->serial > b->serial) {
          std::swap(a, b);
          normal = -normal;
        }
        int s = stateIndex.Find(PairKey(a->serial, b->serial));
        if (s < 0 || states[size_t(s)].seen != stepStamp) continue;
        int p = states[size_t(s)].now;
        if (pairs[size_t(p)].collected) continue;
        ContactPoint cp;
        cp.point = 0.5f * (ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB()));
        cp.normal = normal;
        cp.separation = pt.getDistance();
        cp.impulse = pt.getAppliedImpulse();
        pendingScratch.emplace_back(p, cp);
      }
    }
    std::stable_sort(pendingScratch.begin(), pendingScratch.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 0; i < pendingScratch.size(); ++i) {
      PairData& d = pairs[size_t(pendingScratch[i].first)];
      if (d.count == 0) d.first = uint32_t(points.size());
      const ContactPoint& cp = pendingScratch[i].second;
      points.push_back(cp);
      d.impulseOnA += cp.normal * cp.impulse;
      ++d.count;
    }
    for (PairData& d : pairs) d.collected = true;
  }

  // Points of one pair came from several manifolds with other pairs in
  // between (compound bodies): make each pair's points contiguous again.
  void RegroupPoints() {
    uint32_t next = 0;
    for (PairData& d : pairs) {
      d.first = next;
      next += d.count;
      d.count = 0;
    }
    regroupScratch.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      PairData& d = pairs[size_t(pointPair[i])];
      regroupScratch[d.first + d.count++] = points[i];
    }
    points.swap(regroupScratch);
  }

  enum class Kind { Enter, Stay, Exit };

  // Stage 4b: call the hooks. Pair states stay put while hooks run (world
  // changes made by hooks are queued or touch only records).
  void Dispatch() {
    bool any = !exits.empty();
    for (const PairData& d : pairs) any = any || d.enter || !d.asleep;
    if (!any) return;
    dispatching = true;
    hooksCalled = 0;
    auto deliverExit = [&](const ExitEvent& e) {
      Collider* a = e.a.Get();
      Collider* b = e.b.Get();
      if (!a || !b) return;
      Deliver(Kind::Exit, e.trigger, *a, *b, nullptr, true);
      if (e.a && e.b) Deliver(Kind::Exit, e.trigger, *b, *a, nullptr, false);
    };
    for (size_t i = 0; i < switchExits; ++i) deliverExit(exits[i]);
    for (size_t i = 0; i < pairs.size(); ++i) {
      const PairData& d = pairs[i];
      if (!d.enter && d.asleep) continue;
      const PairState& st = states[size_t(d.state)];
      Collider* a = st.a.Get();
      Collider* b = st.b.Get();
      if (!a || !b) continue;
      if (!d.collected) {
        // Nobody could hear it at the gather; a hook that ran since may
        // have added a listener (a collider that left has had its points
        // read).
        if (hooksCalled == 0) continue;
        bool heard = !a->rec_ || !b->rec_ || SideListens(*a->rec_) || SideListens(*b->rec_);
        if (!heard) continue;
        CollectPending();
      }
      Kind kind = d.enter ? Kind::Enter : Kind::Stay;
      Deliver(kind, d.trigger, *a, *b, &d, true);
      if (st.a && st.b) Deliver(kind, d.trigger, *b, *a, &d, false);
    }
    for (size_t i = switchExits; i < exits.size(); ++i) deliverExit(exits[i]);
    dispatching = false;
    Flush();
  }

  // Physics components never listen to contacts; skipping them keeps the
  // common case (nobody listening) cheap. The answer per class is kept.
  bool MayListen(const Component* c) {
    const TypeInfo* type = &c->Type();
    for (const auto& [t, listens] : listenerTypes)
      if (t == type) return listens;
    bool listens = !c->IsA<Collider>() && !c->IsA<Rigidbody>() && !c->IsA<ConfigurableJoint>();
    listenerTypes.emplace_back(type, listens);
    return listens;
  }

  void Deliver(Kind kind, bool trigger, Collider& self, Collider& other, const PairData* d, bool selfIsA) {
    if (self.DestroyPending() || self.Object().DestroyPending()) return;
    // Hooks never start another delivery, so one scratch list serves.
    std::vector<Ref<Component>>& list = targetScratch;
    list.clear();
    SceneObject& o = self.Object();
    for (Component* c : o.Components())
      if (MayListen(c)) list.emplace_back(c);
    if (Rigidbody* body = self.AttachedRigidbody(); body && &body->Object() != &o)
      for (Component* c : body->Object().Components())
        if (MayListen(c)) list.emplace_back(c);
    if (list.empty()) return;
    Collision col;
    if (!trigger) {
      col.thisCollider = &self;
      col.collider = &other;
      col.rigidbody = other.AttachedRigidbody();
      col.object = &other.Object();
      if (d) {
        float sign = selfIsA ? 1.f : -1.f;
        col.impulse = d->impulseOnA * sign;
        col.relativeVelocity = selfIsA ? d->velB - d->velA : d->velA - d->velB;
        col.contacts.reserve(d->count);
        for (uint32_t i = 0; i < d->count; ++i) {
          ContactPoint cp = points[d->first + i];
          cp.normal *= sign;
          cp.thisCollider = &self;
          cp.otherCollider = &other;
          col.contacts.push_back(cp);
        }
      }
    }
    Ref<Collider> otherRef(&other);
    for (size_t i = 0; i < list.size(); ++i) {
      Component* c = list[i].Get();
      if (!otherRef) break;
      if (!c || c->DestroyPending() || !c->IsActiveAndEnabled()) continue;
      ++hooksCalled;
      if (trigger) {
        switch (kind) {
          case Kind::Enter: c->OnTriggerEnter(other); break;
          case Kind::Stay: c->OnTriggerStay(other); break;
          case Kind::Exit: c->OnTriggerExit(other); break;
        }
      } else {
        switch (kind) {
          case Kind::Enter: c->OnCollisionEnter(col); break;
          case Kind::Stay: c->OnCollisionStay(col); break;
          case Kind::Exit: c->OnCollisionExit(col); break;
        }
      }
    }
    list.clear();
  }

  void Step(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    if (std::abs(dt - dampingDt) > 1e-7f) {
      dampingDt = dt;
      for (auto& b : bodies) ApplyProps(*b);
    }
    SyncIn();
    stepping = true;
    // The library keeps the time to sleep in one global: set it for this
    // world's step (several engines may live in one process, as in tests).
    gDeactivationTime = sleepTime;
    world.stepSimulation(dt, 0, dt);
    stepping = false;
    WriteBack();
    GatherPairs();
    Dispatch();
    accumulator = std::max(0.0, accumulator - dt);
  }

  void Interpolate() {
    float dt = engine.GetTime().FixedDeltaTime();
    // Time beyond the engine's step cap was dropped; so is it here.
    if (dt > 0 && accumulator >= dt) accumulator = std::fmod(accumulator, double(dt));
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

  // Runs `f` now, or after the dispatch when called from a hook.
  void Run(std::function<void()> f) {
    if (stepping || dispatching) queue.push_back(std::move(f));
    else f();
  }

  // --- queries ----------------------------------------------------------------------------

  bool Accept(const ColliderRec* r, LayerMask mask, bool triggers) const {
    if (!r || !r->ref) return false;
    const Collider& c = *r->collider;
    if (!c.IsActiveAndEnabled() || c.DestroyPending()) return false;
    if (r->trigger && !triggers) return false;
    return mask.Contains(c.Object().Layer());
  }

  bool HitTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers : q == QueryTriggerInteraction::Collide;
  }

  static RaycastHit MakeHit(ColliderRec& r, const glm::vec3& p, const glm::vec3& n, float dist) {
    RaycastHit h;
    h.point = p;
    h.normal = glm::length(n) > 0 ? glm::normalize(n) : n;
    h.distance = dist;
    h.collider = Ref<Collider>(r.collider);
    h.rigidbody = Ref<Rigidbody>(r.collider->AttachedRigidbody());
    h.object = Ref<SceneObject>(&r.collider->Object());
    return h;
  }

  std::vector<RaycastHit> Ray(const glm::vec3& origin, const glm::vec3& dirIn, float maxDistance, LayerMask mask,
                              QueryTriggerInteraction q, bool all) {
    std::vector<RaycastHit> out;
    if (!Finite(origin) || !Finite(dirIn) || std::isnan(maxDistance)) {
      Log::Error("physics: ray cast with a non-finite origin, direction or distance; no hits");
      return out;
    }
    float len = glm::length(dirIn);
    if (len < 1e-12f || maxDistance <= 0) return out;
    Flush();
    glm::vec3 dir = dirIn / len;
    float dist = std::min(maxDistance, kFarDistance);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);
    struct CB : btCollisionWorld::RayResultCallback {
      Impl* impl;
      LayerMask mask;
      bool triggers, all;
      btVector3 from, to;
      std::vector<std::pair<float, RaycastHit>> hits;
      btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* rec = ColliderOf(r.m_collisionObject, index);
        if (!impl->Accept(rec, mask, triggers)) return m_closestHitFraction;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        btVector3 p = from.lerp(to, r.m_hitFraction);
        float d = (to - from).length() * r.m_hitFraction;
        if (all) {
          hits.emplace_back(d, MakeHit(*rec, ToGlm(p), ToGlm(n), d));
          return m_closestHitFraction;
        }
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
    std::stable_sort(cb.hits.begin(), cb.hits.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& h : cb.hits) out.push_back(std::move(h.second));
    return out;
  }

  std::vector<ColliderRec*> Overlap(const glm::vec3& center, float radius, LayerMask mask, bool triggers) {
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
      bool needsCollision(btBroadphaseProxy*) const override { return true; }
      btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int i0,
                               const btCollisionObjectWrapper* w1, int, int i1) override {
        bool zeroIsProbe = w0->getCollisionObject() == probe;
        ColliderRec* r = zeroIsProbe ? ColliderOfWrap(w1, i1) : ColliderOfWrap(w0, i0);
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

  std::vector<RaycastHit> Sweep(const glm::vec3& origin, float radius, const glm::vec3& dirIn, float maxDistance,
                                LayerMask mask, QueryTriggerInteraction q) {
    std::vector<RaycastHit> out;
    if (!Finite(origin) || !Finite(dirIn) || !std::isfinite(radius) || std::isnan(maxDistance) || radius < 0) {
      Log::Error("physics: sphere cast with a non-finite origin, direction, radius or distance; no hits");
      return out;
    }
    Flush();
    bool triggers = HitTriggers(q);
    float len = glm::length(dirIn);
    glm::vec3 dir = len > 1e-12f ? dirIn / len : glm::vec3(0);
    std::vector<ColliderRec*> start = Overlap(origin, radius, mask, triggers);
    for (ColliderRec* r : start) out.push_back(MakeHit(*r, glm::vec3(0), -dir, 0));
    if (len <= 1e-12f || maxDistance <= 0) return out;
    float dist = std::min(maxDistance, kFarDistance);
    btSphereShape sphere(std::max(radius, kMinScale));
    btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * dist));
    struct CB : btCollisionWorld::ConvexResultCallback {
      Impl* impl;
      LayerMask mask;
      bool triggers;
      float dist;
      std::vector<ColliderRec*>* skip;
      std::unordered_map<ColliderRec*, std::pair<float, RaycastHit>> best;
      bool needsCollision(btBroadphaseProxy*) const override { return true; }
      btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* rec = ColliderOf(r.m_hitCollisionObject, index);
        if (!impl->Accept(rec, mask, triggers)) return m_closestHitFraction;
        if (std::find(skip->begin(), skip->end(), rec) != skip->end()) return m_closestHitFraction;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        float d = r.m_hitFraction * dist;
        auto it = best.find(rec);
        if (it == best.end() || d < it->second.first)
          best[rec] = {d, MakeHit(*rec, ToGlm(r.m_hitPointLocal), ToGlm(n), d)};
        return m_closestHitFraction;  // keep going: every hit counts
      }
    } cb;
    cb.impl = this;
    cb.mask = mask;
    cb.triggers = triggers;
    cb.dist = dist;
    cb.skip = &start;
    world.convexSweepTest(&sphere, from, to, cb);
    std::vector<std::pair<float, RaycastHit>> sorted;
    for (auto& [rec, h] : cb.best) sorted.push_back(std::move(h));
    std::stable_sort(sorted.begin(), sorted.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& h : sorted) out.push_back(std::move(h.second));
    return out;
  }
};

// --- PhysicsWorld ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::BeginFrame() {
  impl_->accumulator += impl_->engine.GetTime().DeltaTime();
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
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Error("physics: IgnoreLayerCollision with a layer outside 0..31; ignored");
    return;
  }
  impl_->SetLayerPair(a, b, !ignore);
  impl_->RefilterAll();
  impl_->Flush();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (impl_->matrix[a] & (1u << b)) == 0;
}

LayerMask PhysicsWorld::LayerCollisionMask(int layer) const {
  return layer < 0 || layer > 31 ? LayerMask(0) : LayerMask(impl_->matrix[layer]);
}

void PhysicsWorld::IgnoreCollision(const Collider& a, const Collider& b, bool ignore) {
  if (!a.rec_ || !b.rec_) {
    Log::Warning("physics: IgnoreCollision needs both colliders in the world; ignored", &a);
    return;
  }
  uint64_t key = PairKey(a.rec_->serial, b.rec_->serial);
  if (ignore) impl_->ignoredPairs.insert(key);
  else impl_->ignoredPairs.erase(key);
  for (const Collider* c : {&a, &b}) {
    detail::ColliderRec* r = c->rec_;
    if (r->body && !r->trigger) impl_->MarkBodyDirty(r->body);
    else if (r->own) impl_->MarkStaticDirty(r);
  }
  impl_->Flush();
}

bool PhysicsWorld::GetIgnoreCollision(const Collider& a, const Collider& b) const {
  if (!a.rec_ || !b.rec_) return false;
  return impl_->ignoredPairs.count(PairKey(a.rec_->serial, b.rec_->serial)) > 0;
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit* hit, float maxDistance,
                           LayerMask mask, QueryTriggerInteraction triggers) {
  auto hits = impl_->Ray(origin, direction, maxDistance, mask, triggers, false);
  if (hits.empty()) return false;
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
  impl_->Flush();
  for (detail::ColliderRec* r : impl_->Overlap(center, radius, mask, impl_->HitTriggers(triggers)))
    out.push_back(r->collider);
  return out;
}

bool PhysicsWorld::ComputePenetration(const Collider& a, const glm::vec3& positionA, const glm::quat& rotationA,
                                      const Collider& b, const glm::vec3& positionB, const glm::quat& rotationB,
                                      glm::vec3* direction, float* distance) {
  if (direction) *direction = glm::vec3(0);
  if (distance) *distance = 0;
  if (!Finite(positionA) || !Finite(positionB) || !Finite(rotationA) || !Finite(rotationB)) {
    Log::Error("physics: penetration test with a non-finite pose; reported as apart", &a);
    return false;
  }
  auto shapeA = Impl::MakeShape(a, a.GetTransform().LossyScale());
  auto shapeB = Impl::MakeShape(b, b.GetTransform().LossyScale());
  if (!shapeA->isConvex() || !shapeB->isConvex()) return false;
  glm::quat qa = glm::normalize(rotationA), qb = glm::normalize(rotationB);
  glm::vec3 ca = positionA + qa * (a.Center() * a.GetTransform().LossyScale());
  glm::vec3 cb = positionB + qb * (b.Center() * b.GetTransform().LossyScale());
  btTransform ta(ToBt(qa), ToBt(ca)), tb(ToBt(qb), ToBt(cb));
  btGjkEpaSolver2::sResults res;
  bool hit = btGjkEpaSolver2::Penetration(static_cast<btConvexShape*>(shapeA.get()), ta,
                                          static_cast<btConvexShape*>(shapeB.get()), tb, ToBt(cb - ca), res);
  if (!hit || res.distance >= 0) return false;
  // The solver's normal points the way a must move to leave b.
  if (direction) *direction = glm::normalize(ToGlm(res.normal));
  if (distance) *distance = -float(res.distance);
  return true;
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
    if (Collider* x = ref.Get(); x && x->IsActiveAndEnabled() && !x->rec_) {
      impl_->AddColliderNow(*x);
      impl_->Flush();
    }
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
  if (r->own) r->own->setFriction(r->friction);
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
      impl_->AddBodyNow(*x);
      impl_->Flush();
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

void PhysicsWorld::AddJoint(ConfigurableJoint& j) {
  if (j.rec_) return;
  auto rec = std::make_unique<detail::JointRec>();
  rec->joint = &j;
  rec->ref = Ref<ConfigurableJoint>(&j);
  j.rec_ = rec.get();
  impl_->joints.push_back(std::move(rec));
  // Built at the next step (or query), once the fields set right after
  // adding the joint are in place.
}

void PhysicsWorld::RemoveJoint(ConfigurableJoint& j) {
  detail::JointRec* r = j.rec_;
  if (!r) return;
  if (impl_->stepping) {
    Ref<ConfigurableJoint> ref(&j);
    impl_->queue.push_back([this, ref] {
      if (ConfigurableJoint* x = ref.Get(); x && !x->IsActiveAndEnabled()) RemoveJoint(*x);
    });
    return;
  }
  impl_->DropConstraint(*r);
  j.rec_ = nullptr;
  std::erase_if(impl_->joints, [&](auto& p) { return p.get() == r; });
}

void PhysicsWorld::JointChanged(ConfigurableJoint& j) {
  if (!j.rec_) return;
  if (impl_->stepping) {
    j.rec_->dirty = true;
    return;
  }
  impl_->DropConstraint(*j.rec_);
  impl_->BuildJoint(*j.rec_);
}

}  // namespace platform
