// Private to the physics layer: the state of PhysicsWorld and the stages
// of its step, shared by the physics_world*.cpp files (one per seam: setup
// and the step, structural changes, joints, sync in and write-back, contact
// dispatch, queries). Included by those files only.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/physics/detail/bullet_records.h"
#include "platform/physics/detail/pair_index.h"
#include "platform/physics/detail/reserved_solver.h"
#include "platform/physics/detail/sweep_broadphase.h"
#include "platform/physics/physics_limits.h"
#include "platform/physics/physics_world.h"

namespace platform {

namespace detail {

inline constexpr float kMinScale = 1e-4f;
inline constexpr float kDefaultMargin = 0.04f;
inline constexpr float kFarDistance = 1e5f;
inline constexpr float kCcdPenetration = 0.005f;

inline bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

inline uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(a) << 32) | b;
}

// Scales beyond the sane size are refused (the last good one is kept).
inline bool SaneScale(const glm::vec3& s) {
  return Finite(s) && std::abs(s.x) <= kMaxPhysicsSize && std::abs(s.y) <= kMaxPhysicsSize &&
         std::abs(s.z) <= kMaxPhysicsSize;
}

inline glm::vec3 SafeScale(const glm::vec3& s) {
  glm::vec3 a = glm::abs(s);
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(a[i]) || a[i] < kMinScale) a[i] = kMinScale;
  return a;
}

// The collider of one side of a contact or query result.
inline ColliderRec* ColliderOf(const btCollisionObject* obj, int index) {
  const btCollisionShape* shape = obj->getCollisionShape();
  if (shape->isCompound()) {
    auto* compound = static_cast<const btCompoundShape*>(shape);
    if (index < 0 || index >= compound->getNumChildShapes()) return nullptr;
    return static_cast<ColliderRec*>(compound->getChildShape(index)->getUserPointer());
  }
  return static_cast<ColliderRec*>(shape->getUserPointer());
}

inline ColliderRec* ColliderOfWrap(const btCollisionObjectWrapper* w, int index) {
  if (auto* r = static_cast<ColliderRec*>(w->getCollisionShape()->getUserPointer())) return r;
  return ColliderOf(w->getCollisionObject(), index);
}

inline bool IsDynamic(const BodyRec* b) { return b && !b->body->IsKinematic(); }

// The library's world keeps the contacts it predicted for fast bodies in the
// dispatcher until the start of the next step, even when one of their
// objects leaves the world in between: an object leaving drops its own, so
// nothing in the dispatcher's list refers to a removed object or its shape.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  // Set before a step: no body in the world sweeps against other bodies,
  // so the continuous sweeps of the step need only the static group's tree.
  bool staticSweepsOnly = false;
  void DropPredictedContactsOf(const btCollisionObject* object) {
    for (int i = m_predictiveManifolds.size() - 1; i >= 0; --i) {
      btPersistentManifold* m = m_predictiveManifolds[i];
      if (m->getBody0() != object && m->getBody1() != object) continue;
      m_dispatcher1->releaseManifold(m);
      m_predictiveManifolds.swap(i, m_predictiveManifolds.size() - 1);
      m_predictiveManifolds.pop_back();
    }
  }

 protected:
  // The two places a step sweeps its continuous bodies.
  void createPredictiveContacts(btScalar dt) override {
    StaticSweeps scope(*this);
    btDiscreteDynamicsWorld::createPredictiveContacts(dt);
  }
  void integrateTransforms(btScalar dt) override {
    StaticSweeps scope(*this);
    btDiscreteDynamicsWorld::integrateTransforms(dt);
  }

 private:
  struct StaticSweeps {
    explicit StaticSweeps(DynamicsWorld& w) : broadphase(static_cast<SweepBroadphase&>(*w.getBroadphase())) {
      broadphase.staticSweepsOnly = w.staticSweepsOnly;
    }
    ~StaticSweeps() { broadphase.staticSweepsOnly = false; }
    SweepBroadphase& broadphase;
  };
};

}  // namespace detail

