// The 2D physics world on the 2D rigid-body library. See physics_world_2d.h
// for the stages of a step; this file keeps the library's world in step with
// the components, runs the ray casts and turns touching contacts into hooks.
//
// Structural changes (bodies and fixtures made or destroyed) happen only in
// Flush(), which does nothing while the library is locked or our dispatch
// runs; components just mark their records, so any hook may add, remove,
// enable or disable 2D physics components safely.
#include "platform/physics/physics_world_2d.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/physics/detail/box2d_records.h"
#include "platform/physics/detail/layer_pairs.h"
#include "platform/object/scene_object.h"
#include "platform/object/transform.h"

namespace platform {

using detail::Body2DRec;
using detail::Collider2DRec;
using detail::Shape2DKey;
using detail::ToB2;
using detail::ToGlm;

namespace {

// Mirrors 2D body and collider components into a Box2D world and turns its contacts into component
// hooks. Components reach it through records: the public methods mark a record and call Flush,
// which makes, moves or destroys library objects in a fixed order. Step runs Flush, SyncIn, the
// simulation, WriteBack, GatherPairs and Dispatch, then Flush again for whatever the hooks asked
// for. Transform versions tell game-code moves from the world's own writes. Contact pairs are
// ordered by collider serial, so a pair keeps its identity and its sides from step to step.
constexpr float kFarDistance = 1e5f;
constexpr float kMinSize = 0.005f;  // the library needs shapes of some size
constexpr float kDegToRad = glm::pi<float>() / 180.f;

bool Finite(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The same key comes out for either argument order: (7, 4) and (4, 7) both put 4 in the high half
// and 7 in the low half.
uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(a) << 32) | b;
}

// Angle about Z of a rotation: where it sends +X in the x/y plane.
float AngleOf(const glm::quat& q) {
  const glm::vec3 x = q * glm::vec3(1, 0, 0);
  return std::atan2(x.y, x.x);
}

struct Pose2 {
  glm::vec2 p{0.f};
  float angle = 0;
};

// Returns false for a non-finite pose but has already written it to `out`, so callers must test
// the result before using the values.
bool PoseOf(const Transform& t, Pose2& out) {
  const glm::vec3 p = t.Position();
  out.p = {p.x, p.y};
  out.angle = AngleOf(t.Rotation());
  return Finite(out.p) && std::isfinite(out.angle);
}

glm::vec2 Rotate(const glm::vec2& v, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// The tolerance is absolute for small values and relative for large ones. 100 and 100.001 differ
// by 0.001, within the 0.002 allowed there, so they count as equal.
bool Near(float a, float b) { return std::fabs(a - b) <= 1e-5f * std::max(1.f, std::fabs(a) + std::fabs(b)); }

// Tolerant on purpose: a collider's placement is recomputed from world poses, and rounding alone
// must not cause a new fixture.
bool SameKey(const Shape2DKey& a, const Shape2DKey& b) {
  return a.kind == b.kind && a.trigger == b.trigger && Near(a.cx, b.cx) && Near(a.cy, b.cy) &&
         Near(a.angle, b.angle) && Near(a.hx, b.hx) && Near(a.hy, b.hy);
}

Collider2DRec* RecOf(b2Fixture* f) { return reinterpret_cast<Collider2DRec*>(f->GetUserData().pointer); }

int DepthOf(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.Parent(); p; p = p->Parent()) ++d;
  return d;
}

}  // namespace

struct PhysicsWorld2D::Impl {
  // Holds raw record pointers, valid only from GatherPairs to the end of Dispatch. Flush frees
  // records and is blocked while dispatching is set.
  struct PairData {
    Collider2DRec* a;  // lower serial
    Collider2DRec* b;
    bool trigger;
    bool asleep;
    glm::vec2 velA{0.f}, velB{0.f};
    std::vector<ContactPoint2D> points;  // normals towards a; collider fields filled at delivery
  };
  // Last step's pair keeps Refs instead of record pointers, because a Flush between two steps may
  // have freed the records.
  struct PrevPair {
    Ref<Collider2D> a, b;
    bool trigger;
  };
  enum class Kind { Enter, Stay, Exit };
  struct Event {
    Kind kind;
    bool trigger;
    Ref<Collider2D> a, b;
    int pair;  // index into pairs, -1 for exits
  };

  // Normal and friction impulses the solver applied to each touching
  // contact in this step, its regular and its time-of-impact solve summed
  // (the library keeps only the regular one on the manifold). Only recorded
  // here: the library is locked while it calls back.
  struct Impulses {
    float normal[b2_maxManifoldPoints] = {};
    float tangent[b2_maxManifoldPoints] = {};
  };
  struct Listener : b2ContactListener {
    std::unordered_map<const b2Contact*, Impulses> impulses;
    // Box2D may reuse a contact's address, so an entry left behind would credit old impulses to a
    // new contact.
    void EndContact(b2Contact* contact) override { impulses.erase(contact); }
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override {
      // Adds instead of assigning, since one step can solve the same contact more than once. Step
      // empties the map first, so sums never span two steps.
      Impulses& acc = impulses[contact];
      for (int i = 0; i < impulse->count && i < b2_maxManifoldPoints; ++i) {
        acc.normal[i] += impulse->normalImpulses[i];
        acc.tangent[i] += impulse->tangentImpulses[i];
      }
    }
  };

