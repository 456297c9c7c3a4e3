// BrickScript: one brick of a piñata's shell. Only the level-wide landing
// flag that the game flow clears is here; the brick's behaviour lives with
// the piñata's bricks.
#pragma once
#include "platform/engine.h"

namespace game {

class BrickScript : public platform::Component {
  RS_OBJECT(BrickScript, platform::Component)

 public:
  // The first landing of a dropped piñata's brick in this level has given
  // its haptic pulse. Cleared at every level set-up.
  static inline bool dropVibration = false;
};

}  // namespace game
