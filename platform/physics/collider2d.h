// 2D colliders: the shapes of the 2D physics world, as components. They lie
// in the x/y plane of their object (its z and its tilt out of the plane are
// ignored).
//
// A collider takes part while it is active and enabled: OnEnable hands it to
// the 2D world (created on first use), OnDisable takes it out. It belongs to
// the nearest active Rigidbody2D on its own object or an ancestor and moves
// with it; with none it is static. The object's lossy scale (x, y) scales
// the shape and the offset. Trigger volumes report overlaps and push
// nothing. Changes are applied by the world before its next step or query.
// Depends on: the 2D physics world (physics_world_2d.h). Box2D types stay in
// the .cpp files.
#pragma once
#include <glm/vec2.hpp>

#include "platform/object/component.h"

namespace platform {

class Rigidbody2D;
class PhysicsWorld2D;
namespace detail {
struct Collider2DRec;
}

class Collider2D : public Component {
  RS_OBJECT(Collider2D, Component)

 public:
  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  bool IsTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);
  // Shape centre in the object's local x/y (scaled with the object).
  const glm::vec2& Offset() const { return offset_; }
  void SetOffset(const glm::vec2& offset);  // finite

  // The body this collider moves with (none when static or not yet in the world).
  Rigidbody2D* AttachedRigidbody() const;

  detail::Collider2DRec* Record() const { return rec_; }

 protected:
  // Subclasses call this when a size value changes.
  void ShapeChanged();

 private:
  friend class PhysicsWorld2D;
  bool isTrigger_ = false;
  glm::vec2 offset_{0.f};
  detail::Collider2DRec* rec_ = nullptr;
};

class BoxCollider2D : public Collider2D {
  RS_OBJECT(BoxCollider2D, Collider2D)

 public:
  void VisitFields(FieldVisitor& v) override;
  const glm::vec2& Size() const { return size_; }
  void SetSize(const glm::vec2& size);  // finite, not negative

 private:
  glm::vec2 size_{1.f};
};

class CircleCollider2D : public Collider2D {
  RS_OBJECT(CircleCollider2D, Collider2D)

 public:
  void VisitFields(FieldVisitor& v) override;
  float Radius() const { return radius_; }
  void SetRadius(float radius);  // finite, not negative

 private:
  float radius_ = 0.5f;
};

}  // namespace platform
