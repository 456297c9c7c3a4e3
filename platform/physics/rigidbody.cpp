// Rigidbody component: settings, velocities, forces and moves. While the
// body is in the world these act on its library body directly; otherwise
// they are kept and handed over when it enters.
#include "platform/physics/rigidbody.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/physics/detail/bullet_records.h"
#include "platform/physics/physics_limits.h"
#include "platform/physics/physics_world.h"

namespace platform {

// Each call is checked first and then routed by rec_, which nothing here assigns. With no record,
// values land in the component's own fields or in the transform; with one, they go to the Bullet
// body in rec_->rb. Settings take a different path: a setter stores the field and Push asks
// PhysicsWorld to apply it. SetPosition and SetRotation rewrite body, record and transform
// together, while MovePosition and MoveRotation only fill rec_->target. OnEnable repairs loaded
// fields before AddBody, because VisitFields fills them without going through the setters.
RS_REGISTER(Rigidbody);

using detail::ToBt;
using detail::ToGlm;

namespace {
bool KnownMode(CollisionDetectionMode mode) {
  return mode == CollisionDetectionMode::Discrete || mode == CollisionDetectionMode::Continuous ||
         mode == CollisionDetectionMode::ContinuousDynamic;
}
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// The length is taken in double because squaring a large finite float can overflow: 1e20 squared
// is 1e40, beyond float's range. The limit itself is accepted, and it also selects the number
// printed in the message.
bool CheckVec(const glm::vec3& v, const char* what, const Rigidbody& b, float limit) {
  if (Finite(v) && glm::length(glm::dvec3(v)) <= double(limit)) return true;
  Log::Error(std::string("rigidbody '") + b.Object().Name() + "': " + what + " not finite or longer than " +
                 (limit == kMaxPhysicsSpeed ? "1e6" : "1e9") + "; not applied",
             &b);
  return false;
}
bool CheckPoint(const glm::vec3& v, const char* what, const Rigidbody& b) {
  if (Finite(v)) return true;
  Log::Error(std::string("rigidbody '") + b.Object().Name() + "': non-finite " + what + "; not applied", &b);
  return false;
}
// Zero passes only when positive is false, which is why drag may be 0 and mass may not. The
// isfinite test is needed because infinity would satisfy either comparison.
bool CheckFloat(float f, const char* what, const Rigidbody& b, bool positive) {
  if (std::isfinite(f) && (positive ? f > 0 : f >= 0)) return true;
  Log::Error(std::string("rigidbody '") + b.Object().Name() + "': " + what + " must be finite and " +
                 (positive ? "positive" : "not negative") + "; not applied",
             &b);
  return false;
}
}  // namespace

void Rigidbody::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("mass", mass_);
  v.Field("drag", drag_);
  v.Field("angularDrag", angularDrag_);
  v.Field("useGravity", useGravity_);
  v.Field("isKinematic", isKinematic_);
  v.Field("constraints", constraints_);
  v.Field("interpolation", interpolation_);
  v.Field("collisionDetection", collisionDetection_);
}

// Mass and mode repairs are logged, while bad drags silently return to the field defaults. AddBody
// must come last so that it reads the repaired values.
void Rigidbody::OnEnable() {
  // Data may carry bad values; the library must never see them.
  if (!std::isfinite(mass_) || mass_ <= 0 || mass_ > kMaxPhysicsMass) {
    Log::Error("rigidbody '" + Object().Name() + "': mass must be finite, positive and at most 1e6; 1 used", this);
    mass_ = 1;
  }
  if (!std::isfinite(drag_) || drag_ < 0) drag_ = 0;
  if (!std::isfinite(angularDrag_) || angularDrag_ < 0) angularDrag_ = 0.05f;
  if (!KnownMode(collisionDetection_)) {
    Log::Error("rigidbody '" + Object().Name() + "': unknown collision detection mode " +
                   std::to_string(int(collisionDetection_)) + "; Discrete used",
               this);
    collisionDetection_ = CollisionDetectionMode::Discrete;
  }
  GetEngine().System<PhysicsWorld>().AddBody(*this);
}

// FindSystem may return null, and then there is no world to leave. Velocities are cleared after
// removal, so a body enabled again starts at rest unless new ones are set in between. A sleep
// request is not cleared here.
void Rigidbody::OnDisable() {
  if (auto* w = GetEngine().FindSystem<PhysicsWorld>()) w->RemoveBody(*this);
  velocity_ = angularVelocity_ = glm::vec3(0);
}

// Without a record there is nothing to notify: the fields already hold the new setting.
void Rigidbody::Push() {
  if (rec_)
    if (auto* w = GetEngine().FindSystem<PhysicsWorld>()) w->BodyChanged(*this);
}

void Rigidbody::SetMass(float mass) {
  if (!CheckFloat(mass, "mass", *this, true)) return;
  if (mass > kMaxPhysicsMass) {
    Log::Error("rigidbody '" + Object().Name() + "': mass beyond 1e6; not applied", this);
    return;
  }
  mass_ = mass;
  Push();
}

void Rigidbody::SetDrag(float drag) {
  if (!CheckFloat(drag, "drag", *this, false)) return;
  drag_ = drag;
  Push();
}

