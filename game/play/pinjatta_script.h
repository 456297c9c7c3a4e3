// PinjattaScript: the piñata of a level. Only the state and operations the
// game flow calls are here: Restart clears the strike state of a try; the
// body, bricks, coins and suction live with the piñata itself.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine.h"

namespace game {

class BallScript;
class BrickScript;
class CoinScript;

class PinjattaScript : public platform::Component {
  RS_OBJECT(PinjattaScript, platform::Component)

 public:
  std::vector<platform::Ref<CoinScript>> coins;
  platform::Ref<platform::SceneObject> rope;  // the "Rope" child
  bool collisionHappened = false;
  bool waveChecked = false;
  bool coinSucktion = false;
  float collisionTime = 0;
  int32_t moneyAmount = 0;

  void VisitFields(platform::FieldVisitor& v) override;
  void Awake() override;

  void Restart();       // every set-up of a level or retry
  void StartPressed();  // the player pressed play
  void WakeAll();
  void DoHit(BallScript* ballScript, BrickScript* bs, int32_t hitPower, glm::vec3 hitImpulse, glm::vec3 pos);
  void OnCoinHit();
  void AnotherCoinFalls(CoinScript* cs);
  void SuckCoin(CoinScript* coin);
};

}  // namespace game
