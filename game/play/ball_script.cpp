/*
 * Strikes bricks and coins by sweeping spheres when the ball touches either. FixedUpdate records
 * the velocity and, once the ball is `finished`, casts the ray that wakes the coins early;
 * OnContact later runs CheckCoins and Check, which use the recorded velocity for push and
 * loudness. The flags `raycasted`, `once` and `onceCoins` are shared by these steps and nothing
 * here clears them, so a ball wakes the coins once and strikes bricks in one sweep.
 */
#include "game/audio/sound_board.h"
#include "game/play/ball_script.h"

#include <algorithm>
#include <cmath>

#include "game/camera/shake_transform.h"
#include "game/camera/singleton_haptic.h"
#include "game/flow/gameplay_manager.h"
#include "game/play/brick_script.h"
#include "game/play/coin_script.h"
#include "game/play/pinjatta_script.h"
#include "game/play/player_ball.h"
#include "havrik/blocks/layer_extensions.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/base/random.h"
#include "platform/core/tween.h"

namespace game {

RS_REGISTER(BallScript);

void BallScript::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("rayLength", rayLength);
  v.Field("brickLayer", brickLayer);
  v.Field("coinsLayer", coinsLayer);
  v.Field("explosion", explosion);
  v.Field("signalPower", signalPower);
  v.Field("hitPower", hitPower);
  v.Field("coinHitPower", coinHitPower);
  v.Field("blowness", blowness);
  v.Field("hitEffectCreated", hitEffectCreated);
  v.Field("raycasted", raycasted);
  v.Field("once", once);
  v.Field("onceCoins", onceCoins);
  v.Field("signalWithSize", signalWithSize);
  v.Field("size", size);
  v.Field("prevVel", prevVel);
}

void BallScript::Awake() {
  _rb = GetComponent<platform::Rigidbody>();
  _pb = GetComponent<PlayerBall>();
  // The strike starts tweens from a contact callback, inside the engine's
  // walk over its systems; a system first made there would be added to the
  // list being walked, so the tween system is made before any step.
  platform::Tweens::Of(GetEngine());
}

// With scale 0.5 and blowness 1 the radius is 0.84, or 1.12 when perfect, a third wider.
float BallScript::BrickSweepRadius(float scaleX, float blowness, bool perfect) {
  return scaleX * blowness * (perfect ? 2.24f : 1.68f);
}

// Roughly twice the brick radius: scale 0.5 and blowness 1 give 1.725, or 2.4 when perfect.
float BallScript::CoinSweepRadius(float scaleX, float blowness, bool perfect) {
  return 2.f * scaleX * blowness * (perfect ? 2.4f : 1.725f);
}

int32_t BallScript::StrikeSignal() const {
  const int32_t steps = size ? size->Value() : 0;
  // The fraction is dropped after the product, not per step: signalPower 1, signalWithSize 0.3 and
  // size 5 give 1 + trunc(1.5) = 2.
  return signalPower + static_cast<int32_t>(std::trunc(signalWithSize * static_cast<float>(steps)));
}

bool BallScript::Perfect() const {
  const PlayerBall* pb = _pb.Get();
  return pb && pb->perfect;
}

// A squared length under 1e-12 means a speed under 1e-6, too small to normalise reliably, so the
// recorded velocity and then the facing direction stand in.
glm::vec3 BallScript::MotionDirection() const {
  glm::vec3 v = _rb ? _rb->Velocity() : glm::vec3(0.f);
  if (glm::dot(v, v) < 1e-12f) v = prevVel;  // the contact may have stopped it
  if (glm::dot(v, v) < 1e-12f) return GetTransform().Forward();
  return glm::normalize(v);
}

void BallScript::FixedUpdate() {
  platform::Rigidbody* rb = _rb.Get();
  if (!rb) return;
  // Recorded ahead of the early returns, because the strike needs it even after the ray has done
  // its work.
  prevVel = rb->Velocity();
  const PlayerBall* pb = _pb.Get();
  if (raycasted || !pb || !pb->finished) return;
  const float speed = glm::length(prevVel);
  if (speed <= 0) return;
  // The ray covers ten steps of travel, so the warning time is the same at any speed: at speed 25
  // with a 0.02 s step it is 25 * 0.02 * 10 = 5 units long.
  const float length = speed * GetEngine().GetTime().FixedDeltaTime() * 10.f;
  auto& world = GetEngine().System<platform::PhysicsWorld>();
  if (world.Raycast(rb->Position(), prevVel, nullptr, length, brickLayer)) {
    raycasted = true;
    if (GameplayManager* gm = GameplayManager::Existing()) gm->WakeAll();
  }
}

void BallScript::OnCollisionEnter(const platform::Collision& collision) {
  if (collision.object) OnContact(collision.object->Layer());
}

void BallScript::OnContact(int otherLayer) {
  if (havrik::LayerExtensions::Includes(brickLayer, otherLayer) ||
      havrik::LayerExtensions::Includes(coinsLayer, otherLayer)) {
    // Either layer runs both sweeps, so a ball that meets a coin first can still break bricks
    // within reach. Coins go first, before Check slows the ball and may have it destroyed.
    CheckCoins();
    Check();
    return;
  }
  const int ground = GetEngine().Settings().LayerIndex("Ground");
  const PlayerBall* pb = _pb.Get();
  if (ground >= 0 && otherLayer == ground && pb && pb->finished)
    if (GameplayManager* gm = GameplayManager::Existing()) gm->FakeCollision();
}

