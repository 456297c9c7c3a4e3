// Transform math and hierarchy edits. World values are cached per transform
// and recomputed lazily; a change marks the subtree dirty (stopping at
// transforms already dirty, whose descendants are dirty too).
#include "platform/object/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "platform/base/log.h"
#include "platform/object/scene.h"
#include "platform/object/scene_object.h"

namespace platform {
namespace {
// Shared by all transforms and raised once per Changed() call, so a later change anywhere carries
// a larger number than an earlier one. Version() relies on this when it compares values from
// different transforms.
uint64_t g_versionCounter = 1;

// The vector stores pitch, yaw, roll as x, y, z, but glm takes them as Y, X, Z. The product is Y *
// X * Z, so roll acts on a vector first and yaw last. ToEulerDegrees() must use the same order, or
// angles would not survive a round trip.
glm::quat FromEulerDegrees(const glm::vec3& deg) {
  glm::vec3 r = glm::radians(deg);
  return glm::quat_cast(glm::eulerAngleYXZ(r.y, r.x, r.z));
}

glm::vec3 ToEulerDegrees(const glm::quat& q) {
  float y, x, z;
  glm::extractEulerAngleYXZ(glm::mat4_cast(q), y, x, z);
  glm::vec3 d = glm::degrees(glm::vec3(x, y, z));
  // The extracted angles are signed; negative ones are shifted by a full turn, so -90 is reported
  // as 270.
  for (int i = 0; i < 3; ++i)
    if (d[i] < 0) d[i] += 360.f;
  return d;
}
}  // namespace

void Transform::Changed() {
  localVersion_ = ++g_versionCounter;
  MarkDirty();
}

// Both walks below are loops, not recursion: a hierarchy built by code may be
// deeper than the stack.
void Transform::MarkDirty() {
  // A dirty transform's subtree is dirty already.
  if (dirty_) return;
  // Rule kept here: under a dirty transform everything is dirty. That is why children already
  // dirty are not pushed, since their subtrees were marked earlier.
  std::vector<Transform*> stack{this};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->dirty_ = true;
    for (Transform* c : t->children_)
      if (!c->dirty_) stack.push_back(c);
  }
}

void Transform::UpdateWorld() const {
  if (!dirty_) return;
  // A clean transform has clean ancestors (dirt spreads down), so the stale
  // part of the chain ends at the first clean one; rebuild it top-down.
  std::vector<const Transform*> chain;
  // Collects from this transform upwards, so the topmost stale ancestor ends up last and the loop
  // below runs in reverse. Siblings off this chain stay dirty until they are asked for.
  for (const Transform* t = this; t && t->dirty_; t = t->parent_) chain.push_back(t);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Transform& t = **it;
    // Scale acts first, then rotation, then translation. With scale 2, no rotation and position
    // (5,0,0), the local point (1,0,0) becomes (2,0,0) and then (7,0,0).
    glm::mat4 local = glm::translate(glm::mat4(1.f), t.localPosition_) * glm::mat4_cast(t.localRotation_) *
                      glm::scale(glm::mat4(1.f), t.localScale_);
    // The parent's matrix is valid here: it was either clean already or rebuilt in the previous
    // pass.
    t.world_ = t.parent_ ? t.parent_->world_ * local : local;
    t.dirty_ = false;
  }
}

uint64_t Transform::Version() const {
  uint64_t v = localVersion_;
  // Takes the maximum, not the sum or the nearest: with local versions 4 here, 9 on the parent and
  // 2 on the root the result is 9, and the next change to any of the three exceeds it.
  for (const Transform* p = parent_; p; p = p->parent_) v = std::max(v, p->localVersion_);
  return v;
}

const glm::mat4& Transform::LocalToWorld() const {
  UpdateWorld();
  return world_;
}

glm::mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

void Transform::SetLocalPosition(const glm::vec3& p) {
  localPosition_ = p;
  Changed();
}
void Transform::SetLocalRotation(const glm::quat& q) {
  // mat4_cast and the products in Rotation() expect a unit quaternion, so each path that stores a
  // rotation normalizes it.
  localRotation_ = glm::normalize(q);
  Changed();
}
void Transform::SetLocalScale(const glm::vec3& s) {
  localScale_ = s;
  Changed();
}
// Sets both parts before a single Changed(), so the subtree is marked once and the version rises
// once.
void Transform::SetLocalPose(const glm::vec3& p, const glm::quat& q) {
  localPosition_ = p;
  localRotation_ = glm::normalize(q);
  Changed();
}

