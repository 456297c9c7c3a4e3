/*
 * Turns a 2D position carried by a trigger into an impulse on a rigidbody. Start subscribes Push,
 * which checks for a camera and a body, then applies what PushFor computes. PushFor touches no
 * state, so it can be called on its own.
 */
#include "havrik/blocks/trigger_to_push_body.h"

#include <glm/geometric.hpp>

#include "havrik/core/dlog.h"
#include "platform/render/camera.h"
#include "platform/object/scene_object.h"

namespace havrik {

RS_REGISTER(TriggerToPushBody);

void TriggerToPushBody::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("forcePower", forcePower);
  v.Field("minAmplitude", minAmplitude);
  v.Field("targetBody", targetBody);
  v.Field("pushTrigger", pushTrigger);
}

void TriggerToPushBody::Start() {
  if (Vector2Trigger* t = pushTrigger.Get()) t->AddCallback(this, Action::Bind<&TriggerToPushBody::Push>(this));
}

glm::vec3 TriggerToPushBody::PushFor(const glm::vec2& p, float aspect) const {
  // An aspect of 2 puts the centre at (0.5, 0.25).
  glm::vec2 v = p - glm::vec2(0.5f, 0.5f / aspect);
  const float length = glm::length(v);
  // Short pushes are stretched to minAmplitude, and the zero test avoids dividing by zero. With
  // the defaults, an offset of (0, 0.5) becomes (0, 3), then an impulse of (0, 0, 15).
  if (length > 0 && length < minAmplitude) v *= minAmplitude / length;
  v *= forcePower;
  return {v.x, 0.f, v.y};
}

void TriggerToPushBody::Push() {
  platform::Camera* camera = platform::Camera::Main();
  platform::Rigidbody* body = targetBody.Get();
  if (!camera || !body) {
    // When both are missing, only the camera is reported.
    DLog::Error(Object().Name() + ": TriggerToPushBody: " + (camera ? "no targetBody" : "no main camera") +
                    "; push skipped",
                DLog::Level::Normal, this, "Havrik");
    return;
  }
  body->AddForce(PushFor(pushTrigger->Position, camera->Aspect()), platform::ForceMode::Impulse);
}

}  // namespace havrik
