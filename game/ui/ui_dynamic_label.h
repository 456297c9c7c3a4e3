// UIDynamicLabel: turns shared variables into interface text. Only the
// component itself is here (the game flow touches its enabled flag); the
// text building lives with the interface widgets.
#pragma once
#include "platform/engine.h"

namespace game {

class UIDynamicLabel : public platform::Component {
  RS_OBJECT(UIDynamicLabel, platform::Component)
};

}  // namespace game
