// SizeIncrease: a size pickup on the road. The player ball counts the
// active ones to know when the last is taken.
#pragma once
#include "platform/engine.h"

namespace game {

class SizeIncrease : public platform::Component {
  RS_OBJECT(SizeIncrease, platform::Component)
};

}  // namespace game
