// A size pickup on the road: the ball entering it grows once and the
// pickup is used up. The player ball counts the active ones to know when
// the last is taken.
#pragma once
#include "platform/core/engine.h"

namespace game {

class SizeIncrease : public platform::Component {
  RS_OBJECT(SizeIncrease, platform::Component)

 public:
  void OnTriggerEnter(platform::Collider& other) override;
};

}  // namespace game