glm::vec3 Transform::LocalEulerAngles() const { return ToEulerDegrees(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(FromEulerDegrees(degrees)); }

glm::vec3 Transform::Position() const { return glm::vec3(LocalToWorld()[3]); }

// Multiplies the local rotations up the chain instead of taking the world matrix apart, so scale
// and shear cannot distort the result. It walks to the root on each call.
glm::quat Transform::Rotation() const {
  glm::quat q = localRotation_;
  for (const Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return q;
}

void Transform::SetPosition(const glm::vec3& p) {
  // World equals parent matrix times local, so the parent's inverse gives the local position. For
  // an unrotated parent at (10,0,0) with scale 2, world (14,0,0) becomes local (2,0,0).
  SetLocalPosition(parent_ ? glm::vec3(parent_->WorldToLocal() * glm::vec4(p, 1.f)) : p);
}

void Transform::SetRotation(const glm::quat& q) {
  SetLocalRotation(parent_ ? glm::inverse(parent_->Rotation()) * q : q);
}

void Transform::SetPose(const glm::vec3& p, const glm::quat& q) {
  if (!parent_) {
    SetLocalPose(p, q);
    return;
  }
  SetLocalPose(glm::vec3(parent_->WorldToLocal() * glm::vec4(p, 1.f)), glm::inverse(parent_->Rotation()) * q);
}

glm::vec3 Transform::EulerAngles() const { return ToEulerDegrees(Rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(FromEulerDegrees(degrees)); }

glm::vec3 Transform::LossyScale() const {
  glm::vec3 s = localScale_;
  for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const { return glm::vec3(LocalToWorld() * glm::vec4(p, 1.f)); }
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(WorldToLocal() * glm::vec4(p, 1.f));
}
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return Rotation() * d; }
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(Rotation()) * d; }
// The zero w leaves out the translation column, unlike the 1 used for points.
glm::vec3 Transform::TransformVector(const glm::vec3& v) const { return glm::vec3(LocalToWorld() * glm::vec4(v, 0.f)); }

void Transform::Translate(const glm::vec3& delta, bool worldSpace) {
  // In local mode the delta is turned by the world rotation but not scaled. After a yaw of 90
  // degrees, (0,0,1) moves the object along world +X.
  SetPosition(Position() + (worldSpace ? delta : Rotation() * delta));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, bool worldSpace) {
  glm::quat r = FromEulerDegrees(eulerDegrees);
  // Multiplying on the left turns about the world axes, on the right about the object's own axes.
  // The latter needs no parent, so it works on the local rotation directly.
  if (worldSpace)
    SetRotation(r * Rotation());
  else
    SetLocalRotation(localRotation_ * r);
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
  glm::vec3 dir = target - Position();
  // Closer than about 1e-6 units there is no usable direction to normalize; the rotation is left
  // as it was.
  if (glm::dot(dir, dir) < 1e-12f) return;
  dir = glm::normalize(dir);
  glm::vec3 u = up;
  // An up vector nearly parallel or opposite to the view direction (within about 0.8 degrees)
  // gives no sideways axis. Looking straight up with the default up switches to X, because dir.y
  // is 1.
  if (std::abs(glm::dot(dir, glm::normalize(u))) > 0.9999f) u = std::abs(dir.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  // quatLookAtLH points +Z at the target, matching Forward().
  SetRotation(glm::quatLookAtLH(dir, u));
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return children_[index];
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty() && cur) {
    // Each pass consumes one name and descends one level; the first child with that name wins,
    // without backtracking to a later namesake.
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->Object().Name() == name) {
        next = c;
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  // The cursor is still at the start only when the path was empty, which counts as not found.
  return const_cast<Transform*>(cur == this ? nullptr : cur);
}

int Transform::GetSiblingIndex() const {
  const std::vector<Transform*>* list = nullptr;
  std::vector<Transform*> roots;
  if (parent_) {
    list = &parent_->children_;
  } else if (Scene* s = object_->GetScene()) {
    for (SceneObject* r : s->Roots()) roots.push_back(&r->GetTransform());
    list = &roots;
  }
  if (!list) return 0;
  auto it = std::find(list->begin(), list->end(), this);
  return it == list->end() ? 0 : static_cast<int>(it - list->begin());
}

namespace {
template <class T>
void MoveInList(std::vector<T*>& list, T* item, int index) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return;
  list.erase(it);
  // Clamped after the removal, so index means the final position. Moving A to 2 in A,B,C,D leaves
  // B,C,D and then gives B,C,A,D.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, item);
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
  if (parent_)
    MoveInList(parent_->children_, this, index);
  else if (Scene* s = object_->GetScene())
    MoveInList(s->roots_, object_, index);
}

// Any index past the end works, as MoveInList() clamps it to the last slot.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // IsChildOf() is also true for the transform itself, so this refuses self-parenting as well as
  // cycles. A cycle would make the walks up parent_ endless.
  if (parent && parent->IsChildOf(*this)) {
    Log::Error("SetParent refused: '" + parent->Object().Name() + "' is inside '" + object_->Name() + "'", object_);
    return;
  }
  // Read before parent_ changes, because all three are computed through the old parent chain.
  glm::vec3 pos = Position();
  glm::quat rot = Rotation();
  glm::vec3 lossy = LossyScale();

  // Leave the old place.
  if (parent_) EraseSearchingFromBack(parent_->children_, this);
  else if (Scene* s = object_->scene_) EraseSearchingFromBack(s->roots_, object_);
  // Take the new one; the subtree follows the parent's scene.
  parent_ = parent;
  // Moving to the root keeps the object in its present scene.
  Scene* newScene = parent ? parent->object_->scene_ : object_->scene_;
  if (parent) {
    parent->children_.push_back(this);
  } else if (newScene) {
    newScene->roots_.push_back(object_);
  }
  if (newScene != object_->scene_) object_->ForEachInSubtree([&](SceneObject& o) { o.scene_ = newScene; });

  // MarkDirty() returns at once on a dirty transform; with the flag cleared, Changed() is certain
  // to walk the subtree under its new parent.
  dirty_ = false;
  Changed();
  if (worldPositionStays) {
    SetPose(pos, rot);
    glm::vec3 parentLossy = parent ? parent->LossyScale() : glm::vec3(1.f);
    glm::vec3 s = localScale_;
    // Divides out the new parent's scale per axis: a lossy 6 under a parent of 2 becomes local 3.
    // An axis where the parent's scale is zero keeps its local value, avoiding a division by zero.
    for (int i = 0; i < 3; ++i) s[i] = parentLossy[i] != 0 ? lossy[i] / parentLossy[i] : localScale_[i];
    SetLocalScale(s);
  }
  // Comes last, so that whatever it triggers finds parent, scene and pose already in place.
  if (object_->host_) object_->host_->NotifyActiveChanged(*object_);
}

}  // namespace platform