  // Layers that never collide come from the project's "physics2d"
  // section (its own matrix, as 2D and 3D are separate worlds).
  struct LayerFilter : b2ContactFilter {
    const uint32_t* matrix = nullptr;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
      auto* ra = reinterpret_cast<const Collider2DRec*>(a->GetUserData().pointer);
      auto* rb = reinterpret_cast<const Collider2DRec*>(b->GetUserData().pointer);
      // One row is enough to test because the constructor clears both bits of a pair. A negative
      // layer cannot be used as an index, so it falls through to the library's own filter.
      if (ra && rb && ra->layer >= 0 && rb->layer >= 0 && (matrix[ra->layer] & (1u << rb->layer)) == 0) return false;
      return b2ContactFilter::ShouldCollide(a, b);
    }
  };

  Engine& engine;
  uint32_t matrix[32];
  // Declared before `world`, like the listener, so it is destroyed after the world that points to
  // it.
  LayerFilter layerFilter;
  Listener listener;  // outlives the world that calls it
  b2World world{b2Vec2(0, -9.81f)};
  bool queriesHitTriggers = true;
  // Records are held by pointer because fixtures, components and other records keep their
  // addresses, which must survive growth and sorting of these vectors.
  std::vector<std::unique_ptr<Collider2DRec>> colliders;
  // The order matters in WriteBack: moving a parent transform carries its children along, so a
  // child's own pose has to be written after it.
  std::vector<std::unique_ptr<Body2DRec>> bodies;  // parents before children once sorted
  bool structureDirty = false;
  bool dispatching = false;
  uint32_t nextSerial = 1;
  std::unordered_map<uint64_t, PrevPair> prevPairs;
  std::vector<PairData> pairs;

  explicit Impl(Engine& e) : engine(e) {
    for (auto& row : matrix) row = 0xFFFFFFFFu;
    const nlohmann::json& s = engine.Settings().Section("physics2d");
    const std::string where = engine.Config().contentRoot + "/project.json: physics2d";
    if (s.is_object())
      detail::ReadIgnoreLayerPairs(s, engine.Settings(), where, [&](int a, int b) {
        matrix[a] &= ~(1u << b);
        matrix[b] &= ~(1u << a);
      });
    else if (!s.is_null())
      Log::Error(where + ": must be an object; defaults used");
    layerFilter.matrix = matrix;
    world.SetContactFilter(&layerFilter);
    world.SetContactListener(&listener);
  }

  ~Impl() {
    // The library world frees its own bodies; components must forget us.
    for (auto& c : colliders)
      if (c->collider) c->collider->rec_ = nullptr;
    for (auto& b : bodies)
      if (b->body) b->body->rec_ = nullptr;
  }

  // Box2D forbids structural changes while it is stepping, and Dispatch relies on the records
  // staying put.
  bool CanChange() const { return !dispatching && !world.IsLocked(); }

  // --- structure ---------------------------------------------------------------------

  // The nearest registered, live body on the collider's object or above it.
  static Body2DRec* FindBody(const Collider2D& c) {
    // The search starts at the collider's own object, so a body there wins over one on a parent.
    // Disabled bodies and those waiting for removal are passed over.
    for (const Transform* t = &c.GetTransform(); t; t = t->Parent())
      for (Component* comp : t->Object().Components())
        if (comp->IsA<Rigidbody2D>()) {
          auto* rb = static_cast<Rigidbody2D*>(comp);
          if (rb->rec_ && !rb->rec_->removed && rb->IsActiveAndEnabled()) return rb->rec_;
        }
    return nullptr;
  }

  // Must run while the fixture's body still exists. Box2D recomputes the body's mass from the
  // remaining shapes when a fixture goes, so the designer's mass has to be applied again.
  void DropFixture(Collider2DRec& c) {
    if (c.fixture) {
      c.fixture->GetBody()->DestroyFixture(c.fixture);
      c.fixture = nullptr;
      if (c.body) c.body->massDirty = true;
    }
  }

  void DropOwn(Collider2DRec& c) {
    if (c.own) {
      world.DestroyBody(c.own);  // its fixture goes with it
      c.own = nullptr;
      c.fixture = nullptr;
    }
  }

  // The flag limits the log to one message per bad spell; Build clears it once a collider's pose
  // is finite again.
  void BadPose(bool& logged, const EngineObject* ctx, const std::string& name) {
    if (logged) return;
    logged = true;
    Log::Error("2D physics: '" + name + "' has a non-finite position or rotation; its move is not applied", ctx);
  }

  // The shape the collider should have in its owner's frame (the owner's
  // object pose for a body, its own pose for a static collider).
  bool Desired(Collider2DRec& c, Body2DRec* owner, Shape2DKey& key) {
    Collider2D& col = *c.collider;
    const Transform& t = col.GetTransform();
    Pose2 self;
    if (!PoseOf(t, self)) return false;
    // Without an owner the frame is the collider itself, so local position and angle come out as
    // zero and only the scaled offset is left.
    Pose2 frame = self;
    if (owner) {
      if (!PoseOf(owner->body->GetTransform(), frame)) return false;
    }
    const glm::vec3 s3 = t.LossyScale();
    // A non-finite scale counts as 1, so it cannot spoil the shape.
    glm::vec2 scale{std::isfinite(s3.x) ? s3.x : 1.f, std::isfinite(s3.y) ? s3.y : 1.f};
    // Turns the world offset back into the owner's frame. With the owner at (10, 0) turned by 90
    // degrees and the collider at (10, 2), the offset (0, 2) becomes (2, 0).
    const glm::vec2 local = Rotate(self.p - frame.p, -frame.angle);
    const float angle = self.angle - frame.angle;
    // The signed scale applies to the offset, so a mirrored object has its shape on the other
    // side. The sizes below use the absolute value.
    const glm::vec2 centre = local + Rotate(col.Offset() * scale, angle);
    key.trigger = col.IsTrigger();
    key.cx = centre.x;
    key.cy = centre.y;
    key.angle = angle;
    if (auto* box = dynamic_cast<BoxCollider2D*>(&col)) {
      key.kind = 0;
      // Box2D wants half extents: size 2 at scale 1.5 gives 1.5. The floor is the first argument
      // of std::max on purpose, as a NaN size then yields the floor.
      key.hx = std::max(kMinSize, 0.5f * box->Size().x * std::fabs(scale.x));
      key.hy = std::max(kMinSize, 0.5f * box->Size().y * std::fabs(scale.y));
    } else if (auto* circle = dynamic_cast<CircleCollider2D*>(&col)) {
      key.kind = 1;
      // A circle cannot become an ellipse, so the larger axis decides: radius 0.5 at scale (1, 3)
      // gives 1.5.
      key.hx = std::max(kMinSize, circle->Radius() * std::max(std::fabs(scale.x), std::fabs(scale.y)));
      key.hy = 0;
    } else {
      return false;  // the base class alone has no shape
    }
    return true;
  }

  // Builds (or rebuilds) the collider's fixture on its owner.
  void Build(Collider2DRec& c) {
    c.dirty = false;
    Collider2D& col = *c.collider;
    c.version = col.GetTransform().Version();
    Body2DRec* owner = FindBody(col);
    if (!dynamic_cast<BoxCollider2D*>(&col) && !dynamic_cast<CircleCollider2D*>(&col)) return;  // no shape
    Shape2DKey key;
    if (!Desired(c, owner, key)) {
      // A body's own object is reported by the body.
      if (!owner || &owner->body->Object() != &col.Object()) BadPose(c.badPoseLogged, &col, col.Object().Name());
      // Any fixture built earlier stays as it was.
      return;
    }
    c.badPoseLogged = false;
    if (c.fixture && owner == c.body && SameKey(key, c.built)) return;
    DropFixture(c);
    // A collider that gains a body gives up its private static body; otherwise it would be left in
    // the world with no shape.
    if (owner) DropOwn(c);
    if (c.body && c.body != owner) c.body->massDirty = true;
    c.body = owner;
    b2Body* target = owner ? owner->b2 : nullptr;
    if (!owner) {
      Pose2 self;
      PoseOf(col.GetTransform(), self);
      // A static collider carries its own b2Body, which is reused across rebuilds and only moved.
      if (!c.own) {
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = ToB2(self.p);
        def.angle = self.angle;
        c.own = world.CreateBody(&def);
      } else {
        c.own->SetTransform(ToB2(self.p), self.angle);
      }
      target = c.own;
    }
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef def;
    if (key.kind == 0) {
      box.SetAsBox(key.hx, key.hy, b2Vec2(key.cx, key.cy), key.angle);
      def.shape = &box;
    } else {
      circle.m_p.Set(key.cx, key.cy);
      circle.m_radius = key.hx;
      def.shape = &circle;
    }
    def.isSensor = key.trigger;
    // Density 1 lets the library derive the centre of mass and inertia from the shapes' areas,
    // which ApplyMass then scales. Triggers add nothing.
    def.density = key.trigger ? 0.f : 1.f;  // the body's mass is set as a whole afterwards
    def.friction = 0.4f;
    def.restitution = 0.f;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    // Set before the fixture exists, because LayerFilter reads the layer from the record.
    c.layer = col.Object().Layer();
    c.fixture = target->CreateFixture(&def);
    c.built = key;
    // Creating a fixture with density resets the body's mass in the library.
    if (owner) owner->massDirty = true;
  }

  void BuildBody(Body2DRec& b) {
    Rigidbody2D& rb = *b.body;
    Pose2 pose;
    // A new body needs some finite pose, so a bad one is logged and replaced by the origin with no
    // turn.
    if (!PoseOf(rb.GetTransform(), pose)) {
      BadPose(b.badPoseLogged, &rb, rb.Object().Name());
      pose = Pose2{};
    }
    b2BodyDef def;
    // Created as dynamic whatever the component says, because Box2D ignores forces on other types
    // and the pending ones are applied below. ApplyProps sets the real type later in the same
    // Flush.
    def.type = b2_dynamicBody;
    def.position = ToB2(pose.p);
    def.angle = pose.angle;
    def.linearVelocity = ToB2(rb.velocity_);
    // The component works in degrees per second and the library in radians: 180 becomes pi.
    def.angularVelocity = rb.angularVelocity_ * kDegToRad;
    b.b2 = world.CreateBody(&def);
    b.version = rb.GetTransform().Version();
    b.depth = DepthOf(rb.GetTransform());
    b.propsDirty = b.massDirty = true;
    if (rb.pendingForce_ != glm::vec2(0)) b.b2->ApplyForceToCenter(ToB2(rb.pendingForce_), true);
    if (rb.pendingTorque_ != 0) b.b2->ApplyTorque(rb.pendingTorque_, true);
    // Cleared once handed over, so that rebuilding the body later does not apply the same force
    // twice.
    rb.pendingForce_ = glm::vec2(0);
    rb.pendingTorque_ = 0;
    // Colliders below it (down to the next body) move onto it.
    rb.Object().ForEachInSubtree([&](SceneObject& o) {
      // Colliders under a nested body are marked too; FindBody still gives them their nearer
      // owner. The marks take effect in this same Flush, which builds colliders after bodies.
      for (Component* comp : o.Components())
        if (comp->IsA<Collider2D>())
          if (auto* r = static_cast<Collider2D*>(comp)->rec_) r->dirty = true;
    });
  }

  void ApplyProps(Body2DRec& b) {
    Rigidbody2D& rb = *b.body;
    b.propsDirty = false;
    const b2BodyType type = rb.bodyType_ == RigidbodyType2D::Static      ? b2_staticBody
                            : rb.bodyType_ == RigidbodyType2D::Kinematic ? b2_kinematicBody
                                                                         : b2_dynamicBody;
    if (b.b2->GetType() != type) b.b2->SetType(type);
    b.b2->SetGravityScale(rb.gravityScale_);
    b.b2->SetLinearDamping(rb.drag_);
    b.b2->SetAngularDamping(rb.angularDrag_);
    b.b2->SetFixedRotation(rb.freezeRotation_);
    // Changing the type or the fixed-rotation flag makes Box2D recompute the mass from density, so
    // ApplyMass has to follow.
    b.massDirty = true;
  }

  // The designer's mass for the whole body, whatever its shapes' areas.
  void ApplyMass(Body2DRec& b) {
    b.massDirty = false;
    // Other types have no mass to set. If the type changes to dynamic later, ApplyProps marks the
    // mass again.
    if (b.b2->GetType() != b2_dynamicBody) return;
    // Starts from the shapes' own values each time; scaling the previous result would keep an
    // outdated centre and inertia. A 2 by 3 box measures 6, so a wanted mass of 3 halves the
    // inertia and leaves the centre alone.
    b.b2->ResetMassData();
    b2MassData md;
    b.b2->GetMassData(&md);
    const float mass = b.body->mass_;
    if (md.mass > 0) {
      md.I *= mass / md.mass;  // about the body origin: both terms scale with the mass
      md.mass = mass;
    } else {  // only triggers, or no shape yet
      md.mass = mass;
      md.center.SetZero();
      md.I = 0.5f * mass * 0.25f;  // a disc of radius 0.5
    }
    b.b2->SetMassData(&md);
  }

  // The one place where records are freed. When changes are not allowed it returns with
  // structureDirty still set, so the work waits for the next call. The order inside matters:
  // removals, new bodies, properties, colliders, and mass last, because each earlier stage can
  // mark the mass dirty.
  void Flush() {
    if (!CanChange() || !structureDirty) return;
    structureDirty = false;
    bool bodiesChanged = false;
    // Removed bodies first: their colliders look for another owner.
    for (auto& b : bodies) {
      if (!b->removed) continue;
      for (auto& c : colliders)
        if (c->body == b.get()) {
          // The fixture goes before its body. DestroyBody would free it as well and leave
          // c->fixture pointing at freed memory.
          DropFixture(*c);
          c->body = nullptr;
          c->dirty = true;
        }
      if (b->b2) world.DestroyBody(b->b2);
      b->b2 = nullptr;
      bodiesChanged = true;
    }
    // Safe to free only now that no collider record names these bodies as owner.
    std::erase_if(bodies, [](auto& b) { return b->removed; });
    for (auto& c : colliders)
      if (c->removed) {
        DropFixture(*c);
        DropOwn(*c);
      }
    // Has to come before the Build loop, which reads the component that a removed record no longer
    // has.
    std::erase_if(colliders, [](auto& c) { return c->removed; });
    for (auto& b : bodies)
      if (!b->b2) {
        BuildBody(*b);
        bodiesChanged = true;
      }
    // Stable, so bodies of equal depth keep their relative order.
    if (bodiesChanged)
      std::stable_sort(bodies.begin(), bodies.end(), [](auto& x, auto& y) { return x->depth < y->depth; });
    for (auto& b : bodies)
      if (b->propsDirty) ApplyProps(*b);
    for (auto& c : colliders)
      if (c->dirty) Build(*c);
    for (auto& b : bodies)
      if (b->massDirty) ApplyMass(*b);
  }

  // Stage 1: game-code moves, scale and hierarchy changes.
  void SyncIn() {
    bool resort = false;
    for (auto& b : bodies) {
      Transform& t = b->body->GetTransform();
      if (t.Version() == b->version) continue;
      b->version = t.Version();
      Pose2 pose;
      if (!PoseOf(t, pose)) {
        // Refused: the transform gets the body's pose back.
        b->badPoseLogged = false;
        BadPose(b->badPoseLogged, b->body, b->body->Object().Name());
        const glm::vec3 p = t.Position();
        const b2Vec2 bp = b->b2->GetPosition();
        glm::quat q = t.Rotation();
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
          q = glm::quat(1, 0, 0, 0);
        // Only the missing turn about Z is added, which keeps any tilt. With the body at 90
        // degrees and the rotation at 30, the turn is 60.
        const float turn = b->b2->GetAngle() - AngleOf(q);
        t.SetPose({bp.x, bp.y, std::isfinite(p.z) ? p.z : 0.f}, glm::angleAxis(turn, glm::vec3(0, 0, 1)) * q);
        // Read again after SetPose, so the correction is not taken for another game-code move on
        // the next step.
        b->version = t.Version();
        continue;
      }
      const b2Vec2 now = b->b2->GetPosition();
      if (now.x != pose.p.x || now.y != pose.p.y || b->b2->GetAngle() != pose.angle) {
        b->b2->SetTransform(ToB2(pose.p), pose.angle);
        // A sleeping body is not simulated, so after a move it would hang where it was put.
        b->b2->SetAwake(true);
      }
      const int depth = DepthOf(t);
      if (depth != b->depth) {
        b->depth = depth;
        resort = true;
      }
    }
    for (auto& c : colliders) {
      const Transform& t = c->collider->GetTransform();
      // A layer change re-filters the collider's contacts.
      if (const int layer = c->collider->Object().Layer(); layer != c->layer) {
        // Stored before Refilter, as the filter reads the layer from the record. Layers are
        // compared every step instead of relying on the transform's version.
        c->layer = layer;
        if (c->fixture) c->fixture->Refilter();
      }
      if (t.Version() == c->version && !c->dirty) continue;
      // A static collider's key holds no world pose, so a plain move leaves the key equal and
      // Build returns early. The private body is therefore moved here.
      if (c->own) {
        Pose2 pose;
        if (PoseOf(t, pose)) c->own->SetTransform(ToB2(pose.p), pose.angle);
      }
      Build(*c);  // rebuilds only when the shape, its placement or its owner differs
    }
    // Rebuilt colliders may have marked their bodies, and the simulation must not run with masses
    // derived from density.
    for (auto& b : bodies)
      if (b->massDirty) ApplyMass(*b);
    if (resort)
      std::stable_sort(bodies.begin(), bodies.end(), [](auto& x, auto& y) { return x->depth < y->depth; });
  }

  // Stage 3: poses of moving bodies to their transforms, parents first. Only
  // x, y and the turn about Z are the body's; z and any tilt are kept.
  void WriteBack() {
    bool wrote = false;
    for (auto& b : bodies) {
      if (b->b2->GetType() == b2_staticBody || !b->b2->IsAwake()) continue;
      Transform& t = b->body->GetTransform();
      const glm::vec3 p = t.Position();
      const glm::quat q = t.Rotation();
      const b2Vec2 bp = b->b2->GetPosition();
      // The body knows one angle, the transform a full rotation; the difference is applied about
      // world Z on top of what is there.
      const float turn = b->b2->GetAngle() - AngleOf(q);
      t.SetPose({bp.x, bp.y, p.z}, glm::angleAxis(turn, glm::vec3(0, 0, 1)) * q);
      // Records the world's own write so that SyncIn does not read it back as a move.
      b->version = t.Version();
      wrote = true;
    }
    if (!wrote) return;
    // Children of bodies moved with them; that is not a game-code move.
    for (auto& b : bodies) b->version = b->body->GetTransform().Version();
    for (auto& c : colliders)
      if (c->body) c->version = c->collider->GetTransform().Version();
  }

  // Stage 4a: this step's touching pairs.
  void GatherPairs() {
    pairs.clear();
    for (b2Contact* k = world.GetContactList(); k; k = k->GetNext()) {
      // The contact list also holds pairs whose bounds overlap while the shapes are apart.
      if (!k->IsTouching() || !k->IsEnabled()) continue;
      Collider2DRec* ra = RecOf(k->GetFixtureA());
      Collider2DRec* rb = RecOf(k->GetFixtureB());
      if (!ra || !rb || ra->removed || rb->removed) continue;
      // Box2D picks fixtures A and B by its own rules. Sorting by serial gives stable sides: if A
      // has serial 7 and B has 4, B becomes the pair's first collider and the velocities are
      // swapped to match.
      const bool swapped = ra->serial > rb->serial;
      b2Body* ba = k->GetFixtureA()->GetBody();
      b2Body* bb = k->GetFixtureB()->GetBody();
      PairData d{swapped ? rb : ra, swapped ? ra : rb, k->GetFixtureA()->IsSensor() || k->GetFixtureB()->IsSensor(),
                 !ba->IsAwake() && !bb->IsAwake(), {}, {}, {}};
      glm::vec2 va = ToGlm(ba->GetLinearVelocity()), vb = ToGlm(bb->GetLinearVelocity());
      d.velA = swapped ? vb : va;
      d.velB = swapped ? va : vb;
      // Sensor contacts have no manifold, so trigger pairs carry no points.
      if (!d.trigger) {
        b2WorldManifold wm;
        k->GetWorldManifold(&wm);
        const b2Manifold* m = k->GetManifold();
        // The library's normal points from fixture A to fixture B; ours
        // points towards the pair's first collider.
        const glm::vec2 n = ToGlm(wm.normal) * (swapped ? 1.f : -1.f);
        auto solved = listener.impulses.find(k);
        for (int i = 0; i < m->pointCount; ++i) {
          ContactPoint2D cp;
          cp.point = ToGlm(wm.points[i]);
          cp.normal = n;
          cp.separation = wm.separations[i];
          // A contact the solver did not touch this step has no entry, and its points keep their
          // default impulses.
          if (solved != listener.impulses.end()) {
            cp.normalImpulse = solved->second.normal[i];
            cp.tangentImpulse = solved->second.tangent[i];
          }
          d.points.push_back(cp);
        }
      }
      pairs.push_back(std::move(d));
    }
  }

  // Stage 4b: compare with the last step and call the hooks.
  void Dispatch() {
    std::vector<Event> events;
    std::unordered_map<uint64_t, PrevPair> now;
    now.reserve(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
      PairData& d = pairs[i];
      const uint64_t key = PairKey(d.a->serial, d.b->serial);
      auto prev = prevPairs.find(key);
      const bool known = prev != prevPairs.end() && prev->second.trigger == d.trigger;
      if (prev != prevPairs.end()) {
        // A pair whose kind switched (trigger flag changed) ends and starts again.
        if (!known && prev->second.a && prev->second.b)
          events.push_back({Kind::Exit, prev->second.trigger, prev->second.a, prev->second.b, -1});
        // Taken out as it is matched, so what remains in prevPairs after the loop are the pairs
        // that ended.
        prevPairs.erase(prev);
      }
      now.emplace(key, PrevPair{d.a->ref, d.b->ref, d.trigger});
      if (!known) events.push_back({Kind::Enter, d.trigger, d.a->ref, d.b->ref, int(i)});
      else if (!d.asleep) events.push_back({Kind::Stay, d.trigger, d.a->ref, d.b->ref, int(i)});
    }
    for (auto& [key, p] : prevPairs)
      if (p.a && p.b) events.push_back({Kind::Exit, p.trigger, p.a, p.b, -1});
    // Stored before the early return and before the hooks, so that the next step compares with
    // this one in every case.
    prevPairs = std::move(now);
    if (events.empty()) return;
    // Holds back Flush, which keeps the records and the contacts in `pairs` alive while hooks add
    // or remove components.
    dispatching = true;
    for (const Event& e : events) {
      Collider2D* a = e.a.Get();
      Collider2D* b = e.b.Get();
      if (!a || !b) continue;
      const PairData* d = e.pair >= 0 ? &pairs[size_t(e.pair)] : nullptr;
      Deliver(e, *a, *b, d, true);
      // Tested again because the hooks of the first side may have destroyed either collider.
      if (e.a && e.b) Deliver(e, *b, *a, d, false);
    }
    dispatching = false;
  }

  static bool MayListen(const Component* c) { return !c->IsA<Collider2D>() && !c->IsA<Rigidbody2D>(); }

  void Deliver(const Event& e, Collider2D& self, Collider2D& other, const PairData* d, bool selfIsA) {
    SceneObject& o = self.Object();
    if (self.DestroyPending() || o.DestroyPending()) return;
    // Listeners are collected as Refs first, since a hook may add or remove components on the very
    // objects being walked.
    std::vector<Ref<Component>> list;
    for (Component* c : o.Components())
      if (MayListen(c)) list.emplace_back(c);
    // A collider on a child object also reports to its body's object; the comparison prevents
    // calling the same components twice.
    if (Rigidbody2D* body = self.AttachedRigidbody(); body && &body->Object() != &o)
      for (Component* c : body->Object().Components())
        if (MayListen(c)) list.emplace_back(c);
    if (list.empty()) return;
    Collision2D col;
    if (!e.trigger) {
      col.thisCollider = &self;
      col.collider = &other;
      col.rigidbody = other.AttachedRigidbody();
      col.object = &other.Object();
      // Exits carry no pair data, so their contacts stay empty and the relative velocity keeps its
      // default.
      if (d) {
        const float sign = selfIsA ? 1.f : -1.f;
        // The other side's velocity as seen from self, taken after the simulation step, so it
        // already includes the contact's response.
        col.relativeVelocity = selfIsA ? d->velB - d->velA : d->velA - d->velB;
        col.contacts.reserve(d->points.size());
        // Copies each point, because the stored ones are read again for the other side. Stored
        // normals point towards the first collider and are flipped for the second.
        for (ContactPoint2D cp : d->points) {
          cp.normal *= sign;
          cp.thisCollider = &self;
          cp.otherCollider = &other;
          col.contacts.push_back(cp);
        }
      }
    }
    const Ref<Collider2D> otherRef(&other);
    const Ref<Collider2D> selfRef(&self);
    for (auto& ref : list) {
      Component* c = ref.Get();
      // Once either collider is gone there is nothing valid left to pass on, so the remaining
      // listeners are skipped.
      if (!otherRef || !selfRef) return;
      if (!c || c->DestroyPending() || !c->IsActiveAndEnabled()) continue;
      if (e.trigger) {
        switch (e.kind) {
          case Kind::Enter: c->OnTriggerEnter2D(other); break;
          case Kind::Stay: c->OnTriggerStay2D(other); break;
          case Kind::Exit: c->OnTriggerExit2D(other); break;
        }
      } else {
        switch (e.kind) {
          case Kind::Enter: c->OnCollisionEnter2D(col); break;
          case Kind::Stay: c->OnCollisionStay2D(col); break;
          case Kind::Exit: c->OnCollisionExit2D(col); break;
        }
      }
    }
  }

  void Step(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    Flush();
    SyncIn();
    listener.impulses.clear();
    // 8 velocity and 3 position iterations.
    world.Step(dt, 8, 3);
    WriteBack();
    GatherPairs();
    Dispatch();
    // Applies what the hooks requested while Dispatch held changes back.
    Flush();
  }

  // --- queries ---------------------------------------------------------------------------

  bool Accept(const Collider2DRec* r, LayerMask mask) const {
    // While Flush is held back, a removed collider's fixture can still be in the world with no
    // component behind it.
    if (!r || r->removed || !r->collider) return false;
    const Collider2D& c = *r->collider;
    if (!c.IsActiveAndEnabled() || c.DestroyPending()) return false;
    if (c.IsTrigger() && !queriesHitTriggers) return false;
    return mask.Contains(c.Object().Layer());
  }

  // Flush runs first so that components just added can be hit; inside a hook it does nothing and
  // the ray sees the world as it stands. Transforms moved since the last step are not synchronised
  // here.
  std::vector<RaycastHit2D> Ray(const glm::vec2& origin, const glm::vec2& dirIn, float maxDistance, LayerMask mask,
                                bool all) {
    std::vector<RaycastHit2D> out;
    if (!Finite(origin) || !Finite(dirIn) || std::isnan(maxDistance)) {
      Log::Error("2D physics: ray cast with a non-finite origin, direction or distance; no hits");
      return out;
    }
    const float len = glm::length(dirIn);
    if (len < 1e-12f || maxDistance <= 0) return out;
    Flush();
    const glm::vec2 dir = dirIn / len;
    // The end point must be finite, so an infinite distance is cut to kFarDistance.
    const float dist = std::min(maxDistance, kFarDistance);
    struct CB : b2RayCastCallback {
      const Impl* impl;
      LayerMask mask;
      bool all;
      float dist;
      std::vector<RaycastHit2D> hits;
      float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction) override {
        Collider2DRec* r = RecOf(f);
        if (!impl->Accept(r, mask)) return -1;  // not this one; go on unchanged
        RaycastHit2D h;
        h.point = ToGlm(p);
        h.normal = ToGlm(n);
        h.fraction = fraction;
        // The fraction is along the whole segment: 0.25 of a 40 unit ray is 10.
        h.distance = fraction * dist;
        h.collider.Reset(r->collider);
        h.rigidbody.Reset(r->collider->AttachedRigidbody());
        h.object.Reset(&r->collider->Object());
        if (!all) hits.clear();  // calls come in any order; clipping keeps the nearest
        hits.push_back(std::move(h));
        // Returning 1 leaves the ray at full length to collect everything. Returning the fraction
        // shortens it to this hit, so any later report is no farther away.
        return all ? 1.f : fraction;
      }
    } cb;
    cb.impl = this;
    cb.mask = mask;
    cb.all = all;
    cb.dist = dist;
    world.RayCast(&cb, ToB2(origin), ToB2(origin + dir * dist));
    std::stable_sort(cb.hits.begin(), cb.hits.end(),
                     [](const RaycastHit2D& x, const RaycastHit2D& y) { return x.fraction < y.fraction; });
    // The explicit move is needed, as a member of a local object would otherwise be copied.
    return std::move(cb.hits);
  }
};

