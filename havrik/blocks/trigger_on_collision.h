// TriggerOnCollision: turns the contact reports of its object's collider
// (2D or 3D, solid or trigger volume) into raises of collision triggers.
//
// Start works out which kind of collider the object carries (a 2D one wins
// over a 3D one). Each report whose other object passes the layer, name and
// component filters raises the matching trigger, with the other object as
// Target and a payload as Normal: the total contact impulse (3D), the first
// contact point's normal times its normal impulse (2D, z = 0, zero when the
// report has no points), or the other object's position minus its own
// (trigger volumes). The raise skips the author check: a report is an
// event of the physics world, not of this component's state.
#pragma once
#include <string>

#include "havrik/blocks/collision_trigger.h"
#include "platform/object/component.h"
#include "platform/object/fields.h"

namespace havrik {

class TriggerOnCollision : public platform::Component {
  RS_OBJECT(TriggerOnCollision, platform::Component)

 public:
  enum class PhysicsType : int32_t { Collision2D = 0, Trigger2D = 1, Collision3D = 2, Trigger3D = 3, None = 4 };

  platform::LayerMask collisionLayer{0xFFFFFFFFu};
  std::string lookForName;
  std::string lookForComponent;  // class name of a component the other object must carry
  platform::Ref<CollisionTrigger> onEnter;
  platform::Ref<CollisionTrigger> onExit;
  platform::Ref<CollisionTrigger> onStay;
  PhysicsType physicsType = PhysicsType::None;

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override { CheckType(); }

  // Records the kind of collider on the object (None, logged, without one).
  void CheckType();
  // True when `go` passes the filters; logs the verdict at UltraVerbose.
  bool CheckPrerequisites(PhysicsType pt, platform::SceneObject& go);

  void OnCollisionEnter(const platform::Collision& c) override;
  void OnCollisionStay(const platform::Collision& c) override;
  void OnCollisionExit(const platform::Collision& c) override;
  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerStay(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;
  void OnCollisionEnter2D(const platform::Collision2D& c) override;
  void OnCollisionStay2D(const platform::Collision2D& c) override;
  void OnCollisionExit2D(const platform::Collision2D& c) override;
  void OnTriggerEnter2D(platform::Collider2D& other) override;
  void OnTriggerStay2D(platform::Collider2D& other) override;
  void OnTriggerExit2D(platform::Collider2D& other) override;

 private:
  void Report(const platform::Ref<CollisionTrigger>& trigger, PhysicsType pt, platform::SceneObject* go,
              const glm::vec3& payload);
  glm::vec3 OffsetTo(const platform::SceneObject& go) const;
  static bool HasComponentNamed(const platform::SceneObject& go, const std::string& className);
};

}  // namespace havrik

RS_ENUM_NAMES(havrik::TriggerOnCollision::PhysicsType, {"Collision2D", 0}, {"Trigger2D", 1}, {"Collision3D", 2},
              {"Trigger3D", 3}, {"None", 4});