void BallScript::CheckCoins() {
  // Both flags are needed to stop: after the brick strike, later contacts still look for coins
  // until some are found, and before it coins can be swept more than once.
  if (once && onceCoins) return;
  GameplayManager* gm = GameplayManager::Existing();
  const float radius = CoinSweepRadius(GetTransform().LocalScale().x, blowness, Perfect());
  auto& world = GetEngine().System<platform::PhysicsWorld>();
  const auto hits = world.SphereCastAll(GetTransform().Position(), radius, MotionDirection(), rayLength, coinsLayer);
  auto& rng = platform::Random::Global();
  for (const platform::RaycastHit& hit : hits) {
    onceCoins = true;
    platform::Collider* col = hit.collider.Get();
    CoinScript* coin = col ? col->GetComponent<CoinScript>() : nullptr;
    if (!coin) continue;
    if (!raycasted) {
      raycasted = true;
      if (gm) gm->WakeAll();
    }
    if (!explosion)
      if (auto* body = coin->GetComponent<platform::Rigidbody>()) {
        const float speed = glm::length(prevVel);
        // Coins fly back against the ball with some scatter: at speed 20 and coinHitPower 1 that
        // is 6 backwards plus a random part of at most 2.
        body->SetVelocity((-0.3f * prevVel + rng.InsideUnitSphere() * speed * 0.1f) * coinHitPower);
      }
    if (gm) gm->OnCoinHit();
  }
}

void BallScript::Check() {
  // Contacts after the strike end here and leave the mass alone. A sweep that finds nothing does
  // not set `once`, so two such contacts take a mass of 1 to 0.2 and then 0.04.
  if (once) return;
  GameplayManager* gm = GameplayManager::Existing();
  const float radius = BrickSweepRadius(GetTransform().LocalScale().x, blowness, Perfect());
  auto& world = GetEngine().System<platform::PhysicsWorld>();
  const auto hits = world.SphereCastAll(GetTransform().Position(), radius, MotionDirection(), rayLength, brickLayer);
  platform::Rigidbody* rb = _rb.Get();
  // One sweep may knock out many bricks: the piñata's shape changes once.
  PinjattaScript* pig = gm && !explosion ? gm->piggy.Get() : nullptr;
  // Begin and End hang on the same `pig`; a return added inside the loop would leave the shape
  // change begun but not ended.
  if (pig) pig->BeginShapeChange();
  for (const platform::RaycastHit& hit : hits) {
    platform::Collider* col = hit.collider.Get();
    if (BrickScript* bs = col ? col->GetComponent<BrickScript>() : nullptr) {
      // Skipping also passes over the slowdown and `once` below, so a sweep that finds only loose
      // bricks does not use up the strike.
      if (bs->awaken) continue;  // already knocked out: not a hit at all
      if (!raycasted) {
        raycasted = true;
        if (gm) gm->WakeAll();
      }
      if (!explosion && gm)
        gm->DoHit(this, bs, StrikeSignal(), hitPower * prevVel, bs->GetTransform().Position());
      if (gm) gm->OnCoinHit();
      if (!hitEffectCreated) PlayHitFeedback();
      // `once` is set at the end of each counted pass, so only the first counted hit can get in
      // here, while later bricks still reach DoHit and OnCoinHit. A speed of 20 plays the strike
      // at 20 / 25 = 0.8; below 11.25 it stays at 0.45.
      if (!once) {
        SingletonHaptic::ForceHaptic(Perfect() ? SingletonHaptic::HapticTypes::Warning
                                               : SingletonHaptic::HapticTypes::HeavyImpact);
        // As loud as the strike is strong: the speed it arrives at, against
        // the speed a ball reaches at the end of a road.
        SoundBoard::Play(Perfect() ? "strikePerfect" : "strike", std::clamp(glm::length(prevVel) / 25.0f, 0.45f, 1.0f));
        SoundBoard::Play("coinSpill");
        SoundBoard::Duck();
        if (gm) gm->DestroyBall(nullptr, true);
      }
    }
    // Applied per counted hit, so the loss compounds: ten hits leave about 92% of the speed.
    if (rb) rb->SetVelocity(rb->Velocity() * 0.992f);
    once = true;
  }
  if (pig) pig->EndShapeChange();
  // Every contact that sweeps makes the ball lighter, struck or not.
  if (rb) rb->SetMass(rb->Mass() * 0.2f);
}

void BallScript::PlayHitFeedback() {
  hitEffectCreated = true;
  PlayerBall* pb = _pb.Get();
  if (!pb) return;
  const bool perfect = pb->perfect;
  if (platform::SceneObject* effect = (perfect ? pb->perfectHitEffect : pb->hitEffect).Get()) {
    effect->SetActive(true);
    platform::Transform& et = effect->GetTransform();
    // Detached so the effect no longer depends on its former parent while it plays for its second;
    // the scale and rotation it had there are then reset.
    et.SetParent(nullptr, true);
    et.SetLocalScale(glm::vec3(1.f));
    et.SetRotation(glm::quat(1, 0, 0, 0));
    GetEngine().Destroy(effect, 1.f);
  }
  if (perfect) {
    ShakeTransform::AddShakeEvent(pb->shakeHitPerfect.Get());
  } else if (const ShakeTransformEventData* s = pb->shakeHitSimple.Get()) {
    // A bigger ball shakes harder.
    const float amplitude = static_cast<float>(pb->size.Value()) / 10.f * s->amplitude;
    // Size 15 gives 1.5 times the amplitude in the event data, size 5 gives half of it.
    ShakeTransform::AddShakeEvent(amplitude, s->frequency, s->duration, s->blendOverLifetime, s->target);
  }
}

}  // namespace game
