// The 2D physics world: an engine system over a 2D rigid-body library (kept
// in the .cpp files), created by engine.System<PhysicsWorld2D>() when the
// first 2D body or collider is enabled. Everything lies in the x/y plane.
//
// Each fixed step (Engine::Frame stage 2, after the 3D world) runs, in order:
//   1. apply queued adds and removals; push game-code moves of transforms
//      (compared by Transform::Version), scale and shape changes
//   2. step the simulation once by the fixed step
//   3. write the poses of moving bodies to their transforms
//   4. compare this step's touching pairs with the last step's and deliver
//      OnCollisionEnter2D / Stay2D / Exit2D or OnTriggerEnter2D / Stay2D /
//      Exit2D to the components of both colliders' objects, and of the
//      body's object for a collider that sits on a child
// Components only record adds and removals; the library's world changes
// at the next safe point (the step, a query, or right after the dispatch),
// never while the library iterates or our dispatch walks its pairs. A hook
// is not called on an object destroyed or deactivated earlier in the same
// dispatch. Pairs of two sleeping bodies report no Stay.
//
// Layers: the 2D world has its own collision matrix, read from the project
// file's "physics2d" section: {"ignoreLayerPairs": [["Ghost", "Default"], ...]}
// (layer names or indices; bad entries are logged and skipped). Other pairs
// collide. A collider whose object changes layer is re-filtered at the next
// step. Layer masks filter the queries.
#pragma once
#include <limits>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/engine_system.h"
#include "platform/object/fields.h"
#include "platform/physics/collision2d.h"

namespace platform {

class Engine;
class Collider2D;
class Rigidbody2D;

class PhysicsWorld2D : public EngineSystem {
 public:
  explicit PhysicsWorld2D(Engine& engine);
  ~PhysicsWorld2D() override;
  PhysicsWorld2D(const PhysicsWorld2D&) = delete;
  PhysicsWorld2D& operator=(const PhysicsWorld2D&) = delete;

  int Order() const override { return -99; }
  void FixedStep(float dt) override;

  // --- settings ---------------------------------------------------------------------
  glm::vec2 Gravity() const;             // default (0, -9.81)
  void SetGravity(const glm::vec2& g);   // finite
  bool QueriesHitTriggers() const;       // default true
  void SetQueriesHitTriggers(bool on);

  // --- queries (skip colliders that are not active and enabled) ----------------------
  // A ray that starts inside a shape does not hit that shape. `direction`
  // need not be unit. Non-finite input is refused with a logged error.
  // First hit along the ray; a hit record that reads false when none.
  RaycastHit2D Raycast(const glm::vec2& origin, const glm::vec2& direction,
                       float maxDistance = std::numeric_limits<float>::infinity(),
                       LayerMask mask = LayerMask{0xFFFFFFFFu});
  // Every collider the ray crosses, nearest first (one hit per collider).
  std::vector<RaycastHit2D> RaycastAll(const glm::vec2& origin, const glm::vec2& direction,
                                       float maxDistance = std::numeric_limits<float>::infinity(),
                                       LayerMask mask = LayerMask{0xFFFFFFFFu});

  // --- inspection ---------------------------------------------------------------------
  int BodyCount() const;      // bodies in the library's world (static colliders included)
  int ColliderCount() const;  // colliders registered
  bool Dispatching() const;

  // --- for the 2D physics components ---------------------------------------------------
  void AddCollider(Collider2D& c);
  void RemoveCollider(Collider2D& c);
  void ColliderChanged(Collider2D& c);  // size, offset, trigger flag
  void AddBody(Rigidbody2D& b);
  void RemoveBody(Rigidbody2D& b);
  void BodyChanged(Rigidbody2D& b);  // type, mass, damping, gravity scale, freeze

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
