// RollingSound: the rolling ball's loop. Silent while the ball is still (or
// off the road, flying to the piñata); while it rolls, the loop's volume
// and pitch follow its speed, from `quietVolume` and `lowPitch` at
// `minSpeed` up to full volume and `highPitch` at `fullSpeed`.
#pragma once
#include <string>

#include "platform/audio/audio.h"
#include "platform/object/component.h"

namespace game {

class RollingSound : public platform::Component {
  RS_OBJECT(RollingSound, platform::Component)

 public:
  std::string event = "roll";
  float minSpeed = 0.5f;    // m/s; slower is still
  float fullSpeed = 25.0f;  // m/s
  float quietVolume = 0.25f;
  float lowPitch = 0.7f;
  float highPitch = 1.35f;

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("event", event);
    v.Field("minSpeed", minSpeed);
    v.Field("fullSpeed", fullSpeed);
    v.Field("quietVolume", quietVolume);
    v.Field("lowPitch", lowPitch);
    v.Field("highPitch", highPitch);
  }
  void Update() override;
  void OnDisable() override;
  bool Rolling() const { return rolling_; }

 private:
  platform::Audio::VoiceId voice_ = 0;
  bool rolling_ = false;
};

}  // namespace game
