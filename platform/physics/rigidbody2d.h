// Rigidbody2D: a body simulated by the 2D physics world, as a component.
//
// While active and enabled it is in the world and owns its object's x, y and
// rotation about Z: after each step the world writes them to the transform
// (z and any tilt out of the plane are kept). Moving the transform from game
// code teleports the body at the next step. Colliders on the object and
// below it (down to the next body) form its shape. Angles are in degrees.
// Values set while the body is out of the world are kept and used when it
// enters. Non-finite values and non-positive masses are refused with a
// logged error.
#pragma once
#include <glm/vec2.hpp>

#include "platform/object/component.h"

namespace platform {

class PhysicsWorld2D;
namespace detail {
struct Body2DRec;
}

// Dynamic bodies are moved by the solver; kinematic ones by their velocity
// only (they push dynamic bodies and are not pushed); static ones never
// move. Contacts need at least one dynamic body in the pair.
enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ForceMode2D { Force = 0, Impulse = 1 };

class Rigidbody2D : public Component {
  RS_OBJECT(Rigidbody2D, Component)

 public:
  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  RigidbodyType2D BodyType() const { return bodyType_; }
  void SetBodyType(RigidbodyType2D type);
  // The body's whole mass, whatever the sizes of its shapes (> 0, finite).
  float Mass() const { return mass_; }
  void SetMass(float mass);
  float GravityScale() const { return gravityScale_; }
  void SetGravityScale(float scale);
  // Linear and angular damping (not negative).
  float Drag() const { return drag_; }
  void SetDrag(float drag);
  float AngularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool FreezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(bool freeze);

  glm::vec2 Velocity() const;
  void SetVelocity(const glm::vec2& v);
  float AngularVelocity() const;  // degrees per second, counter-clockwise
  void SetAngularVelocity(float degreesPerSecond);

  // The body's pose in the simulation.
  glm::vec2 Position() const;
  float Rotation() const;  // degrees about Z
  // Teleport at once (the transform follows).
  void SetPosition(const glm::vec2& p);
  void SetRotation(float degrees);

  // Force: over the next step; Impulse: an instant change of momentum.
  void AddForce(const glm::vec2& force, ForceMode2D mode = ForceMode2D::Force);
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

  bool IsAwake() const;
  void WakeUp();
  void Sleep();

  detail::Body2DRec* Record() const { return rec_; }

 private:
  friend class PhysicsWorld2D;
  void Push();  // hands changed settings to the world
  bool Check(bool ok, const char* what) const;
  RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
  float mass_ = 1.f;
  float gravityScale_ = 1.f;
  float drag_ = 0.f;
  float angularDrag_ = 0.05f;
  bool freezeRotation_ = false;
  // Kept while out of the world, handed over when it enters.
  glm::vec2 velocity_{0.f};
  float angularVelocity_ = 0;
  // Forces given while the body waits to be built (during a dispatch).
  glm::vec2 pendingForce_{0.f};
  float pendingTorque_ = 0;
  detail::Body2DRec* rec_ = nullptr;
};

}  // namespace platform

RS_ENUM_NAMES(platform::RigidbodyType2D, {"Dynamic", 0}, {"Kinematic", 1}, {"Static", 2});
RS_ENUM_NAMES(platform::ForceMode2D, {"Force", 0}, {"Impulse", 1});
