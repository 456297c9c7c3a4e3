// Rigidbody: a body simulated by the 3D physics world, as a component.
//
// While active and enabled it is in the world (OnEnable / OnDisable) and
// owns its object's transform: after each step the world writes the body's
// pose to the transform. Game code moves a body through it (velocities,
// forces, MovePosition); moving the transform directly teleports the body
// at the next step. Colliders on the object and below it (down to the next
// body) form its shape. A body with interpolation shows a pose blended
// between the last two steps from the frame's late ticks on.
// Values set while the body is out of the world are kept and used when it
// enters. Non-finite vectors and non-positive masses are refused with a
// logged error.
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/object/component.h"

namespace platform {

class PhysicsWorld;
namespace detail {
struct BodyRec;
}

// Per-axis freezes, world axes. Combine with |.
enum RigidbodyConstraints : int32_t {
  kConstraintsNone = 0,
  kFreezePositionX = 2,
  kFreezePositionY = 4,
  kFreezePositionZ = 8,
  kFreezeRotationX = 16,
  kFreezeRotationY = 32,
  kFreezeRotationZ = 64,
  kFreezePosition = 14,
  kFreezeRotation = 112,
  kFreezeAll = 126,
};

enum class ForceMode {
  Force = 0,           // continuous force over the step (mass × distance / s²)
  Acceleration = 1,    // continuous, ignores mass
  Impulse = 2,         // instant change of momentum
  VelocityChange = 3,  // instant change of velocity, ignores mass
};

enum class RigidbodyInterpolation { None = 0, Interpolate = 1 };
// How a fast body is kept from passing through thin things between steps.
// Discrete: tested at each step's pose only (cheapest; a body moving more
// than its own thickness in a step can step over a slab). Continuous: a
// move of more than half the body's thinnest extent in a step is swept and
// stopped at the first static or kinematic collider. ContinuousDynamic: the
// same against every collider, other bodies included.
enum class CollisionDetectionMode { Discrete = 0, Continuous = 1, ContinuousDynamic = 2 };

class Rigidbody : public Component {
  RS_OBJECT(Rigidbody, Component)

 public:
  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  float Mass() const { return mass_; }
  void SetMass(float mass);  // > 0, finite
  // Linear and angular damping: velocity shrinks by 1 / (1 + drag × dt) per step.
  float Drag() const { return drag_; }
  void SetDrag(float drag);
  float AngularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool on);
  // Kinematic bodies follow game code (transform or MovePosition) and push
  // dynamic ones; forces do not move them.
  bool IsKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  int32_t Constraints() const { return constraints_; }
  void SetConstraints(int32_t flags);
  RigidbodyInterpolation Interpolation() const { return interpolation_; }
  void SetInterpolation(RigidbodyInterpolation mode);
  CollisionDetectionMode CollisionDetection() const { return collisionDetection_; }
  void SetCollisionDetection(CollisionDetectionMode mode);

  glm::vec3 Velocity() const;
  void SetVelocity(const glm::vec3& v);
  glm::vec3 AngularVelocity() const;  // radians per second
  void SetAngularVelocity(const glm::vec3& w);

  // The body's pose in the simulation (not the interpolated one).
  glm::vec3 Position() const;
  glm::quat Rotation() const;
  // Teleport at once (transform follows).
  void SetPosition(const glm::vec3& p);
  void SetRotation(const glm::quat& q);
  // Move within the next step: a dynamic body is placed there; a kinematic
  // one travels there during the step, pushing what is in its way.
  void MovePosition(const glm::vec3& p);
  void MoveRotation(const glm::quat& q);

  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const glm::vec3& force, const glm::vec3& position, ForceMode mode = ForceMode::Force);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  detail::BodyRec* Record() const { return rec_; }

 private:
  friend class PhysicsWorld;
  void Push();  // hands changed settings to the world
  float mass_ = 1.f;
  float drag_ = 0.f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  int32_t constraints_ = kConstraintsNone;
  RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
  CollisionDetectionMode collisionDetection_ = CollisionDetectionMode::Discrete;
  // Kept while out of the world, handed over when it enters.
  glm::vec3 velocity_{0.f};
  glm::vec3 angularVelocity_{0.f};
  bool sleepRequested_ = false;
  detail::BodyRec* rec_ = nullptr;
};

}  // namespace platform

RS_ENUM_NAMES(platform::RigidbodyInterpolation, {"None", 0}, {"Interpolate", 1});
RS_ENUM_NAMES(platform::CollisionDetectionMode, {"Discrete", 0}, {"Continuous", 1}, {"ContinuousDynamic", 2});
RS_ENUM_NAMES(platform::ForceMode, {"Force", 0}, {"Acceleration", 1}, {"Impulse", 2}, {"VelocityChange", 3});
