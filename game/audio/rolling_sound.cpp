/*
 * Each frame turns the ball's speed into one looping voice: started on crossing minSpeed, steered
 * while above it, stopped below it or on disable.
 */
#include "game/audio/rolling_sound.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "game/audio/sound_board.h"
#include "game/play/player_ball.h"
#include "platform/physics/rigidbody.h"

namespace game {

RS_REGISTER(RollingSound);

void RollingSound::Update() {
  float speed = 0;
  if (auto* rb = GetComponent<platform::Rigidbody>()) speed = glm::length(rb->Velocity());
  if (auto* ball = GetComponent<PlayerBall>(); ball && ball->finished) speed = 0;  // off the road
  if (speed < minSpeed) {
    if (rolling_) SoundBoard::Stop(voice_);
    voice_ = 0;
    rolling_ = false;
    return;
  }
  // One start per roll: rolling_ is set even if Play returns 0, which Steer then ignores.
  if (!rolling_) {
    rolling_ = true;
    voice_ = SoundBoard::Play(event, quietVolume, lowPitch);
  }
  // With the defaults, 12.75 m/s gives t 0.5, volume 0.625 and pitch 1.025; the guard avoids
  // dividing by zero.
  const float t = fullSpeed > minSpeed ? std::clamp((speed - minSpeed) / (fullSpeed - minSpeed), 0.0f, 1.0f) : 1.0f;
  SoundBoard::Steer(voice_, event, quietVolume + (1 - quietVolume) * t, lowPitch + (highPitch - lowPitch) * t);
}

void RollingSound::OnDisable() {
  SoundBoard::Stop(voice_);
  voice_ = 0;
  rolling_ = false;
}

}  // namespace game
