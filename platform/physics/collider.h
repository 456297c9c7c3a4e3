// Colliders: the shapes of the 3D physics world, as components.
//
// A collider takes part while it is active and enabled: OnEnable adds it to
// the world (created on first use), OnDisable removes it. It belongs to the
// nearest active Rigidbody on its own object or an ancestor; with none it is
// static. A collider below its body's object is a child shape of that body
// and moves with it. The collider's world scale (its object's lossy scale)
// scales the shape; scale changes apply at the next step. Trigger volumes
// report overlaps and push nothing.
// Depends on: the physics world (physics_world.h). Bullet types stay in the
// .cpp files.
#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/object/component.h"
#include "platform/physics/physics_material.h"

namespace platform {

class Rigidbody;
class PhysicsWorld;
namespace detail {
struct ColliderRec;
}

// World-space axis-aligned box.
struct Bounds {
  glm::vec3 center{0.f};
  glm::vec3 extents{0.f};  // half size
  glm::vec3 Min() const { return center - extents; }
  glm::vec3 Max() const { return center + extents; }
  glm::vec3 Size() const { return extents * 2.f; }
};

class Collider : public Component {
  RS_OBJECT(Collider, Component)

 public:
  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  bool IsTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);
  // Shape centre in the object's local space (scaled with the object).
  const glm::vec3& Center() const { return center_; }
  void SetCenter(const glm::vec3& center);
  // The material this collider uses; none means the world's default.
  PhysicsMaterial* SharedMaterial() const { return material_.Get(); }
  void SetSharedMaterial(PhysicsMaterial* material);

  // The body this collider moves with (none when static or not in the world).
  Rigidbody* AttachedRigidbody() const;
  // World bounds of the shape as placed in the world (from the object's
  // pose and scale when it is not in the world).
  Bounds GetBounds() const;
  // Point on (or in) this collider nearest to `point`.
  glm::vec3 ClosestPoint(const glm::vec3& point) const;

  detail::ColliderRec* Record() const { return rec_; }

 protected:
  // Subclasses call this when a size value changes.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  bool isTrigger_ = false;
  glm::vec3 center_{0.f};
  Ref<PhysicsMaterial> material_;
  detail::ColliderRec* rec_ = nullptr;
};

class BoxCollider : public Collider {
  RS_OBJECT(BoxCollider, Collider)

 public:
  void VisitFields(FieldVisitor& v) override;
  const glm::vec3& Size() const { return size_; }
  void SetSize(const glm::vec3& size);

 private:
  glm::vec3 size_{1.f};
};

class SphereCollider : public Collider {
  RS_OBJECT(SphereCollider, Collider)

 public:
  void VisitFields(FieldVisitor& v) override;
  float Radius() const { return radius_; }
  void SetRadius(float radius);

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
  RS_OBJECT(CapsuleCollider, Collider)

 public:
  void VisitFields(FieldVisitor& v) override;
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  // Full height including both caps.
  float Height() const { return height_; }
  void SetHeight(float height);
  // Axis of the capsule: 0 = X, 1 = Y, 2 = Z.
  int Direction() const { return direction_; }
  void SetDirection(int axis);

 private:
  float radius_ = 0.5f;
  float height_ = 2.f;
  int32_t direction_ = 1;
};

// Convex hull of a point cloud (the points of a mesh), in local space.
class MeshCollider : public Collider {
  RS_OBJECT(MeshCollider, Collider)

 public:
  void VisitFields(FieldVisitor& v) override;
  const std::vector<glm::vec3>& Points() const { return points_; }
  void SetPoints(std::vector<glm::vec3> points);
  // Convenience: a flat disc (coins) of `segments` sides, axis along local Y.
  void SetDisc(float radius, float thickness, int segments = 16);

 private:
  std::vector<glm::vec3> points_;
};

}  // namespace platform
