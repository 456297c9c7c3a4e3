#include "game/play/size_increase.h"

#include "game/play/player_ball.h"
#include "platform/physics/collider.h"

namespace game {

RS_REGISTER(SizeIncrease);

void SizeIncrease::OnTriggerEnter(platform::Collider& other) {
  // A second entry in the same step finds the pickup already going.
  if (DestroyPending() || Object().DestroyPending()) return;
  PlayerBall* ball = other.Object().GetComponent<PlayerBall>();
  if (!ball) return;
  ball->SizeIncrease(false);
  GetEngine().Destroy(&Object());
}

}  // namespace game
