// The 3D physics world: an engine system over a rigid-body library (kept in
// the .cpp files), created by engine.System<PhysicsWorld>() when the first
// body, collider or joint is enabled.
//
// Each fixed step (Engine::Frame stage 2, after the components' physics
// ticks) runs, in order:
//   1. apply queued changes; push game-code moves of transforms (compared by
//      Transform::Version), scale, layer and material changes to the library
//      (layers and materials are read again only once some layer or a
//      material in use has changed)
//   2. step the simulation once by the fixed step
//   3. write the poses of the bodies the library kept awake to their
//      transforms (parents first), checking that they are finite
//   4. compare this step's touching pairs with the last step's and deliver
//      Enter / Stay / Exit (collision or trigger) to the components of both
//      colliders' objects, and of the body's object for a child collider;
//      only pairs with a side that may listen are tracked
// Registration changes made from inside contact hooks are queued and applied
// right after the dispatch; nothing changes the library's world while it
// iterates. After the frame ticks (AfterUpdate) bodies with interpolation
// get a pose blended between their last two steps; these writes do not
// count as game-code moves.
//
// Settings: the "physics" section of content/project.json, all optional:
//   {"gravity": [0, -9.81, 0],
//    "ignoreLayerPairs": [["Collision3", "Collision3"], ["Ground", 5]],
//    "queriesHitTriggers": true,      // default for QueryTriggerInteraction::UseGlobal
//    "contactOffset": 0.01,           // separation below which a pair touches
//    "bounceThreshold": 1.0,          // slower impacts do not bounce (m/s)
//    "sleepLinearThreshold": 0.15,    // m/s
//    "sleepAngularThreshold": 0.5,    // rad/s
//    "sleepTime": 1.0,                // s below both thresholds before a body
//                                     // (with all it touches) sleeps; 0: never
//    "solverTolerance": 0.001,        // m/s: the solver stops iterating once
//                                     // an iteration corrects no velocity by
//                                     // more; 0: always solverIterations
//    "solverIterations": 10,
//    "defaultMaterial": {"dynamicFriction": 0.6, "bounciness": 0,
//                        "frictionCombine": "Average", "bounceCombine": "Average"}}
// Layers are named (the project's layer names) or numbered 0..31. Bad
// entries are logged with the file, section and field, and skipped.
#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/engine_system.h"
#include "platform/object/fields.h"
#include "platform/physics/collision.h"

namespace platform {

class Engine;
class Collider;
class Rigidbody;
class ConfigurableJoint;

inline constexpr LayerMask kAllLayers{0xFFFFFFFFu};

class PhysicsWorld : public EngineSystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  int Order() const override { return -100; }
  void BeginFrame() override;
  void FixedStep(float dt) override;
  void AfterUpdate(float dt) override;

  // --- settings ---------------------------------------------------------------
  glm::vec3 Gravity() const;
  void SetGravity(const glm::vec3& g);
  bool QueriesHitTriggers() const;
  void SetQueriesHitTriggers(bool on);
  // Layer collision matrix (symmetric).
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  // The layers that `layer` collides with.
  LayerMask LayerCollisionMask(int layer) const;
  // Per-pair ignoring of two colliders (kept while both live). Called from a
  // contact hook it takes effect after the dispatch, once colliders shown
  // in the hook have joined the world.
  void IgnoreCollision(const Collider& a, const Collider& b, bool ignore = true);
  bool GetIgnoreCollision(const Collider& a, const Collider& b) const;

  // --- queries (all skip colliders that are not active and enabled) -------------
  // First hit along the ray; false when none. `direction` need not be unit.
  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit* hit = nullptr,
               float maxDistance = std::numeric_limits<float>::infinity(), LayerMask mask = kAllLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider the ray crosses, nearest first.
  std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                     float maxDistance = std::numeric_limits<float>::infinity(),
                                     LayerMask mask = kAllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider a sphere touches when swept along the path, nearest
  // first. Colliders already touching the sphere at the start come first
  // with distance 0, point (0,0,0) and normal opposite to the direction.
  std::vector<RaycastHit> SphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                        float maxDistance = std::numeric_limits<float>::infinity(),
                                        LayerMask mask = kAllLayers,
                                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Colliders touching or inside the sphere.
  std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius, LayerMask mask = kAllLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Whether the two colliders overlap when placed at the given poses (their
  // own scales and centres apply). When they do, `direction` (unit) and
  // `distance` tell how to move `a` to separate them. Convex shapes only.
  bool ComputePenetration(const Collider& a, const glm::vec3& positionA, const glm::quat& rotationA,
                          const Collider& b, const glm::vec3& positionB, const glm::quat& rotationB,
                          glm::vec3* direction = nullptr, float* distance = nullptr);

  // --- inspection -----------------------------------------------------------------
  int BodyCount() const;
  int ColliderCount() const;
  int JointCount() const;  // joints built in the world
  bool Dispatching() const;

  // --- for the physics components (collider, rigidbody, joint) ---------------------
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void ColliderChanged(Collider& c);  // shape size, centre, trigger flag, material
  void AddBody(Rigidbody& b);
  void RemoveBody(Rigidbody& b);
  void BodyChanged(Rigidbody& b);  // mass, drag, flags, constraints
  void AddJoint(ConfigurableJoint& j);
  void RemoveJoint(ConfigurableJoint& j);
  void JointChanged(ConfigurableJoint& j);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
