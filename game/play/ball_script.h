// The striking logic on the player's ball, beside PlayerBall. The ball does
// not leave brick breaking to the contact response: at its first contact
// with a brick or a coin it sweeps a sphere ahead along its motion and
// treats everything the sweep finds as struck. A ray ahead of the released
// ball wakes the piñata's coins about ten physics steps before impact.
#pragma once
#include <cstdint>

#include <glm/vec3.hpp>

#include "havrik/blocks/integer_variable.h"
#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"

namespace game {

class PlayerBall;

class BallScript : public platform::Component {
  RS_OBJECT(BallScript, platform::Component)

 public:
  float rayLength = 0;
  platform::LayerMask brickLayer;
  platform::LayerMask coinsLayer;
  bool explosion = false;   // report and play effects, but push nothing
  int32_t signalPower = 1;  // base strike signal; × 100 once the ball is perfect
  float hitPower = 0;
  float coinHitPower = 0;
  float blowness = 1;  // radius factor of the sweeps, from the remote settings
  platform::Ref<platform::Rigidbody> _rb;
  platform::Ref<PlayerBall> _pb;
  bool hitEffectCreated = false;
  bool raycasted = false;
  bool once = false;
  bool onceCoins = false;
  float signalWithSize = 0;
  platform::Ref<havrik::IntegerVariable> size;
  glm::vec3 prevVel{0.f};

  void VisitFields(platform::FieldVisitor& v) override;
  void Awake() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const platform::Collision& collision) override;

  void Check();
  void CheckCoins();
  // The contact rule for an object on `otherLayer`.
  void OnContact(int otherLayer);

  // Sweep radii for a ball of local scale x `scaleX`.
  static float BrickSweepRadius(float scaleX, float blowness, bool perfect);
  static float CoinSweepRadius(float scaleX, float blowness, bool perfect);
  // The strike signal sent with every struck brick.
  int32_t StrikeSignal() const;

 private:
  bool Perfect() const;
  glm::vec3 MotionDirection() const;
  void PlayHitFeedback();
};

}  // namespace game
