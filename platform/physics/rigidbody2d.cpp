// Rigidbody2D component: settings, velocities, forces and teleports. While
// the body is built they act on the library body directly; otherwise they
// are kept and handed over when it is built.
#include "platform/physics/rigidbody2d.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/physics/detail/box2d_records.h"
#include "platform/physics/physics_world_2d.h"

namespace platform {

// Three states decide where a call goes: no record, a record whose b2 is still null, and a built
// Box2D body. Setters store the field and Push notifies PhysicsWorld2D, while velocity and pose
// calls use the body once it is built and the component's fields or transform before that. Forces
// given to a waiting body are gathered in velocity_ and the pending fields; without a record they
// are dropped. Angles are degrees at this interface and radians in Box2D, so conversion happens at
// each crossing.
RS_REGISTER(Rigidbody2D);

using detail::ToB2;
using detail::ToGlm;

namespace {
bool Finite(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
constexpr float kDegToRad = glm::pi<float>() / 180.f;
}  // namespace

void Rigidbody2D::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("bodyType", bodyType_);
  v.Field("mass", mass_);
  v.Field("gravityScale", gravityScale_);
  v.Field("drag", drag_);
  v.Field("angularDrag", angularDrag_);
  v.Field("freezeRotation", freezeRotation_);
}

// Returns ok unchanged, so a setter can log and leave in one line with its stored value untouched.
bool Rigidbody2D::Check(bool ok, const char* what) const {
  if (!ok) Log::Error("rigidbody 2D '" + Object().Name() + "': " + what + "; not applied", this);
  return ok;
}

// Only a bad mass is logged; the other fields fall back silently. Gravity scale needs only to be
// finite, so zero and negative values stay. AddBody comes last so that it reads repaired values.
void Rigidbody2D::OnEnable() {
  // Data may carry bad values; the library must never see them.
  if (!std::isfinite(mass_) || mass_ <= 0) {
    Log::Error("rigidbody 2D '" + Object().Name() + "': mass must be finite and positive; 1 used", this);
    mass_ = 1;
  }
  if (!std::isfinite(gravityScale_)) gravityScale_ = 1;
  if (!std::isfinite(drag_) || drag_ < 0) drag_ = 0;
  if (!std::isfinite(angularDrag_) || angularDrag_ < 0) angularDrag_ = 0.05f;
  if (int(bodyType_) < 0 || int(bodyType_) > 2) bodyType_ = RigidbodyType2D::Dynamic;
  GetEngine().System<PhysicsWorld2D>().AddBody(*this);
}

// Clearing the kept velocity and pending forces after removal stops them from carrying over into
// the next enable.
void Rigidbody2D::OnDisable() {
  if (auto* w = GetEngine().FindSystem<PhysicsWorld2D>()) w->RemoveBody(*this);
  velocity_ = glm::vec2(0);
  angularVelocity_ = 0;
  pendingForce_ = glm::vec2(0);
  pendingTorque_ = 0;
}

// A record is enough here, even before b2 exists.
void Rigidbody2D::Push() {
  if (rec_)
    if (auto* w = GetEngine().FindSystem<PhysicsWorld2D>()) w->BodyChanged(*this);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  if (!Check(int(type) >= 0 && int(type) <= 2, "unknown body type")) return;
  bodyType_ = type;
  Push();
}

void Rigidbody2D::SetMass(float mass) {
  if (!Check(std::isfinite(mass) && mass > 0, "mass must be finite and positive")) return;
  mass_ = mass;
  Push();
}

void Rigidbody2D::SetGravityScale(float scale) {
  if (!Check(std::isfinite(scale), "non-finite gravity scale")) return;
  gravityScale_ = scale;
  Push();
}

void Rigidbody2D::SetDrag(float drag) {
  if (!Check(std::isfinite(drag) && drag >= 0, "drag must be finite and not negative")) return;
  drag_ = drag;
  Push();
}

void Rigidbody2D::SetAngularDrag(float drag) {
  if (!Check(std::isfinite(drag) && drag >= 0, "angular drag must be finite and not negative")) return;
  angularDrag_ = drag;
  Push();
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
  freezeRotation_ = freeze;
  Push();
}

glm::vec2 Rigidbody2D::Velocity() const {
  return rec_ && rec_->b2 ? ToGlm(rec_->b2->GetLinearVelocity()) : velocity_;
}

// Box2D wakes the body itself for a nonzero velocity and ignores the call on a static one.
void Rigidbody2D::SetVelocity(const glm::vec2& v) {
  if (!Check(Finite(v), "non-finite velocity")) return;
  if (rec_ && rec_->b2) rec_->b2->SetLinearVelocity(ToB2(v));
  else velocity_ = v;
}

float Rigidbody2D::AngularVelocity() const {
  return rec_ && rec_->b2 ? rec_->b2->GetAngularVelocity() / kDegToRad : angularVelocity_;
}

// The field keeps degrees and the body gets radians: 180 is stored as 180 but passed on as about
// 3.1416.
void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  if (!Check(std::isfinite(degreesPerSecond), "non-finite angular velocity")) return;
  if (rec_ && rec_->b2) rec_->b2->SetAngularVelocity(degreesPerSecond * kDegToRad);
  else angularVelocity_ = degreesPerSecond;
}

