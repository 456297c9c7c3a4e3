// GameplayManager: coins, money and the level's outcome. Play objects report
// here; the counters, the smiley and the win and loss are decided here.
#include <cmath>
#include <string>

#include "game/audio/sound_board.h"
#include "game/camera/camera_third_person.h"
#include "game/camera/shake_transform.h"
#include "game/camera/singleton_haptic.h"
#include "game/flow/flow_helpers.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/level_manager.h"
#include "game/play/coin_script.h"
#include "game/play/pinjatta_script.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta.h"
#include "havrik/core/dlog.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/base/random.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/sprite.h"
#include "platform/render/text_mesh.h"
#include "platform/render/trail_renderer.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"
#include "platform/object/scene.h"
#include "platform/scene/scene_manager.h"

namespace game {

using flow::SetShown;
using havrik::DLog;

namespace {
// Gem, coin, label and collision times are all stamped on this clock, seconds since the level
// loaded, so anything compared with them has to be read from the same clock.
float Now(platform::Engine& e) { return static_cast<float>(e.GetTime().TimeSinceLevelLoad()); }
}  // namespace

// Credits one coin to every counter, then refreshes the face. It does not test the coin's added
// flag, so a caller must pass each coin once; SuckAllCoins filters on that flag for this reason.
void GameplayManager::AddCoin(CoinScript* cs) {
  if (!cs) return;
  platform::Engine& engine = GetEngine();
  cs->Object().SetActive(false);
  cs->added = true;
  ShowCoinLabel(*cs);
  PinjattaScript* pig = piggy.Get();
  coinsAmount.SetValue(coinsAmount.Value() + 1);
  const size_t coinCount = pig ? pig->coins.size() : 0;
  coinsPercentage.SetValue(coinCount ? static_cast<float>(coinsAmount.Value()) / static_cast<float>(coinCount) : 0.f);
  points.SetValue(points.Value() + cs->value);
  money.SetValue(money.Value() + cs->value);
  const float threshold = MoneyShare() * static_cast<float>(pig ? pig->moneyAmount : 0);
  // With a MoneyShare of 0.5 and 200 in the piñata the threshold is 100, so 40 collected gives
  // 0.4. A zero threshold, or no piñata, counts as fully met instead of dividing by zero.
  float share = threshold > 0 ? static_cast<float>(money.Value()) / threshold : 1.f;
  // Money can pass the threshold, but the face and the percentage work on a 0 to 1 share.
  if (share > 1) share = 1;
  moneyPercentage.SetValue(share);
  // The cast drops the fraction, so 100 appears only once the share really reaches 1; 0.996 still
  // reads 99.
  moneyPercentageInt.SetValue(static_cast<int32_t>(share * 100));
  if (cs->gem) {
    // Finishing a running punch first lets the next one start from the icon's resting scale and
    // not from mid-swing.
    if (tweenerGem && tweenerGem->IsPlaying()) tweenerGem->Complete();
    if (platform::UIImage* icon = gemIco.Get())
      tweenerGem = platform::Tweens::Of(engine).PunchScale(
          icon->Object(), glm::vec3(1) * platform::Random::Global().Value() * 1.2f, 0.15f, 10, 1);
    if (platform::UIImage* icon = gemIco.Get()) icon->SetAlpha(1);
    if (platform::UIText* t = gemsText.Get()) t->SetAlpha(1);
    gem.SetValue(gem.Value() + 1);
    lastGemTime = Now(engine);
  }
  lastCoinSuckedTime = Now(engine);
  SoundBoard::Play("count");
  // Comes after moneyPercentage is set, because the face is chosen from that value.
  SmileyUpdate();
}

namespace {
// Coins collected within this much game time of the last label add to it.
constexpr float kCoinLabelMerge = 0.6f;

// Writes to the label's first child; a label without a child, or whose child has no TextMesh,
// keeps its authored text.
void SetLabelText(platform::SceneObject& label, int32_t value) {
  if (label.GetTransform().ChildCount() > 0)
    if (auto* text = label.GetTransform().GetChild(0)->Object().GetComponent<platform::TextMesh>())
      text->text = std::string(1, '+').append(std::to_string(value));
}
}  // namespace

// Merging does not move lastLabelTime_, so the window runs from the label's creation. Coins worth
// 5 at 10.0 s and 10.4 s share one "+10" label, while a third at 10.7 s opens its own.
void GameplayManager::ShowCoinLabel(CoinScript& coin) {
  platform::SceneObject* tpl = plusOneTemplate.Get();
  if (!tpl) return;
  platform::Engine& engine = GetEngine();
  const float now = Now(engine);
  // Labels expire by themselves, so dead references are dropped first; otherwise back() could be
  // an expired label.
  std::erase_if(coinLabels_, [](const platform::Ref<platform::SceneObject>& r) { return !r; });
  platform::SceneObject* last = coinLabels_.empty() ? nullptr : coinLabels_.back().Get();
  if (last && now - lastLabelTime_ < kCoinLabelMerge) {
    lastLabelValue_ += coin.value;
    SetLabelText(*last, lastLabelValue_);
    return;
  }
  platform::SceneObject* label =
      engine.Instantiate(*tpl, coin.GetTransform().Position() + glm::vec3(0, 1.5f, 0), glm::quat(1, 0, 0, 0));
  label->SetActive(true);
  // The three-second life outlasts the merge window, so a label still taking coins has not
  // expired.
  engine.Destroy(label, 3.f);
  lastLabelValue_ = coin.value;
  lastLabelTime_ = now;
  SetLabelText(*label, lastLabelValue_);
  coinLabels_.emplace_back(label);
}

// A label left over from the level behind would float on into the fly-over
// after the money has reset.
void GameplayManager::ClearCoinLabels() {
  for (const auto& r : coinLabels_)
    if (platform::SceneObject* label = r.Get()) GetEngine().Destroy(label);
  coinLabels_.clear();
  lastLabelTime_ = -1000;
}

void GameplayManager::AnotherCoinFalls(CoinScript* coinScript) {
  if (PinjattaScript* pig = piggy.Get()) pig->AnotherCoinFalls(coinScript);
}

void GameplayManager::SuckAllCoins() {
  PinjattaScript* pig = piggy.Get();
  if (!pig) return;
  const std::vector<platform::Ref<CoinScript>> coins = pig->coins;  // SuckCoin may change the list
  // The loop runs over a snapshot, so the added flag is read afresh for each coin; one credited
  // earlier in the same loop is not sucked twice.
  for (const auto& c : coins)
    if (CoinScript* coin = c.Get(); coin && !coin->added && !coin->unsuckable) pig->SuckCoin(coin);
}

void GameplayManager::SmileyUpdate() {
  if (smilesWin.size() < 6) {
    DLog::Error("GameplayManager: smilesWin needs six faces; smiley not updated", DLog::Level::Normal, this);
    return;
  }
  const float p = moneyPercentage.Value();
  // A share of 0.45 picks face 2, and exactly 0.8 picks face 4. The last step sits at 0.999 so
  // that a tiny rounding loss still earns the full face.
  const size_t face = p < 0.2f ? 0 : p < 0.4f ? 1 : p < 0.6f ? 2 : p < 0.8f ? 3 : p < 0.999f ? 4 : 5;
  platform::UIImage* smile = smileWinImg.Get();
  if (face == 5)
    if (platform::UIImage* back = smileyBack.Get()) {
      // Only the full face touches the backing, and a later, lower share does not restore its
      // colour or material here.
      back->color = platform::Color::White();
      back->material.Reset();
    }
  if (!smile) return;
  // The punch plays only when the face changes, so coins that stay within one band do not set it
  // off. The comparison must come before the sprite is assigned below.
  if (!smile->sprite.SameTarget(smilesWin[face])) {
    if (tweenerSmileParent && tweenerSmileParent->IsPlaying()) tweenerSmileParent->Complete();
    if (platform::SceneObject* parent = smileWinParent.Get())
      tweenerSmileParent = platform::Tweens::Of(GetEngine()).PunchScale(*parent, glm::vec3(0.5f), 0.45f, 10, 1);
  }
  smile->sprite = smilesWin[face];
}

void GameplayManager::PinjattaDropped() {
  DLog::Log("Dropped");
  SetShown(tryAgainUI, false);
  ended = true;
  endTimer = 0;
  PinjattaScript* pig = piggy.Get();
  const float threshold = MoneyShare() * static_cast<float>(pig ? pig->moneyAmount : 0);
  // Replaces the collected sum with the threshold, cut to a whole number: a share of 0.35 of 150
  // is 52.5 and becomes 52.
  money.SetValue(static_cast<int32_t>(std::trunc(threshold)));
  // Set directly, not worked out from the truncated money: 52 / 52.5 is about 0.99, which would
  // leave SmileyUpdate on face 4 instead of 5.
  moneyPercentage.SetValue(1);
  SmileyUpdate();
  SoundBoard::Play("drop");
  SoundBoard::Play("win");
  if (platform::SceneObject* c = confetti.Get()) {
    SoundBoard::Play("confetti");
    platform::SceneObject* clone = GetEngine().Instantiate(*c);
    clone->GetTransform().SetParent(nullptr, false);
    clone->SetActive(true);
    // World position is set after the detach, since the clone no longer shares the template's
    // parent.
    clone->GetTransform().SetPosition(c->GetTransform().Position());
  }
  if (CameraThirdPerson* follow = FollowRig()) {
    follow->SetEnabled(false);
    if (PlayerBall* pb = ball0 ? ball0->GetComponent<PlayerBall>() : nullptr) {
      follow->angX = pb->ang0;
      follow->distance = pb->dist0;
      follow->planeShift.y = pb->shift0;
    }
  }
  Quenta::trackLevelCompleted(levelN.Value(), 100);
  // A boss level ends on the end screen, whose CONTINUE reloads the play
  // scene: built now, a little each frame behind the end sequence, the
  // reload costs no frame the whole build.
  if (IsBossLevel(levelN.Value()))
    if (platform::Scene* scene = GetEngine().Scenes().ActiveScene(); scene && !scene->Path().empty())
      GetEngine().Scenes().PrepareScene(scene->Name());
}

void GameplayManager::SetToLoose(platform::SceneObject* killer) {
  // A ball can touch several hazards; only the first report counts until endedLost is cleared.
  if (endedLost) return;
  PlayerBall* pb = CurrentPlayerBall();
  if (pb) {
    ShakeTransform::AddShakeEvent(pb->shakeDeath.Get());
    if (platform::Rigidbody* rb = pb->GetComponent<platform::Rigidbody>()) rb->SetConstraints(platform::kFreezeAll);
  }
  DestroyBall(killer, false);
  SingletonHaptic::ForceHaptic(platform::HapticPattern::Failure);
  SoundBoard::Play("hazard");
  endLooseTimer = 0;
  endedLost = true;
  // The follow rig's late tick would pin the camera to the frozen ball;
  // off, the loss sequence coasts it on to rest.
  if (CameraThirdPerson* follow = FollowRig()) {
    // Read before the rig is switched off, or the saved state would be false every time.
    rigOnBeforeLoss_ = follow->Enabled();
    follow->SetEnabled(false);
  }
  if (LevelManager* lm = LevelManager::Existing()) {
    SetShown(lm->perfectText, false);
    SetShown(lm->percentageText, false);
  }
  // Game time now runs at 30 percent, so one game second lasts about 3.3 real ones. Nothing in
  // this method sets it back.
  GetEngine().GetTime().SetTimeScale(0.3f);
  Quenta::trackLevelFailed(levelN.Value(), moneyPercentageInt.Value());
}

// Swaps the visible ball for its pieces. With splash they burst outward and shrink away; without
// it they are thrown onward along the ball's path. The ball object itself stays in the scene with
// its script off.
void GameplayManager::DestroyBall(platform::SceneObject* killer, bool splash) {
  PlayerBall* pb = CurrentPlayerBall();
  if (!pb) {
    DLog::Error("GameplayManager: no live player ball to break", DLog::Level::Normal, this);
    return;
  }
  // Every collider of the hazard, its own and its children's: the pieces
  // fly on through what broke the ball.
  std::vector<platform::Collider*> killerColliders;
  // Without a killer the list stays empty and no hazard collisions are ignored.
  if (killer) killerColliders = killer->GetComponentsInChildren<platform::Collider>(true);
  platform::Collider* own = pb->GetComponent<platform::Collider>();
  // The pieces are shown before they are thrown: a hidden piece is not in
  // the physics world, so the killer's collider could not be ignored yet.
  SetShown(pb->ballDestroyed, true);
  if (platform::SceneObject* pieces = pb->ballDestroyed.Get()) {
    for (platform::Transform* child : pieces->GetTransform().Children()) {
      platform::SceneObject& piece = child->Object();
      if (platform::Rigidbody* rb = piece.GetComponent<platform::Rigidbody>()) {
        if (splash) {
          const float a = platform::Random::Global().Range(0.f, 6.2831853f);
          // The square root spreads the pieces evenly over a disc; a plain random radius would
          // crowd them at the centre. A draw of 0.25 gives radius 0.5, or 15 units per second
          // sideways.
          const float r = std::sqrt(platform::Random::Global().Value());
          rb->SetVelocity(glm::vec3(0, 0.5f, -0.15f) + 30.f * glm::vec3(std::cos(a) * r, std::sin(a) * r, 0));
          platform::Tweens::Of(GetEngine()).ScaleTo(piece, glm::vec3(0), 1.f)->SetDelay(1.f);
        } else {
          // Carries on the ball's motion: a forward speed of 10 throws the pieces at 13 along z,
          // with a small lift and the last steering shift added.
          rb->SetVelocity(glm::vec3(0, 0, 1) * pb->speedForward * 1.3f + glm::vec3(0, 2.1f, 0) +
                          pb->lastControlShift * 12.f);
        }
      }
      if (platform::Collider* pc = piece.GetComponent<platform::Collider>()) {
        platform::PhysicsWorld& world = GetEngine().System<platform::PhysicsWorld>();
        for (platform::Collider* kc : killerColliders) world.IgnoreCollision(*kc, *pc, true);
        // A killed ball stands frozen where it broke, its collider kept:
        // the pieces, which start inside it, would be shot out by the
        // solver instead of thrown. A ball that bursts on the piñata flies
        // on, and its pieces burst out of it.
        if (own && !splash) world.IgnoreCollision(*own, *pc, true);
      }
    }
  }
  if (splash) SetShown(pb->perfectEffect, false);
  SetShown(pb->ballVisual, false);
  if (platform::SceneObject* number = pb->numberUp.Get())
    if (platform::Transform* parent = number->GetTransform().Parent()) parent->Object().SetActive(false);
  if (platform::TrailRenderer* trail = pb->trail.Get()) trail->SetEnabled(false);
  pb->SetEnabled(false);
}

void GameplayManager::DoHit(BallScript* ballScript, BrickScript* bs, int32_t hitPower, glm::vec3 hitImpulse,
                            glm::vec3 pos) {
  // A hit can only move the fog forward. With fogChangeTime 2 and smackF 0.6, a timer at 0.5 jumps
  // to 1.2, while one at 1.5 stays. The first test also keeps the division from a zero duration.
  if (fogChangeTime > 0 && fogTimer / fogChangeTime < smackF) fogTimer = fogChangeTime * smackF;
  if (PinjattaScript* pig = piggy.Get()) pig->DoHit(ballScript, bs, hitPower, hitImpulse, pos);
  SoundBoard::Play("brickLoose");
  if (PlayerBall* pb = CurrentPlayerBall(); pb && pb->perfect) slowDown = true;
}

void GameplayManager::FakeCollision() {
  PinjattaScript* pig = piggy.Get();
  // The first collision wins, so a later call cannot move collisionTime.
  if (!pig || pig->collisionHappened) return;
  pig->collisionHappened = true;
  pig->waveChecked = true;
  pig->collisionTime = Now(GetEngine());
}

void GameplayManager::WakeAll() {
  if (PinjattaScript* pig = piggy.Get()) pig->WakeAll();
}

void GameplayManager::OnCoinHit() {
  if (PinjattaScript* pig = piggy.Get()) pig->OnCoinHit();
}

void GameplayManager::GoFinish() {
  if (LevelManager* lm = LevelManager::Existing()) SetShown(lm->percentageText, true);
  PlayWind(false);
}

void GameplayManager::OnGoPerfect() {
  fogTimer = 0;
  const platform::RenderSettings& render = platform::RenderSettings::Of(GetEngine());
  // The current fog is captured before goFoggy is set, giving the blend its starting point; a
  // repeat call restarts from whatever fog is showing then.
  fogDensity0 = render.fogDensity;
  fogColor0 = render.fogColor;
  goFoggy = true;
}

}  // namespace game
