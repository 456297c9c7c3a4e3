// Collider components: fields, registration with the physics world and the
// shape-size setters. The shapes themselves are built by the world.
#include "platform/physics/collider.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/physics/detail/bullet_records.h"
#include "platform/physics/detail/physics_world_impl.h"
#include "platform/physics/physics_limits.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace platform {

// Each line defines a static object whose constructor adds the class to the registry during static
// initialization, so lookup by name needs no further setup call.
RS_REGISTER(Collider);
RS_REGISTER(BoxCollider);
RS_REGISTER(SphereCollider);
RS_REGISTER(CapsuleCollider);
RS_REGISTER(MeshCollider);

namespace {
bool FiniteVec(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Limits magnitude only, so negative coordinates pass, as mesh points need. SaneSize() below also
// refuses negatives but accepts zero.
bool SaneVec(const glm::vec3& v) {
  return FiniteVec(v) && std::abs(v.x) <= kMaxPhysicsSize && std::abs(v.y) <= kMaxPhysicsSize &&
         std::abs(v.z) <= kMaxPhysicsSize;
}
bool SaneSize(float f) { return std::isfinite(f) && f >= 0 && f <= kMaxPhysicsSize; }
// The limit is spelled out as text here and in other messages; keep them in step with
// kMaxPhysicsSize.
const std::string kSizeRange = "finite, not negative and at most 1e6";
}  // namespace

void Collider::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("isTrigger", isTrigger_);
  v.Field("center", center_);
  v.Field("material", material_);
}

// System() brings the world into being if needed, whereas OnDisable() uses FindSystem() and
// accepts null, so that removing a collider does not create a world.
void Collider::OnEnable() { GetEngine().System<PhysicsWorld>().AddCollider(*this); }

void Collider::OnDisable() {
  if (auto* w = GetEngine().FindSystem<PhysicsWorld>()) w->RemoveCollider(*this);
}

void Collider::SetIsTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  // Without a record the collider is not in the world and storing the value is enough.
  if (rec_)
    if (auto* w = GetEngine().FindSystem<PhysicsWorld>()) w->ColliderChanged(*this);
}

void Collider::SetCenter(const glm::vec3& center) {
  if (!FiniteVec(center)) {
    Log::Error("collider '" + Object().Name() + "': non-finite centre; not applied", this);
    return;
  }
  center_ = center;
  ShapeChanged();
}

void Collider::SetSharedMaterial(PhysicsMaterial* material) {
  material_ = Ref<PhysicsMaterial>(material);
  // The world watches the values of the materials in use, not which
  // material each collider has: tell it.
  if (rec_) rec_->world->ReadMaterial(*rec_);
}

Rigidbody* Collider::AttachedRigidbody() const {
  // rec_->body is the world's record of the body, and the body inside that is the component.
  // Either link may be null, which gives null here.
  return rec_ && rec_->body ? rec_->body->body : nullptr;
}

void Collider::ShapeChanged() {
  if (rec_)
    if (auto* w = GetEngine().FindSystem<PhysicsWorld>()) w->ColliderChanged(*this);
}

Bounds Collider::GetBounds() const {
  btVector3 lo, hi;
  if (rec_ && rec_->shape) {
    btTransform t;
    // A collider with its own collision object is placed by that object. One that is part of a
    // body is placed by the body's transform times its offset within the body, so the result
    // follows the simulated pose.
    if (rec_->own) t = rec_->own->getWorldTransform();
    else if (rec_->body) t = rec_->body->rb->getWorldTransform() * rec_->local;
    else t.setIdentity();
    rec_->shape->getAabb(t, lo, hi);
  } else {
    // Not in the world: the local box of the shape, through the transform.
    const Transform& tr = GetTransform();
    // Unit-cube half size, kept when none of the casts below matches.
    glm::vec3 half(0.5f);
    if (auto* b = dynamic_cast<const BoxCollider*>(this)) half = b->Size() * 0.5f;
    else if (auto* s = dynamic_cast<const SphereCollider*>(this)) half = glm::vec3(s->Radius());
    else if (auto* c = dynamic_cast<const CapsuleCollider*>(this)) {
      half = glm::vec3(c->Radius());
      // Half the height along the axis, but never less than the radius, since the caps alone reach
      // that far. Radius 0.5 and height 2 along Y give (0.5, 1, 0.5); height 0.6 would give 0.5 on
      // that axis, not 0.3.
      half[std::clamp(c->Direction(), 0, 2)] = std::max(c->Height() * 0.5f, c->Radius());
    } else if (auto* m = dynamic_cast<const MeshCollider*>(this)) {
      glm::vec3 mx(0.f);
      // Largest distance from center_ on each axis, so the box is symmetric about it and can be
      // looser than the points: x from 0 to 4 with centre 0 gives a box from -4 to 4.
      for (auto& p : m->Points()) mx = glm::max(mx, glm::abs(p - center_));
      half = mx;
    }
    glm::vec3 c = tr.TransformPoint(center_);
    glm::mat3 m(tr.LocalToWorld());
    glm::vec3 ext(0.f);
    // Adds up the absolute contribution of each local axis to each world axis, which gives the box
    // enclosing the rotated and scaled one. A unit half size turned 45 degrees about Y has extents
    // of about (1.41, 1, 1.41).
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) ext[i] += std::abs(m[k][i]) * half[k];
    return Bounds{c, ext};
  }
  glm::vec3 l = detail::ToGlm(lo), h = detail::ToGlm(hi);
  return Bounds{(l + h) * 0.5f, (h - l) * 0.5f};
}

