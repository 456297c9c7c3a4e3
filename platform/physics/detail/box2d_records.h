// Private to the 2D physics layer: the records that tie 2D components to the
// 2D library's objects. Included by platform/physics/*2d*.cpp only.
//
// Ownership: PhysicsWorld2D::Impl owns every record and every library
// object; components hold a raw pointer to their record while they are
// registered (cleared when they leave). A removed record stays, marked
// `removed`, until the world can safely drop its library objects. Fixtures
// point back to their Collider2DRec through their user data.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>

#include "platform/object/object.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics_world_2d.h"
#include "platform/physics/rigidbody2d.h"

namespace platform::detail {

struct Body2DRec {
  Rigidbody2D* body = nullptr;  // none once removed
  Ref<Rigidbody2D> ref;
  b2Body* b2 = nullptr;  // built at the next safe point
  uint64_t version = 0;  // transform version last read or written
  int depth = 0;         // of its object in the hierarchy: parents write first
  bool removed = false;
  bool propsDirty = true;
  bool massDirty = true;
  bool badPoseLogged = false;
};

// The shape as built, in its body's frame; a rebuild happens when it differs.
struct Shape2DKey {
  int kind = -1;  // 0 box, 1 circle
  bool trigger = false;
  float cx = 0, cy = 0, angle = 0;
  float hx = 0, hy = 0;  // half sizes; hx is the radius of a circle
};

struct Collider2DRec {
  Collider2D* collider = nullptr;  // none once removed
  Ref<Collider2D> ref;
  uint32_t serial = 0;
  Body2DRec* body = nullptr;     // owning body, none when static
  b2Body* own = nullptr;         // static library body of a collider without a Rigidbody2D
  b2Fixture* fixture = nullptr;
  Shape2DKey built;
  uint64_t version = 0;
  int layer = -1;  // the object's layer when the fixture was last filtered
  bool removed = false;
  bool dirty = true;
  bool badPoseLogged = false;
};

inline b2Vec2 ToB2(const glm::vec2& v) { return b2Vec2(v.x, v.y); }
inline glm::vec2 ToGlm(const b2Vec2& v) { return glm::vec2(v.x, v.y); }

}  // namespace platform::detail
