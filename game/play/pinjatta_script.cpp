#include "game/play/pinjatta_script.h"

#include "game/play/coin_script.h"

namespace game {

RS_REGISTER(PinjattaScript);

void PinjattaScript::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("coins", coins);
  v.Field("rope", rope);
  v.Field("collisionHappened", collisionHappened);
  v.Field("waveChecked", waveChecked);
  v.Field("coinSucktion", coinSucktion);
  v.Field("collisionTime", collisionTime);
  v.Field("moneyAmount", moneyAmount);
}

void PinjattaScript::Awake() {
  if (platform::SceneObject* r = Object().FindChild("Rope")) rope.Reset(r);
}

void PinjattaScript::Restart() {
  collisionHappened = false;
  waveChecked = false;
  coinSucktion = false;
}

// The piñata's body (drag, joints, bricks, coins) is not built here yet:
// these calls have nothing to act on.
void PinjattaScript::StartPressed() {}
void PinjattaScript::WakeAll() {}
void PinjattaScript::DoHit(BallScript*, BrickScript*, int32_t, glm::vec3, glm::vec3) {}
void PinjattaScript::OnCoinHit() {}
void PinjattaScript::AnotherCoinFalls(CoinScript*) {}
void PinjattaScript::SuckCoin(CoinScript*) {}

}  // namespace game
