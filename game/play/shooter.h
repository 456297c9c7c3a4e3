// Fires pooled balls from its position towards the aim point on the ground
// each time its trigger is raised.
#pragma once
#include "havrik/blocks/simple_trigger.h"
#include "havrik/blocks/typed_variables.h"
#include "platform/core/engine.h"

namespace game {

class Shooter : public platform::Component {
  RS_OBJECT(Shooter, platform::Component)

 public:
  float ballSpeed = 0;
  platform::Ref<platform::SceneObject> ballTemplate;  // must have a rigid body
  platform::Ref<havrik::Vector2Variable> cursord;     // (x, y) is world (x, z)
  platform::Ref<havrik::SimpleTrigger> clickDown;
  platform::Ref<havrik::SimpleTrigger> clickUp;  // not used

  void VisitFields(platform::FieldVisitor& v) override;
  void Awake() override;
  void Fire();
};

}  // namespace game
