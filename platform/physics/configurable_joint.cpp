// Configurable joint component: fields and registration. The library
// constraint is made by the physics world once both bodies are in it.
#include "platform/physics/configurable_joint.h"

#include "platform/core/engine.h"
#include "platform/physics/detail/bullet_records.h"
#include "platform/physics/physics_world.h"

namespace platform {

// Carries a joint's settings and passes its lifecycle on to the physics world, which builds and
// owns the constraint. Enabling registers the joint, Apply reports changed fields and disabling
// withdraws it; the record pointer shared with the world shows how far the build has got.
RS_REGISTER(ConfigurableJoint);

// Visiting does not notify the world, so values changed on a live joint need a call to Apply
// afterwards.
void ConfigurableJoint::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("connectedBody", connectedBody);
  v.Field("anchor", anchor);
  v.Field("connectedAnchor", connectedAnchor);
  v.Field("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
  v.Field("xMotion", xMotion);
  v.Field("yMotion", yMotion);
  v.Field("zMotion", zMotion);
  v.Field("angularXMotion", angularXMotion);
  v.Field("angularYMotion", angularYMotion);
  v.Field("angularZMotion", angularZMotion);
  v.Field("linearLimit", linearLimit);
  v.Field("lowAngularXLimit", lowAngularXLimit);
  v.Field("highAngularXLimit", highAngularXLimit);
  v.Field("angularYLimit", angularYLimit);
  v.Field("angularZLimit", angularZLimit);
  v.Field("linearSpring", linearSpring);
  v.Field("linearDamper", linearDamper);
  v.Field("angularSpring", angularSpring);
  v.Field("angularDamper", angularDamper);
}

void ConfigurableJoint::OnEnable() {
  // A joint always drives a body of its own object.
  if (!Object().GetComponent<Rigidbody>()) Object().AddComponent<Rigidbody>();
  // Tested after the body is added, so a joint that is inactive by then is not registered.
  if (!IsActiveAndEnabled()) return;
  GetEngine().System<PhysicsWorld>().AddJoint(*this);
}

void ConfigurableJoint::OnDisable() {
  // With no world present there is nothing to leave, so the call does nothing.
  if (auto* w = GetEngine().FindSystem<PhysicsWorld>()) w->RemoveJoint(*this);
}

void ConfigurableJoint::Apply() {
  if (auto* w = GetEngine().FindSystem<PhysicsWorld>()) w->JointChanged(*this);
}

// A record alone is not enough: a joint still waiting for its connected body has no constraint and
// reports false.
bool ConfigurableJoint::IsActiveInWorld() const { return rec_ && rec_->constraint; }

}  // namespace platform