void Rigidbody::SetAngularDrag(float drag) {
  if (!CheckFloat(drag, "angular drag", *this, false)) return;
  angularDrag_ = drag;
  Push();
}

void Rigidbody::SetUseGravity(bool on) {
  useGravity_ = on;
  Push();
}

// An unchanged flag returns early, so the world is not told of a change that did not happen.
void Rigidbody::SetIsKinematic(bool kinematic) {
  if (isKinematic_ == kinematic) return;
  isKinematic_ = kinematic;
  Push();
}

// Bits outside the six freeze flags are dropped without a log: 3 is stored as 2.
void Rigidbody::SetConstraints(int32_t flags) {
  constraints_ = flags & kFreezeAll;
  Push();
}

void Rigidbody::SetInterpolation(RigidbodyInterpolation mode) {
  interpolation_ = mode;
  Push();
}

void Rigidbody::SetCollisionDetection(CollisionDetectionMode mode) {
  if (!KnownMode(mode)) {
    Log::Error("rigidbody '" + Object().Name() + "': unknown collision detection mode " + std::to_string(int(mode)) +
                   "; not applied",
               this);
    return;
  }
  collisionDetection_ = mode;
  Push();
}

glm::vec3 Rigidbody::Velocity() const { return rec_ ? ToGlm(rec_->rb->getLinearVelocity()) : velocity_; }

void Rigidbody::SetVelocity(const glm::vec3& v) {
  if (!CheckVec(v, "velocity", *this, kMaxPhysicsSpeed)) return;
  if (!rec_) {
    velocity_ = v;
    return;
  }
  // In the world a kinematic body ignores the call silently; outside it, the branch above has
  // already stored the value.
  if (isKinematic_) return;
  // The factor removes motion on blocked axes: velocity (3, 4, 5) with factor (1, 0, 1) becomes
  // (3, 0, 5). Setting zero does not wake a sleeping body.
  rec_->rb->setLinearVelocity(ToBt(v) * rec_->rb->getLinearFactor());
  if (glm::dot(v, v) > 0) rec_->rb->activate(true);
}

