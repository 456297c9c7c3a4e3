// Contact and query records of the 3D physics world: what a contact hook
// receives (Collision, ContactPoint) and what a query returns (RaycastHit).
//
// A Collision is built for one side of a touching pair: `thisCollider` is
// the receiver's collider, `collider` the other one. Its pointers are valid
// during the hook only. A RaycastHit holds handles, so it may be kept; its
// collider then reads as none once destroyed.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/object/object.h"

namespace platform {

class Collider;
class Rigidbody;
class SceneObject;

// Whether a query reports trigger volumes.
enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

struct ContactPoint {
  glm::vec3 point{0.f};
  // Surface normal at the point, pointing from the other collider towards
  // this one (the way this one is pushed out).
  glm::vec3 normal{0.f};
  float separation = 0;  // negative when penetrating
  float impulse = 0;     // normal impulse the solver applied at this point
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

struct Collision {
  Collider* thisCollider = nullptr;
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // the other collider's body; null when static
  SceneObject* object = nullptr;   // the other collider's object
  // Total impulse the contact applied to this side during the step
  // (sum over the points of impulse × normal). Zero for a resting pair that
  // the solver did not need to push.
  glm::vec3 impulse{0.f};
  // Velocity of the other side relative to this one, after the step.
  glm::vec3 relativeVelocity{0.f};
  std::vector<ContactPoint> contacts;

  SceneObject& Object() const { return *object; }
};

struct RaycastHit {
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};
  float distance = 0;
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;  // none when the collider is static
  Ref<SceneObject> object;   // the collider's object
};

}  // namespace platform
