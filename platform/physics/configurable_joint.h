// Configurable joint: ties the body on its object to a connected body, or
// to its place in the world, with per-axis linear and angular motion that
// is locked, limited or free, and an optional spring and damper.
//
// Needs a Rigidbody on the same object. It joins the world while active and
// enabled and both bodies are in the world; destroying or disabling it frees
// the body at once. The anchor is in this object's local space; the
// connected anchor is in the connected body's local space, or in world
// space with no connected body. With autoConfigureConnectedAnchor the
// connected anchor is worked out when the joint is made, so the joint starts
// at rest in the current pose. Axes are this object's local axes; angular
// limits are in degrees; the rest orientation is the one at creation.
#pragma once
#include <glm/vec3.hpp>

#include "platform/object/component.h"
#include "platform/physics/rigidbody.h"

namespace platform {

namespace detail {
struct JointRec;
}

enum class JointMotion { Locked = 0, Limited = 1, Free = 2 };

class ConfigurableJoint : public Component {
  RS_OBJECT(ConfigurableJoint, Component)

 public:
  Ref<Rigidbody> connectedBody;  // none: the world
  glm::vec3 anchor{0.f};
  glm::vec3 connectedAnchor{0.f};
  bool autoConfigureConnectedAnchor = true;
  JointMotion xMotion = JointMotion::Free;
  JointMotion yMotion = JointMotion::Free;
  JointMotion zMotion = JointMotion::Free;
  JointMotion angularXMotion = JointMotion::Free;
  JointMotion angularYMotion = JointMotion::Free;
  JointMotion angularZMotion = JointMotion::Free;
  float linearLimit = 0.f;  // distance each limited linear axis may travel
  float lowAngularXLimit = -45.f;
  float highAngularXLimit = 45.f;
  float angularYLimit = 45.f;
  float angularZLimit = 45.f;
  // Spring pulling free or limited axes back to rest (0: none).
  float linearSpring = 0.f;
  float linearDamper = 0.f;
  float angularSpring = 0.f;
  float angularDamper = 0.f;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  // Rebuilds the joint from the fields (call after changing them at run time).
  void Apply();
  // Whether the joint currently holds its body in the world.
  bool IsActiveInWorld() const;

  detail::JointRec* Record() const { return rec_; }

 private:
  friend class PhysicsWorld;
  detail::JointRec* rec_ = nullptr;
};

}  // namespace platform

RS_ENUM_NAMES(platform::JointMotion, {"Locked", 0}, {"Limited", 1}, {"Free", 2});
