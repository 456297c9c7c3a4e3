#include "game/play/finish_trigger.h"

#include "game/play/player_ball.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace game {

RS_REGISTER(FinishTrigger);

void FinishTrigger::OnTriggerEnter(platform::Collider& other) {
  PlayerBall* ball = other.Object().GetComponent<PlayerBall>();
  if (!ball) ball = other.Object().GetComponentInParent<PlayerBall>();
  if (ball) ball->GoFinish();
}

}  // namespace game