glm::vec3 Rigidbody::AngularVelocity() const {
  return rec_ ? ToGlm(rec_->rb->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
  if (!CheckVec(w, "angular velocity", *this, kMaxPhysicsSpeed)) return;
  if (!rec_) {
    angularVelocity_ = w;
    return;
  }
  if (isKinematic_) return;
  rec_->rb->setAngularVelocity(ToBt(w) * rec_->rb->getAngularFactor());
  if (glm::dot(w, w) > 0) rec_->rb->activate(true);
}

// A pending move target counts as the current position, so a read straight after MovePosition
// returns the requested point.
glm::vec3 Rigidbody::Position() const {
  if (!rec_) return GetTransform().Position();
  return ToGlm((rec_->hasTarget ? rec_->target : rec_->rb->getWorldTransform()).getOrigin());
}

glm::quat Rigidbody::Rotation() const {
  if (!rec_) return GetTransform().Rotation();
  return ToGlm((rec_->hasTarget ? rec_->target : rec_->rb->getWorldTransform()).getRotation());
}

void Rigidbody::SetPosition(const glm::vec3& p) {
  if (!CheckPoint(p, "position", *this)) return;
  // Through the transform: the world pushes it to the library before the
  // next step and queries flush it sooner.
  GetTransform().SetPosition(p);
  if (rec_) {
    // The target holds a whole pose, so clearing it also discards a pending MoveRotation.
    rec_->hasTarget = false;
    btTransform t = rec_->rb->getWorldTransform();
    t.setOrigin(ToBt(p));
    rec_->rb->setWorldTransform(t);
    rec_->rb->setInterpolationWorldTransform(t);
    rec_->lastWritten = t;
    // Read after the transform was written above, so the record holds the version which that write
    // produced.
    rec_->version = GetTransform().Version();
    // Both ends of the interpolation get the same point, so a teleported body does not appear to
    // slide from its old place.
    rec_->curPos = rec_->prevPos = p;
    rec_->rb->activate(true);
  }
}

void Rigidbody::SetRotation(const glm::quat& q) {
  if (!Finite(q)) {
    Log::Error("rigidbody '" + Object().Name() + "': non-finite rotation; not applied", this);
    return;
  }
  // Normalized once, so the transform, the Bullet body and the record all get the same unit
  // rotation.
  glm::quat n = glm::normalize(q);
  GetTransform().SetRotation(n);
  if (rec_) {
    rec_->hasTarget = false;
    btTransform t = rec_->rb->getWorldTransform();
    t.setRotation(ToBt(n));
    rec_->rb->setWorldTransform(t);
    rec_->rb->setInterpolationWorldTransform(t);
    rec_->lastWritten = t;
    rec_->version = GetTransform().Version();
    rec_->curRot = rec_->prevRot = n;
    rec_->rb->activate(true);
  }
}

void Rigidbody::MovePosition(const glm::vec3& p) {
  if (!CheckPoint(p, "position", *this)) return;
  if (!rec_) {
    GetTransform().SetPosition(p);
    return;
  }
  // The target starts from the current pose only when none is pending. A MovePosition followed by
  // a MoveRotation therefore combines into one target, and repeating either replaces just its own
  // part.
  if (!rec_->hasTarget) rec_->target = rec_->rb->getWorldTransform();
  rec_->target.setOrigin(ToBt(p));
  rec_->hasTarget = true;
}

void Rigidbody::MoveRotation(const glm::quat& q) {
  if (!Finite(q)) {
    Log::Error("rigidbody '" + Object().Name() + "': non-finite rotation; not applied", this);
    return;
  }
  if (!rec_) {
    GetTransform().SetRotation(q);
    return;
  }
  if (!rec_->hasTarget) rec_->target = rec_->rb->getWorldTransform();
  rec_->target.setRotation(ToBt(glm::normalize(q)));
  rec_->hasTarget = true;
}

// Kinematic bodies return before the record test, so they do not store impulses outside the world
// either. For others an impulse is divided by the mass at that moment: 10 on mass 4 adds 2.5 to
// the kept velocity, and a later SetMass does not rescale it.
void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (!CheckVec(force, "force", *this, kMaxPhysicsForce)) return;
  if (isKinematic_) return;
  if (!rec_) {
    // Out of the world only instant changes are kept.
    if (mode == ForceMode::Impulse) velocity_ += force / mass_;
    else if (mode == ForceMode::VelocityChange) velocity_ += force;
    return;
  }
  btRigidBody& rb = *rec_->rb;
  switch (mode) {
    case ForceMode::Force: rb.applyCentralForce(ToBt(force)); break;
    // Multiplying by mass cancels Bullet's division: acceleration 3 on mass 2 becomes force 6,
    // which gives 3 again.
    case ForceMode::Acceleration: rb.applyCentralForce(ToBt(force * mass_)); break;
    case ForceMode::Impulse: rb.applyCentralImpulse(ToBt(force)); break;
    case ForceMode::VelocityChange:
      // Written straight to the velocity, so the linear factor is applied here by hand.
      rb.setLinearVelocity(rb.getLinearVelocity() + ToBt(force) * rb.getLinearFactor());
      break;
  }
  rb.activate(true);
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  if (!CheckVec(torque, "torque", *this, kMaxPhysicsForce)) return;
  if (isKinematic_) return;
  // Only a velocity change can be kept here; turning an angular impulse into a velocity needs the
  // inertia, which the component has no field for.
  if (!rec_) {
    if (mode == ForceMode::VelocityChange) angularVelocity_ += torque;
    return;
  }
  btRigidBody& rb = *rec_->rb;
  btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: rb.applyTorque(t); break;
    case ForceMode::Acceleration: {
      // Bullet stores the inverse inertia, so inverting it recovers the tensor that turns angular
      // acceleration into torque. With inverse inertia 2 on an axis, acceleration 4 becomes torque
      // 2. A zero determinant means some axis cannot turn and the matrix has no inverse, so no
      // torque is applied.
      btMatrix3x3 inv = rb.getInvInertiaTensorWorld();
      if (inv.determinant() != 0) rb.applyTorque(inv.inverse() * t);
      break;
    }
    case ForceMode::Impulse: rb.applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor()); break;
  }
  rb.activate(true);
}

void Rigidbody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& position, ForceMode mode) {
  if (!CheckVec(force, "force", *this, kMaxPhysicsForce) || !CheckPoint(position, "position", *this)) return;
  if (isKinematic_) return;
  // Outside the world the point has no effect: AddForce keeps the linear part of instant modes and
  // no spin is stored.
  if (!rec_) {
    AddForce(force, mode);
    return;
  }
  btRigidBody& rb = *rec_->rb;
  // Bullet wants a world-space offset from the centre of mass, not a point. Force (0, 10, 0) at
  // offset (2, 0, 0) also gives torque (0, 0, 20).
  btVector3 rel = ToBt(position) - rb.getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: rb.applyForce(ToBt(force), rel); break;
    case ForceMode::Acceleration: rb.applyForce(ToBt(force * mass_), rel); break;
    case ForceMode::Impulse: rb.applyImpulse(ToBt(force), rel); break;
    case ForceMode::VelocityChange: rb.applyImpulse(ToBt(force * mass_), rel); break;
  }
  rb.activate(true);
}

// Outside the world only the request is remembered. Inside it, velocities are zeroed first so that
// the old motion does not resume on waking.
void Rigidbody::Sleep() {
  if (!rec_) {
    sleepRequested_ = true;
    return;
  }
  if (isKinematic_) return;
  rec_->rb->setLinearVelocity(btVector3(0, 0, 0));
  rec_->rb->setAngularVelocity(btVector3(0, 0, 0));
  rec_->rb->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  sleepRequested_ = false;
  if (rec_ && !isKinematic_) rec_->rb->activate(true);
}

// A kinematic body in the world reports awake whatever its Bullet state; outside it, the answer is
// the stored request.
bool Rigidbody::IsSleeping() const {
  if (!rec_) return sleepRequested_;
  if (isKinematic_) return false;
  return !rec_->rb->isActive();
}

}  // namespace platform
