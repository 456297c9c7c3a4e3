// Private to the physics layer: the records that tie components to the
// rigid-body library's objects. Included by platform/physics/*.cpp only.
//
// Ownership: PhysicsWorld::Impl owns every record and every library object;
// components hold a raw pointer to their record while they are in the world
// (cleared when they leave). Library objects point back to records through
// their user pointers: a collision object to an ObjTag, a shape to its
// ColliderRec.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/object/object.h"
#include "platform/physics/detail/body_pool.h"
#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace platform::detail {

struct BodyRec;
struct ColliderRec;

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

// What a library collision object stands for.
struct ObjTag {
  BodyRec* body = nullptr;          // the body it is or follows (none: static)
  ColliderRec* collider = nullptr;  // its own collider (none: a body's object)
  // The collider its shape stands for when that is one plain shape (its own
  // collider, or a body's single shape); none for a compound. Read by the
  // contact pass so that it needs no trip through the shape.
  ColliderRec* plain = nullptr;
};

// Whether an object has components that may hear contacts, as of a given
// component list. Components are only appended (with a fresh, never reused
// instance id) or erased, so the list's size and last id tell whether it
// changed.
struct ListenerCache {
  size_t size = ~size_t(0);
  uint64_t lastId = 0;
  bool listens = false;
};

struct ColliderRec {
  PhysicsWorld::Impl* world = nullptr;
  Collider* collider = nullptr;
  Transform* transform = nullptr;  // the collider's object's, which outlives the record
  ListenerCache listeners;         // of the collider's object
  uint64_t listenMade = 0;         // EngineObject::NextInstanceId() when `sideListens` was found
  bool sideListens = false;        // its object's or its body's object's
  uint32_t listenFrom = 0;         // step from which `sideListens` has held
  Ref<Collider> ref;
  uint32_t serial = 0;
  std::unique_ptr<btCollisionShape> shape;  // scaled; user pointer = this
  BodyRec* body = nullptr;                  // owning body, none when static
  // Static colliders and triggers have a library object of their own.
  BodyPool::Ptr own;
  ObjTag tag;
  btTransform local = btTransform::getIdentity();  // pose relative to the body
  glm::vec3 scale{1.f};
  uint64_t version = 0;
  int layer = 0;
  bool trigger = false;
  bool shapeDirty = true;
  bool badInputLogged = false;
  // Material values in use (checked against the material every step).
  const PhysicsMaterial* material = nullptr;
  float friction = 0.6f;
  float bounce = 0.f;
  PhysicsMaterialCombine frictionMode = PhysicsMaterialCombine::Average;
  PhysicsMaterialCombine bounceMode = PhysicsMaterialCombine::Average;
};

struct JointRec {
  ConfigurableJoint* joint = nullptr;
  Ref<ConfigurableJoint> ref;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyRec* a = nullptr;
  BodyRec* b = nullptr;  // none: the world
  RefBase connectedSeen;
  bool dirty = true;
  bool warned = false;
};

struct BodyRec {
  Rigidbody* body = nullptr;
  Transform* transform = nullptr;  // the body's object's, which outlives the record
  ListenerCache listeners;         // of the body's object
  Ref<Rigidbody> ref;
  BodyPool::Ptr rb;
  std::unique_ptr<btCompoundShape> compound;  // used unless one plain shape fits
  std::vector<ColliderRec*> solids;           // shapes of the body, compound order
  std::vector<ColliderRec*> triggers;         // trigger volumes following the body
  std::vector<std::unique_ptr<btCollisionShape>> retired;  // freed after rebuild
  std::vector<JointRec*> joints;
  ObjTag tag;
  bool inWorld = false;
  bool shapeDirty = true;
  bool propsDirty = true;
  bool grown = true;  // a collider joined since the last full rebuild
  bool badInputLogged = false;
  bool libraryFaultLogged = false;
  uint64_t version = 0;
  glm::vec3 scale{1.f};
  int depth = 0;
  uint32_t layerBits = 0;    // layers of its solid colliders
  uint32_t collideMask = 0;  // layers those collide with
  btTransform lastWritten = btTransform::getIdentity();
  // Interpolation: poses before and after the last step.
  glm::vec3 prevPos{0.f}, curPos{0.f};
  glm::quat prevRot{1, 0, 0, 0}, curRot{1, 0, 0, 0};
  bool interpolating = false;
  bool frozen = false;  // dynamic with frozen axes
  // Kinematic target set by MovePosition / MoveRotation.
  bool hasTarget = false;
  btTransform target;
};

}  // namespace platform::detail
