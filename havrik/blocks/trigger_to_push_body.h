// TriggerToPushBody: each raise of `pushTrigger` gives `targetBody` an
// impulse in the x/z plane away from the centre point (0.5, 0.5 / aspect of
// the main camera), at least `minAmplitude` long before it is multiplied by
// `forcePower`. The position's space is whatever the raiser supplies. A
// position exactly at the centre has no direction and pushes nothing.
#pragma once
#include <glm/vec2.hpp>

#include "havrik/blocks/vector2_trigger.h"
#include "platform/object/component.h"
#include "platform/physics/rigidbody.h"

namespace havrik {

class TriggerToPushBody : public platform::Component {
  RS_OBJECT(TriggerToPushBody, platform::Component)

 public:
  float forcePower = 5;
  float minAmplitude = 3;
  platform::Ref<platform::Rigidbody> targetBody;
  platform::Ref<Vector2Trigger> pushTrigger;

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override;

  // The impulse for a raise at `p` with the camera's aspect `aspect`.
  glm::vec3 PushFor(const glm::vec2& p, float aspect) const;

 private:
  void Push();
};

}  // namespace havrik