using detail::BodyRec;
using detail::ColliderRec;
using detail::JointRec;
using detail::ObjTag;
using detail::ToBt;
using detail::ToGlm;
using detail::kMinScale;
using detail::kDefaultMargin;
using detail::kFarDistance;
using detail::Finite;
using detail::PairKey;
using detail::SafeScale;
using detail::SaneScale;
using detail::ColliderOf;
using detail::ColliderOfWrap;
using detail::IsDynamic;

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
      if (!impl->ObjectsMayTouch(*t0, *t1)) return false;
      // Thousands of bodies piled at one point would fill memory with pairs
      // and take minutes a step: past the limit, new pairs wait until fewer
      // touch (one error, naming the setting).
      if (impl->broadphase.getOverlappingPairCache()->getNumOverlappingPairs() >= impl->maxContactPairs) {
        if (!pairLimitReported) {
          pairLimitReported = true;
          Log::Error("physics: more than " + std::to_string(impl->maxContactPairs) +
                     " pairs of colliders touch at once (project.json physics.maxContactPairs); further pairs are "
                     "ignored while so many touch");
        }
        return false;
      }
      return true;
    }
    mutable bool pairLimitReported = false;
  };

  Engine& engine;
  // The library keeps its contact manifolds in a pool made whole up front
  // (4,096 by default, 3.6 MB written at start-up); a full pool hands out
  // ordinary allocations instead. The shipped game's busiest strike holds
  // about 2,000 at once.
  static btDefaultCollisionConstructionInfo ConfigInfo() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 2048;
    return info;
  }
  btDefaultCollisionConfiguration config{ConfigInfo()};
  btCollisionDispatcher dispatcher{&config};
  detail::SweepBroadphase broadphase;
  detail::ReservedSolver solver;
  detail::DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;
  detail::BodyPool bodyPool;  // before the records: outlives their bodies

  glm::vec3 gravity{0, -9.81f, 0};
  int maxContactPairs = 200000;  // project.json physics.maxContactPairs
  // project.json physics.maxCollidersPerObject: colliders of one object all
  // overlap one another, and the broadphase meets every pair of them, so
  // their count is bounded where they are added (one error per object).
  int maxCollidersPerObject = 1000;
  struct ObjectColliders {
    int count = 0;
    bool reported = false;
  };
  std::unordered_map<const SceneObject*, ObjectColliders> collidersPerObject;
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
  // How many bodies in the world each object carries: the search for a
  // collider's body skips objects with none instead of walking their
  // components, so an object of a million colliders loads in linear time.
  std::unordered_map<const SceneObject*, int> bodyObjects;
  std::vector<BodyRec*> writeOrder;
  bool writeOrderDirty = true;
  bool nestedBodies = false;     // some body's transform has a parent
  int interpolatingBodies = 0;
  std::vector<std::unique_ptr<JointRec>> joints;
  std::vector<BodyRec*> dirtyBodies;
  std::vector<ColliderRec*> dirtyStatics;
  // Colliders replayed from the queue whose own body joins later in the
  // same replay: they wait for it instead of entering the world as static
  // objects only to leave it again (see AwaitsBody).
  std::vector<ColliderRec*> awaitingBody;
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
  // Whether any collider may be heard, as of EngineObject::NextInstanceId()
  // `anyListenerMade`, unless colliders have been attached since.
  bool anyListener = false;
  bool collidersAttached = true;
  uint64_t anyListenerMade = 0;
  std::vector<Ref<Component>> targetScratch;
  Collision collisionScratch;
  std::vector<std::pair<const TypeInfo*, bool>> listenerTypes;
  uint32_t nextSerial = 1;
  bool stepping = false;
  bool dispatching = false;
  bool replaying = false;  // Flush is running the queued registrations
  bool materialsChanged = false;
  bool materialClassDirty = true;  // which colliders need the contact callback
  // The materials in use with the values last read, to notice game code
  // changing them.
  struct MaterialWatch {
    Ref<PhysicsMaterial> ref;
    const PhysicsMaterial* material;
    float friction, bounce;
    PhysicsMaterialCombine frictionMode, bounceMode;
  };
  std::vector<MaterialWatch> watched;
  uint64_t layerChangesSeen = 0;
  std::vector<ColliderRec*> loose;  // see RebuildLoose
  bool looseDirty = true;
  std::vector<ColliderRec*> movedWithBody;  // in this step's sync
  double accumulator = 0;
  float dampingDt = 0.02f;

  // The one collider an object stands for: its own, or a body's single shape.
  static ColliderRec* SingleOf(const ObjTag& t) { return t.plain; }

  static void Combine(btManifoldPoint& cp, const ColliderRec& a, const ColliderRec& b) {
    cp.m_combinedFriction = PhysicsMaterial::Combine(a.friction, a.frictionMode, b.friction, b.frictionMode);
    cp.m_combinedRestitution = PhysicsMaterial::Combine(a.bounce, a.bounceMode, b.bounce, b.bounceMode);
  }

  static btTransform MakeBt(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }

  static bool SamePose(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1) < 1e-7f;
  }

  static int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.Parent(); p; p = p->Parent()) ++d;
    return d;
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

  enum class Kind { Enter, Stay, Exit };

  // Runs `f` now, or after the dispatch when called from a hook.
  void Run(std::function<void()> f) {
    if (stepping || dispatching) queue.push_back(std::move(f));
    else f();
  }

  bool HitTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers : q == QueryTriggerInteraction::Collide;
  }

  // --- world setup, settings, filtering and the step (physics_world.cpp) -----
  explicit Impl(Engine& e);
  ~Impl();
  void LoadSettings();
  void SetLayerPair(int a, int b, bool collide);
  void RefilterAll();
  bool ObjectsMayTouch(const ObjTag& t0, const ObjTag& t1) const;
  bool CollidersMayTouch(const ColliderRec& a, const ColliderRec& b) const;
  static bool ChildPair(const btCollisionShape* s0, const btCollisionShape* s1);
  static bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1);
  void Step(float dt);
  bool ContinuousSweepsStaticOnly() const;

  // --- structural changes: registration, shapes, bodies, flush (physics_world_structure.cpp) ---
  void BuildShape(ColliderRec& r);
  // `absurd` (when given) tells that the scaled shape was beyond the sane
  // size and a small sphere stands in.
  static std::unique_ptr<btCollisionShape> MakeShape(const Collider& c, const glm::vec3& scaleIn,
                                                     bool* absurd = nullptr);
  static void ColliderWorldPose(const Collider& c, glm::vec3& pos, glm::quat& rot);
  static btTransform RelativePose(const Collider& c, const Rigidbody& b);
  void WakeTouching(const btCollisionObject* obj);
  void RemoveFromWorld(btRigidBody* rb);
  BodyRec* FindBody(const Collider& c) const;
  bool AwaitsBody(const Collider& c) const;
  void AttachAwaiting();
  void MarkBodyDirty(BodyRec* b);
  void MarkStaticDirty(ColliderRec* c);
  void AddColliderNow(Collider& c);
  void Attach(ColliderRec& r, BodyRec* body);
  void Detach(ColliderRec& r);
  void RemoveColliderNow(ColliderRec* r);
  void AddBodyNow(Rigidbody& b);
  void RemoveBodyNow(BodyRec* r);
  void RebuildBody(BodyRec& b);
  bool ShrinkInPlace(BodyRec& b);
  float DragToDamping(float drag) const;
  void ApplyProps(BodyRec& b);
  void ApplyContinuous(BodyRec& b);
  static void SweepFilter(const Rigidbody& body, int& group, int& mask);
  void BodyPropsChanged(BodyRec& b);
  void Flush();
  void ResetIfEmpty();

  // --- joints (physics_world_joints.cpp) -------------------------------------
  void DropConstraint(JointRec& j);
  void BuildJoint(JointRec& j);

  // --- game changes in, poses out (physics_world_sync.cpp) -------------------
  void ReadMaterial(ColliderRec& r);
  void BadPose(bool& logged, const Component& ctx, const char* what);
  void RestorePose(BodyRec& b);
  static bool FinitePose(const btTransform& t);
  void RecoverBody(BodyRec& b);
  void SyncIn();
  bool WatchedMaterialsChanged() const;
  void RebuildLoose();
  void SyncCollider(ColliderRec& c);
  void UpdateMaterialCallbacks();
  void FollowTriggers(BodyRec& b);
  void WriteBack();
  void WriteBody(BodyRec& b);
  static void NoteColliderVersions(BodyRec& b);
  void Interpolate();

  // --- contact gathering and dispatch (physics_world_contacts.cpp) -----------
  void RefillStateIndex();
  int PairFor(ColliderRec* a, ColliderRec* b, bool asleep, const btManifoldPoint& pt);
  bool AnyListener();
  void GatherPairs();
  void AddPoint(PairData& d, const btManifoldPoint& pt, const glm::vec3& normal);
  bool Listens(SceneObject& o, detail::ListenerCache& cache);
  bool SideListens(ColliderRec& r);
  void RegroupPoints();
  void Dispatch();
  bool MayListen(const Component* c);
  void Deliver(Kind kind, bool trigger, Collider& self, Collider& other, const PairData* d, bool selfIsA);

  // --- queries (physics_world_queries.cpp) -----------------------------------
  bool Accept(const ColliderRec* r, LayerMask mask, bool triggers) const;
  bool MayHit(const btCollisionObject* obj, LayerMask mask, bool triggers) const;
  static RaycastHit MakeHit(ColliderRec& r, const glm::vec3& p, const glm::vec3& n, float dist);
  std::vector<RaycastHit> Ray(const glm::vec3& origin, const glm::vec3& dirIn, float maxDistance, LayerMask mask,
                              QueryTriggerInteraction q, bool all);
  std::vector<ColliderRec*> Overlap(const glm::vec3& center, float radius, LayerMask mask, bool triggers);
  std::vector<RaycastHit> Sweep(const glm::vec3& origin, float radius, const glm::vec3& dirIn, float maxDistance,
                                LayerMask mask, QueryTriggerInteraction q);
};

}  // namespace platform
