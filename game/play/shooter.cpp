/*
 * Awake ties Fire to clickDown; each raise then takes a ball from the pool, activates it if needed
 * and overwrites its velocity, so speed from an earlier use does not carry over.
 */
#include "game/play/shooter.h"

#include "havrik/blocks/singleton_pools.h"
#include "havrik/core/vector2z.h"
#include "platform/base/log.h"
#include "platform/physics/rigidbody.h"

namespace game {

RS_REGISTER(Shooter);

void Shooter::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("ballSpeed", ballSpeed);
  v.Field("ballTemplate", ballTemplate);
  v.Field("cursord", cursord);
  v.Field("clickDown", clickDown);
  v.Field("clickUp", clickUp);
}

void Shooter::Awake() {
  if (havrik::SimpleTrigger* t = clickDown.Get()) t->AddCallback(this, havrik::Action::Bind<&Shooter::Fire>(this));
}

void Shooter::Fire() {
  const glm::vec3 from = GetTransform().Position();
  platform::SceneObject* ball = havrik::SingletonPools::Create(ballTemplate.Get(), from, glm::quat(1, 0, 0, 0));
  if (!ball) return;
  // A template kept inactive in the scene clones inactive.
  if (!ball->ActiveSelf()) ball->SetActive(true);
  auto* body = ball->GetComponent<platform::Rigidbody>();
  if (!body) {
    platform::Log::Error("the shooter's ball has no rigid body", this);
    return;
  }
  // Without a cursord the aim is the world origin. From the origin, an aim of (3, 4) gives a
  // distance of 5, so at ballSpeed 10 the velocity is (6, 0, 8).
  const glm::vec2 aim = cursord ? cursord->Value() : glm::vec2(0.f);
  const glm::vec3 to = havrik::Vector2z(aim.x, aim.y).ToVector3();
  const glm::vec3 d = to - from;
  // Aimed at its own position: no direction, so no speed.
  const float len = glm::length(d);
  body->SetVelocity(len > 0 ? d / len * ballSpeed : glm::vec3(0.f));
}

}  // namespace game
