// DeadlyTrap: a hazard on the road. The game flow switches hazards off on
// the first two levels by finding this component.
#pragma once
#include "platform/engine.h"

namespace game {

class DeadlyTrap : public platform::Component {
  RS_OBJECT(DeadlyTrap, platform::Component)
};

}  // namespace game
