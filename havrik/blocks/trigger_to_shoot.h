// TriggerToShoot: shoots a pooled clone of `bullet` in the x/y plane,
// turned about z towards the position carried by `shootTrigger`, or along
// +x on `simpleTrigger`; then waits `reloadCD` before the next shot.
#pragma once
#include <glm/vec2.hpp>

#include "havrik/blocks/cooldown.h"
#include "havrik/blocks/simple_trigger.h"
#include "havrik/blocks/vector2_trigger.h"
#include "platform/object/component.h"

namespace havrik {

class TriggerToShoot : public platform::Component {
  RS_OBJECT(TriggerToShoot, platform::Component)

 public:
  static constexpr int kPreloaded = 1000;

  platform::Ref<platform::SceneObject> bullet;
  platform::Ref<Vector2Trigger> shootTrigger;
  platform::Ref<SimpleTrigger> simpleTrigger;
  platform::Ref<SimpleTrigger> triggerOnShoot;
  Cooldown reloadCD;

  void VisitFields(platform::FieldVisitor& v) override;
  void Awake() override { reloadCD._owner.Reset(this); }
  void Start() override;

  // The projectile, or null while reloading or without a bullet (logged).
  platform::SceneObject* Shoot(const glm::vec2& targetPosition);

 private:
  void ShootTriggered();
  void ShootTriggeredSimple();
};

}  // namespace havrik