glm::vec3 Collider::ClosestPoint(const glm::vec3& point) const {
  Bounds b = GetBounds();
  if (dynamic_cast<const SphereCollider*>(this)) {
    glm::vec3 d = point - b.center;
    float r = b.extents.x;
    float len = glm::length(d);
    // A point inside, the centre included, is returned as is, so len is never zero in the
    // division. With radius 2 at the origin, (6,0,0) is scaled by 2/6 to (2,0,0).
    return len <= r ? point : b.center + d * (r / len);
  }
  return glm::clamp(point, b.Min(), b.Max());
}

void BoxCollider::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("size", size_);
}

void BoxCollider::SetSize(const glm::vec3& size) {
  // One bad component refuses the whole vector and the old size stays.
  if (!SaneVec(size)) {
    Log::Error("box collider '" + Object().Name() + "': size must be finite and at most 1e6; not applied", this);
    return;
  }
  size_ = size;
  ShapeChanged();
}

void SphereCollider::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("radius", radius_);
}

void SphereCollider::SetRadius(float radius) {
  if (!SaneSize(radius)) {
    Log::Error("sphere collider '" + Object().Name() + "': radius must be " + kSizeRange + "; not applied", this);
    return;
  }
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("radius", radius_);
  v.Field("height", height_);
  v.Field("direction", direction_);
}

void CapsuleCollider::SetRadius(float radius) {
  if (!SaneSize(radius)) {
    Log::Error("capsule collider '" + Object().Name() + "': radius must be " + kSizeRange + "; not applied", this);
    return;
  }
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  // Not checked against the radius: a height below twice the radius is accepted, and GetBounds()
  // allows for it.
  if (!SaneSize(height)) {
    Log::Error("capsule collider '" + Object().Name() + "': height must be " + kSizeRange + "; not applied", this);
    return;
  }
  height_ = height;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  // Out-of-range axes are clamped, not refused: -1 becomes X and 5 becomes Z.
  direction_ = std::clamp(axis, 0, 2);
  ShapeChanged();
}

void MeshCollider::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("points", points_);
}

void MeshCollider::SetPoints(std::vector<glm::vec3> points) {
  // Non-finite points are dropped without a message and the rest go on. This must precede the
  // range check, which would otherwise refuse the whole set for one of them. A finite point that
  // is too large does refuse the set, and the old points stay.
  std::erase_if(points, [](const glm::vec3& p) { return !FiniteVec(p); });
  if (!std::all_of(points.begin(), points.end(), SaneVec)) {
    Log::Error("mesh collider '" + Object().Name() + "': point coordinates must be at most 1e6; not applied", this);
    return;
  }
  points_ = std::move(points);
  ShapeChanged();
}

void MeshCollider::SetDisc(float radius, float thickness, int segments) {
  // Fewer than three sides would enclose no area.
  segments = std::max(segments, 3);
  std::vector<glm::vec3> pts;
  for (int i = 0; i < segments; ++i) {
    // Each step adds one rim point on the top face and one on the bottom, so 16 segments give 32
    // points. Step 4 of 16 is a quarter turn, at (0, ±thickness/2, radius) up to rounding.
    float a = glm::two_pi<float>() * float(i) / float(segments);
    glm::vec3 rim(std::cos(a) * radius, 0, std::sin(a) * radius);
    pts.push_back(rim + glm::vec3(0, thickness * 0.5f, 0));
    pts.push_back(rim - glm::vec3(0, thickness * 0.5f, 0));
  }
  SetPoints(std::move(pts));
}

}  // namespace platform
