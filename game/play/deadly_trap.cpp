#include "game/play/deadly_trap.h"

#include "game/flow/gameplay_manager.h"
#include "game/play/player_ball.h"
#include "platform/physics/collision.h"

namespace game {

RS_REGISTER(DeadlyTrap);

void DeadlyTrap::OnCollisionEnter(const platform::Collision& collision) {
  if (collision.object) Touched(*collision.object);
}

void DeadlyTrap::Touched(platform::SceneObject& other) {
  if (!other.GetComponent<PlayerBall>()) return;
  if (GameplayManager* gm = GameplayManager::Existing()) gm->SetToLoose(&Object());
}

}  // namespace game
