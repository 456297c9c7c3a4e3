/*
 * Fires pooled projectiles at a 2D point. Both trigger callbacks reduce to a target position for
 * Shoot, which checks the cooldown, aims, takes a clone from SingletonPools and restarts the
 * cooldown. Awake gives the cooldown its owner before Start subscribes the callbacks.
 */
#include "havrik/blocks/trigger_to_shoot.h"

#include <cmath>

#include "havrik/blocks/helper.h"
#include "havrik/blocks/singleton_pools.h"
#include "havrik/core/dlog.h"
#include "platform/object/scene_object.h"
#include "platform/object/transform.h"

namespace havrik {

RS_REGISTER(TriggerToShoot);

namespace {
constexpr const char* kTag = "SHOOT (HV)";
}

void TriggerToShoot::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("bullet", bullet);
  v.Field("shootTrigger", shootTrigger);
  v.Field("simpleTrigger", simpleTrigger);
  v.Field("triggerOnShoot", triggerOnShoot);
  v.Field("reloadCD", reloadCD);
}

void TriggerToShoot::Start() {
  if (Vector2Trigger* t = shootTrigger.Get()) t->AddCallback(this, Action::Bind<&TriggerToShoot::ShootTriggered>(this));
  if (SimpleTrigger* t = simpleTrigger.Get())
    t->AddCallback(this, Action::Bind<&TriggerToShoot::ShootTriggeredSimple>(this));
  SingletonPools::Preload(bullet.Get(), kPreloaded);
}

void TriggerToShoot::ShootTriggered() { Shoot(shootTrigger->Position); }

void TriggerToShoot::ShootTriggeredSimple() {
  const glm::vec3 p = GetTransform().Position();
  // A point one unit to the right makes Shoot compute the offset (1, 0), hence an angle of 0.
  Shoot(glm::vec2(p.x, p.y) + glm::vec2(1, 0));
}

platform::SceneObject* TriggerToShoot::Shoot(const glm::vec2& targetPosition) {
  // Tested before the bullet, so a missing bullet is not logged while reloading.
  if (!reloadCD.Ready()) return nullptr;
  if (!bullet) {
    DLog::Error("There is no bullet for " + Object().Name(), DLog::Level::Verbose, this, kTag);
    return nullptr;
  }
  const glm::vec3 own = GetTransform().Position();
  const glm::vec2 d = targetPosition - glm::vec2(own.x, own.y);
  // Converts radians to degrees for EulerZ: an offset of (0, 2) gives 90. A target at the
  // shooter's own position gives 0.
  const float angle = std::atan2(d.y, d.x) * 57.29578f;
  platform::SceneObject* projectile = SingletonPools::Create(bullet.Get(), own, Helper::EulerZ(angle));
  if (!projectile) return nullptr;
  if (SimpleTrigger* t = triggerOnShoot.Get()) t->Raise(this);
  DLog::Log(projectile->Name() + "was shooted by " + Object().Name(), DLog::Level::UltraVerbose, this, kTag);
  // Reached only when a projectile exists, so a failed shot does not start the reload.
  reloadCD.Set();
  return projectile;
}

}  // namespace havrik