glm::vec2 Rigidbody2D::Position() const {
  if (rec_ && rec_->b2) return ToGlm(rec_->b2->GetPosition());
  const glm::vec3 p = GetTransform().Position();
  return {p.x, p.y};
}

// Box2D's angle is not wrapped, while atan2 stays within -180 to 180. A body turned one and a half
// times reads 540 when built, but its transform alone gives 180.
float Rigidbody2D::Rotation() const {
  if (rec_ && rec_->b2) return rec_->b2->GetAngle() / kDegToRad;
  const glm::vec3 x = GetTransform().Rotation() * glm::vec3(1, 0, 0);
  return std::atan2(x.y, x.x) / kDegToRad;
}

void Rigidbody2D::SetPosition(const glm::vec2& p) {
  if (!Check(Finite(p), "non-finite position")) return;
  Transform& t = GetTransform();
  // The transform's own z is written back, so a 2D move leaves depth unchanged.
  t.SetPosition({p.x, p.y, t.Position().z});  // the world reads the move at its next step
  if (rec_ && rec_->b2) {
    // SetTransform takes position and angle together, so the current angle is passed back to keep
    // it.
    rec_->b2->SetTransform(ToB2(p), rec_->b2->GetAngle());
    rec_->b2->SetAwake(true);
  }
}

void Rigidbody2D::SetRotation(float degrees) {
  if (!Check(std::isfinite(degrees), "non-finite rotation")) return;
  Transform& t = GetTransform();
  const glm::vec3 x = t.Rotation() * glm::vec3(1, 0, 0);
  const float now = std::atan2(x.y, x.x) / kDegToRad;
  // Only the difference is applied, as a turn about world z, so any tilt about other axes
  // survives. Going from 30 to 90 turns the transform by 60, while the body below gets the
  // absolute angle.
  t.SetRotation(glm::angleAxis((degrees - now) * kDegToRad, glm::vec3(0, 0, 1)) * t.Rotation());
  if (rec_ && rec_->b2) {
    rec_->b2->SetTransform(rec_->b2->GetPosition(), degrees * kDegToRad);
    rec_->b2->SetAwake(true);
  }
}

void Rigidbody2D::AddForce(const glm::vec2& force, ForceMode2D mode) {
  if (!Check(Finite(force), "non-finite force")) return;
  if (rec_ && rec_->b2) {
    if (mode == ForceMode2D::Impulse) rec_->b2->ApplyLinearImpulseToCenter(ToB2(force), true);
    else rec_->b2->ApplyForceToCenter(ToB2(force), true);
  } else if (rec_) {  // waiting to be built
    // An impulse is a change of momentum and can become velocity at once: 10 on mass 4 adds 2.5. A
    // continuous force needs a step to act over, so it is summed until the body is built.
    if (mode == ForceMode2D::Impulse) velocity_ += force / mass_;
    else pendingForce_ += force;
  }
}

// The true passed to Box2D wakes a sleeping body, which would otherwise ignore the torque.
void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  if (!Check(std::isfinite(torque), "non-finite torque")) return;
  if (rec_ && rec_->b2) {
    if (mode == ForceMode2D::Impulse) rec_->b2->ApplyAngularImpulse(torque, true);
    else rec_->b2->ApplyTorque(torque, true);
  } else if (rec_) {
    pendingTorque_ += torque;
  }
}

// False also when no body is built, so a false result does not prove that a body is asleep.
bool Rigidbody2D::IsAwake() const { return rec_ && rec_->b2 && rec_->b2->IsAwake(); }

void Rigidbody2D::WakeUp() {
  if (rec_ && rec_->b2) rec_->b2->SetAwake(true);
}

// Box2D also clears velocities and gathered forces when put to sleep. Before the body is built the
// call does nothing and is not remembered.
void Rigidbody2D::Sleep() {
  if (rec_ && rec_->b2) rec_->b2->SetAwake(false);
}

}  // namespace platform
