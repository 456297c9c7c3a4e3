// ThreeFingersEnabler: opens the debug menu. Only the shared open flag the
// game flow reads is here; the gesture lives with the debug menu.
#pragma once
#include "platform/engine.h"

namespace game {

class ThreeFingersEnabler : public platform::Component {
  RS_OBJECT(ThreeFingersEnabler, platform::Component)

 public:
  static inline bool menuEnabled = false;  // the debug menu is open
};

}  // namespace game
