// BallScript: the striking logic on the player's ball. Only the values the
// game flow and the player ball set are here; the sweeps and strikes live
// with the striking ball.
#pragma once
#include <cstdint>

#include "platform/engine.h"

namespace game {

class BallScript : public platform::Component {
  RS_OBJECT(BallScript, platform::Component)

 public:
  int32_t signalPower = 1;  // base strike signal; × 100 once the ball is perfect
  float blowness = 1;       // radius factor of the sweeps, from the remote settings

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("signalPower", signalPower);
    v.Field("blowness", blowness);
  }
};

}  // namespace game
