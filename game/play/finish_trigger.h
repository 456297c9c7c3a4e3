// FinishTrigger: the finish line. The ball entering its trigger volume is
// released towards the piñata.
#pragma once
#include "platform/core/engine.h"

namespace game {

class FinishTrigger : public platform::Component {
  RS_OBJECT(FinishTrigger, platform::Component)

 public:
  void OnTriggerEnter(platform::Collider& other) override;
};

}  // namespace game
