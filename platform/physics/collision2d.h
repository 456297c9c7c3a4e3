// Contact and query records of the 2D physics world: what a 2D contact
// hook receives (Collision2D, ContactPoint2D) and what a 2D query returns
// (RaycastHit2D). Everything lies in the x/y plane.
//
// A Collision2D is built for one side of a touching pair: `thisCollider` is
// the receiver's collider, `collider` the other one. Its pointers are valid
// during the hook only. A RaycastHit2D holds handles, so it may be kept; its
// collider then reads as none once destroyed.
#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "platform/object/object.h"

namespace platform {

class Collider2D;
class Rigidbody2D;
class SceneObject;

struct ContactPoint2D {
  glm::vec2 point{0.f};
  // Unit surface normal, pointing from the other collider towards this one
  // (the way this one is pushed out).
  glm::vec2 normal{0.f};
  float separation = 0;      // negative when penetrating
  float normalImpulse = 0;   // along `normal`, applied by the solver in the step
  float tangentImpulse = 0;  // friction impulse
  Collider2D* thisCollider = nullptr;
  Collider2D* otherCollider = nullptr;
};

struct Collision2D {
  Collider2D* thisCollider = nullptr;
  Collider2D* collider = nullptr;    // the other collider
  Rigidbody2D* rigidbody = nullptr;  // the other collider's body; null when static
  SceneObject* object = nullptr;     // the other collider's object
  // Velocity of the other side relative to this one, after the step.
  glm::vec2 relativeVelocity{0.f};
  // Empty in exit reports.
  std::vector<ContactPoint2D> contacts;

  SceneObject& Object() const { return *object; }
};

struct RaycastHit2D {
  glm::vec2 point{0.f};
  glm::vec2 normal{0.f};
  float distance = 0;
  float fraction = 0;  // distance / the ray's length
  Ref<Collider2D> collider;
  Ref<Rigidbody2D> rigidbody;  // none when the collider is static
  Ref<SceneObject> object;     // the collider's object

  // A hit whose collider still lives.
  explicit operator bool() const { return static_cast<bool>(collider); }
};

}  // namespace platform
