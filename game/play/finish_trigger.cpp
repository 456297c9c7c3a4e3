#include "game/play/finish_trigger.h"

#include "game/play/player_ball.h"
#include "platform/physics/collider.h"

namespace game {

RS_REGISTER(FinishTrigger);

void FinishTrigger::OnTriggerEnter(platform::Collider& other) {
  // Only the ball's own collider counts, not a piece of it or a child.
  if (PlayerBall* ball = other.Object().GetComponent<PlayerBall>()) ball->GoFinish();
}

}  // namespace game