// --- PhysicsWorld2D -------------------------------------------------------------------------

PhysicsWorld2D::PhysicsWorld2D(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
PhysicsWorld2D::~PhysicsWorld2D() = default;

void PhysicsWorld2D::FixedStep(float dt) { impl_->Step(dt); }

glm::vec2 PhysicsWorld2D::Gravity() const { return ToGlm(impl_->world.GetGravity()); }

void PhysicsWorld2D::SetGravity(const glm::vec2& g) {
  if (!Finite(g)) {
    Log::Error("2D physics: non-finite gravity; not applied");
    return;
  }
  impl_->world.SetGravity(ToB2(g));
}

bool PhysicsWorld2D::QueriesHitTriggers() const { return impl_->queriesHitTriggers; }
void PhysicsWorld2D::SetQueriesHitTriggers(bool on) { impl_->queriesHitTriggers = on; }

RaycastHit2D PhysicsWorld2D::Raycast(const glm::vec2& origin, const glm::vec2& direction, float maxDistance,
                                     LayerMask mask) {
  std::vector<RaycastHit2D> hits = impl_->Ray(origin, direction, maxDistance, mask, false);
  return hits.empty() ? RaycastHit2D{} : std::move(hits.front());
}

std::vector<RaycastHit2D> PhysicsWorld2D::RaycastAll(const glm::vec2& origin, const glm::vec2& direction,
                                                     float maxDistance, LayerMask mask) {
  return impl_->Ray(origin, direction, maxDistance, mask, true);
}

// Counts the library's bodies, which include the private static body of each collider that has no
// Rigidbody2D above it.
int PhysicsWorld2D::BodyCount() const { return impl_->world.GetBodyCount(); }
int PhysicsWorld2D::ColliderCount() const {
  // Records waiting for Flush to free them are left out.
  return int(std::count_if(impl_->colliders.begin(), impl_->colliders.end(), [](auto& c) { return !c->removed; }));
}
bool PhysicsWorld2D::Dispatching() const { return impl_->dispatching; }

void PhysicsWorld2D::AddCollider(Collider2D& c) {
  // A second registration is a no-op, so one component never owns two records.
  if (c.rec_) return;
  auto rec = std::make_unique<Collider2DRec>();
  rec->collider = &c;
  rec->ref.Reset(&c);
  rec->serial = impl_->nextSerial++;
  c.rec_ = rec.get();
  impl_->colliders.push_back(std::move(rec));
  impl_->structureDirty = true;
  impl_->Flush();
}

void PhysicsWorld2D::RemoveCollider(Collider2D& c) {
  Collider2DRec* r = c.rec_;
  if (!r) return;
  // Only detaches the record, because the library may be locked or a dispatch may still use it.
  // The component can be destroyed right after this, hence both pointers are cleared.
  r->removed = true;
  r->collider = nullptr;
  c.rec_ = nullptr;
  impl_->structureDirty = true;
  impl_->Flush();
}

void PhysicsWorld2D::ColliderChanged(Collider2D& c) {
  if (!c.rec_) return;
  c.rec_->dirty = true;
  impl_->structureDirty = true;
  impl_->Flush();
}

void PhysicsWorld2D::AddBody(Rigidbody2D& b) {
  if (b.rec_) return;
  auto rec = std::make_unique<Body2DRec>();
  rec->body = &b;
  rec->ref.Reset(&b);
  b.rec_ = rec.get();
  impl_->bodies.push_back(std::move(rec));
  impl_->structureDirty = true;
  impl_->Flush();
}

void PhysicsWorld2D::RemoveBody(Rigidbody2D& b) {
  Body2DRec* r = b.rec_;
  if (!r) return;
  // The colliders that were on this body find another owner, or become static, in the Flush that
  // frees the record.
  r->removed = true;
  r->body = nullptr;
  b.rec_ = nullptr;
  impl_->structureDirty = true;
  impl_->Flush();
}

void PhysicsWorld2D::BodyChanged(Rigidbody2D& b) {
  Body2DRec* r = b.rec_;
  if (!r) return;
  // Applied at once when possible. ApplyProps leaves the mass to be set, so ApplyMass follows
  // directly; otherwise the flags hand both to the next Flush.
  if (r->b2 && impl_->CanChange()) {
    impl_->ApplyProps(*r);
    impl_->ApplyMass(*r);
    return;
  }
  r->propsDirty = true;
  impl_->structureDirty = true;
}

}  // namespace platform
