// Transform: an object's pose in its parent's space, its place among its
// siblings, and cached conversions to and from world space.
//
// Local position, rotation (unit quaternion) and scale are the truth; the
// world matrix is cached and recomputed on demand after any change to this
// transform or one of its ancestors. Angles in the Euler helpers are degrees,
// applied Z, then X, then Y (roll, pitch, yaw) like a designer's inspector.
#pragma once
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace platform {

class SceneObject;

class Transform {
 public:
  explicit Transform(SceneObject& owner) : object_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& Object() const { return *object_; }

  // Local pose.
  const glm::vec3& LocalPosition() const { return localPosition_; }
  const glm::quat& LocalRotation() const { return localRotation_; }
  const glm::vec3& LocalScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& p);
  void SetLocalRotation(const glm::quat& q);
  void SetLocalScale(const glm::vec3& s);
  void SetLocalPose(const glm::vec3& p, const glm::quat& q);
  glm::vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);

  // World pose.
  glm::vec3 Position() const;
  glm::quat Rotation() const;
  void SetPosition(const glm::vec3& p);
  void SetRotation(const glm::quat& q);
  void SetPose(const glm::vec3& p, const glm::quat& q);
  glm::vec3 EulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  // World scale ignoring shear (product of scales down the chain).
  glm::vec3 LossyScale() const;

  glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }

  const glm::mat4& LocalToWorld() const;
  glm::mat4 WorldToLocal() const;
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const;         // rotation only
  glm::vec3 InverseTransformDirection(const glm::vec3& d) const;  // rotation only
  glm::vec3 TransformVector(const glm::vec3& v) const;            // rotation and scale

  void Translate(const glm::vec3& delta, bool worldSpace = false);
  void Rotate(const glm::vec3& eulerDegrees, bool worldSpace = false);
  void LookAt(const glm::vec3& target, const glm::vec3& up = {0, 1, 0});

  // Hierarchy.
  Transform* Parent() const { return parent_; }
  // Moves under `parent` (null: to the scene root). With worldPositionStays
  // the world pose is kept; otherwise the local pose is kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& Children() const { return children_; }
  // Direct child by name, or a path "a/b/c" of names; null when absent.
  Transform* Find(std::string_view nameOrPath) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too
  Transform& Root();

  // Changes whenever this transform's world pose may have changed (a change
  // of its own local pose, of an ancestor's, or of its parent); lets caches
  // know when to refresh. Cheap: a walk up the parent chain, no matrix work.
  uint64_t Version() const;

 private:
  friend class SceneObject;
  friend class Engine;
  // A local change here: a new version for this transform, and the cached
  // world matrices of the subtree go stale.
  void Changed();
  void MarkDirty();
  void UpdateWorld() const;

  SceneObject* object_;
  glm::vec3 localPosition_{0.f};
  glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
  glm::vec3 localScale_{1.f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  mutable glm::mat4 world_{1.f};
  mutable bool dirty_ = false;
  // Values of one global counter: the world version is the largest along
  // the parent chain, so any change on the chain gives a new, larger one.
  uint64_t localVersion_ = 1;
};

}  // namespace platform
