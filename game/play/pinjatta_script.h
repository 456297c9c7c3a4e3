// The piñata of a level: a rigid body hanging on a configurable joint, with
// a shell of bricks ("Shards") around a hoard of coins ("Coins") and a rope
// of segments ("Rope") above it.
//
// It is assembled when created (each shell brick gets a hidden loose twin
// with a body of its own; plain coins get one value and look for the whole
// piñata) and hung with an 11-degree tilt so it starts swinging. A strike
// swings it and knocks out the struck brick; 0.12 s after the first strike
// the support walk drops every brick no longer held through its neighbours
// to a basis brick. Fallen coins are collected one by one after a quiet
// time, faster and faster, and the piñata drops (the level is won) once the
// collected money plus the fallen, uncollected coins reach the level's
// share of its money.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"

namespace game {

class BallScript;
class BrickScript;
class CoinScript;
class GameplayManager;

class PinjattaScript : public platform::Component {
  RS_OBJECT(PinjattaScript, platform::Component)

 public:
  std::vector<platform::Ref<BrickScript>> bricks;
  std::vector<platform::Ref<CoinScript>> coins;
  platform::Ref<platform::SceneObject> rope;
  platform::Ref<platform::SceneObject> coinsParent;
  glm::vec3 hitImpulse{0.f};
  bool collisionHappened = false;
  bool waveChecked = false;
  bool coinSucktion = false;
  float collisionTime = 0;
  int32_t moneyAmount = 0;
  bool firstCoinFalls = false;
  int32_t suckedCoin = 0;
  float fallTimer = 0;
  float drag0 = 0;
  int32_t coinDestrAmount = 1;
  platform::Ref<platform::Rigidbody> _rb;
  bool coinSetMode = false;

  void VisitFields(platform::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

  // Called by the game flow.
  void Restart();
  void StartPressed();
  void WakeAll();
  void DoHit(BallScript* ballScript, BrickScript* bs, int32_t hitPower, glm::vec3 hitImpulse, glm::vec3 pos);
  void OnCoinHit();
  void AnotherCoinFalls(CoinScript* cs);
  void SuckCoin(CoinScript* coin);

  void Wake(BrickScript* bs);
  // Brackets many bricks leaving or joining the shell (nestable): the
  // body's shape is rebuilt once at the end.
  void BeginShapeChange();
  void EndShapeChange();
  void WaveFromBasis2();
  void DropPinjatta();
  void SucktionEnabled();
  void DestroyOldestCoin();
  void GetCoinsParent();

  // The frame tick with its inputs spelled out: `now` in seconds since the
  // scene was loaded.
  void Tick(float deltaTime, float now);
  // Money of the coins that have fallen and are still on (not collected).
  int32_t FallenUncollectedMoney() const;
  // The win threshold: the level's share of this piñata's money.
  float WinThreshold() const;
  // Money of the coins knocked loose and still on their way down (not
  // fallen yet, moving): money that may still count towards the drop.
  int32_t MovingLooseMoney() const;
  // False once the level can no longer be won: the money counted, the
  // fallen coins still to collect and the coins still falling fall short of
  // the threshold. The in-play try-again control waits for that.
  bool CanStillBeWon() const;

  // Authoring tools, run on a template.
  void GetCoinPositions();
  void SetCoinPositions();
  void ConnectShards();

 private:
  void BuildTwins(platform::SceneObject& shards);
  void AssignCoins();
  void HangWithTilt();
  void ShowTryAgain();
  template <class F>
  void WithBodyOutOfTheWorld(F&& change);
  int shapeChangeDepth_ = 0;
  int suckRun_ = 0;        // coins sucked in the current run, for the rising pitch
  double lastSuck_ = -1;
  bool bodyTakenOut_ = false;
  platform::Rigidbody* CoinBody(const CoinScript& coin) const;
};

}  // namespace game
