// 2D collider components: fields, registration with the 2D world and the
// shape setters. The library's shapes are built by the world.
#include "platform/physics/collider2d.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/physics/detail/box2d_records.h"
#include "platform/physics/physics_world_2d.h"

namespace platform {

// Registration happens during static initialization, through one static registrar per class.
RS_REGISTER(Collider2D);
RS_REGISTER(BoxCollider2D);
RS_REGISTER(CircleCollider2D);

namespace {
bool Finite(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

void Collider2D::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("isTrigger", isTrigger_);
  v.Field("offset", offset_);
}

void Collider2D::OnEnable() { GetEngine().System<PhysicsWorld2D>().AddCollider(*this); }

// FindSystem() may return null, in which case there is nothing to remove from; OnEnable() uses
// System() because it needs a world.
void Collider2D::OnDisable() {
  if (auto* w = GetEngine().FindSystem<PhysicsWorld2D>()) w->RemoveCollider(*this);
}

void Collider2D::SetIsTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  // Goes the same way as a size change: the world is told only if this collider has a record
  // there.
  ShapeChanged();
}

void Collider2D::SetOffset(const glm::vec2& offset) {
  if (!Finite(offset)) {
    Log::Error("2D collider '" + Object().Name() + "': non-finite offset; not applied", this);
    return;
  }
  offset_ = offset;
  ShapeChanged();
}

Rigidbody2D* Collider2D::AttachedRigidbody() const {
  // A body record can be flagged removed while this collider still points to it; it then counts as
  // no body.
  return rec_ && rec_->body && !rec_->body->removed ? rec_->body->body : nullptr;
}

void Collider2D::ShapeChanged() {
  // Without a record the setter's stored value is all there is to update.
  if (rec_)
    if (auto* w = GetEngine().FindSystem<PhysicsWorld2D>()) w->ColliderChanged(*this);
}

void BoxCollider2D::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("size", size_);
}

void BoxCollider2D::SetSize(const glm::vec2& size) {
  // The finite test is needed beside the sign tests, because NaN compares false with zero and
  // would pass them. Zero is accepted.
  if (!Finite(size) || size.x < 0 || size.y < 0) {
    Log::Error("box collider 2D '" + Object().Name() + "': size must be finite and not negative; not applied", this);
    return;
  }
  size_ = size;
  ShapeChanged();
}

void CircleCollider2D::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("radius", radius_);
}

void CircleCollider2D::SetRadius(float radius) {
  // A refused radius leaves the old one in force and the world is not notified.
  if (!std::isfinite(radius) || radius < 0) {
    Log::Error("circle collider 2D '" + Object().Name() + "': radius must be finite and not negative; not applied",
               this);
    return;
  }
  radius_ = radius;
  ShapeChanged();
}

}  // namespace platform
