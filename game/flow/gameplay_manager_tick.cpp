// GameplayManager: the frame tick — the timed transitions of a level and the
// effects that follow it. Every clock runs on scaled game time.
#include <algorithm>

#include "game/audio/sound_board.h"
#include "game/camera/camera_third_person.h"
#include "game/flow/flow_helpers.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/level_manager.h"
#include "game/play/pinjatta_script.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta.h"
#include "havrik/core/dlog.h"
#include "platform/physics/physics_material.h"
#include "platform/base/random.h"
#include "platform/render/animator.h"
#include "platform/render/material.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"

namespace game {

using flow::Flag;
using flow::SetShown;
using havrik::DLog;

namespace {

float Clamp01(float t) { return std::clamp(t, 0.f, 1.f); }
// Clamping t matters to TickWind, whose progress is not held to 0..1: progress 0.5 gives a wind
// speed of 3.5, and 1.2 still gives 6.
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * Clamp01(t); }
glm::quat Nlerp(const glm::quat& a, glm::quat b, float t) {
  t = Clamp01(t);
  // A quaternion and its negative stand for the same rotation; flipping b makes the blend take the
  // shorter way round.
  if (glm::dot(a, b) < 0) b = -b;
  return glm::normalize(a * (1 - t) + b * t);
}
platform::Color LerpColor(const platform::Color& a, const platform::Color& b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
void SetAlpha(platform::UIGraphic* g, float a) {
  if (g) g->SetAlpha(a);
}

}  // namespace

void GameplayManager::Update() {
  platform::Time& time = GetEngine().GetTime();
  const float dt = time.DeltaTime();
  // Both clocks are read once, so a time scale set by one tick does not alter the step the later
  // ticks get in this frame. The state flags are read as each line is reached, so what an earlier
  // tick changes already counts for the ones below it.
  const float now = static_cast<float>(time.TimeSinceLevelLoad());
  if (goFoggy) TickFog(dt);
  if (flying) TickFlyOver(dt);
  if (whitenessState > 0) TickWhiteFade(dt);
  if (camInitial) TickIntroMove(dt);
  if (ended) TickEndSequence(dt);
  if (endedLost) TickLossSequence(dt);
  TickWind();
  TickAfterFirstContact(now);
  TickSmileyPunch(now);
  TickGemIcon(now);
}

void GameplayManager::TickFog(float dt) {
  // A change time of 0 goes straight to the curve's end instead of dividing by zero. The fraction
  // stays at 1 afterwards, so the final fog is written again each frame while goFoggy is set.
  const float a = fogChange.Evaluate(fogChangeTime > 0 ? std::min(fogTimer / fogChangeTime, 1.f) : 1.f);
  platform::RenderSettings& render = platform::RenderSettings::Of(GetEngine());
  render.fogDensity = Lerp(fogDensity0, fogDensityPerfect.Value(), a);
  render.fogColor = LerpColor(fogColor0, colorPerfectFog.Value(), a);
  platform::SpriteRenderer* back = fogBackground.Get();
  platform::Material* own = back ? back->SharedMaterial() : nullptr;
  // The colours are written into the material the background renderer uses; the normal and perfect
  // materials are only read, as the two ends of the blend.
  if (own && backNormalMat && backPerfectMat) {
    for (const char* name : {"_TopColor", "_BottomColor"})
      own->SetColor(name, LerpColor(backNormalMat->GetColor(name), backPerfectMat->GetColor(name), a));
  }
  fogTimer += dt;
}

void GameplayManager::TickFlyOver(float dt) {
  // The last 0.6 s belong to the field of view. With lvlTransitionTime 2 the rig travels for 1.4
  // s; at 1.7 s f is 0.5, and its square puts the view a quarter of the way to cFov. A transition
  // of 0.6 s or less puts the rig at the curve's end at once.
  const float moveTime = lvlTransitionTime - 0.6f;
  const float t = moveTime > 0 ? std::min(flyTimer / moveTime, 1.f) : 1.f;
  const float c = transitionCurve.Evaluate(t);
  platform::Transform* rig = Rig();
  if (rig) {
    rig->SetPosition(Lerp(camEndPos, camTar, c));
    rig->SetRotation(Nlerp(camRot, cRot0, c));
  }
  const float f = Clamp01((flyTimer - moveTime) / 0.6f);
  SetCameraFov(Lerp(fov0, cFov, f * f));
  flyTimer += dt;
  if (flyTimer > lvlTransitionTime) {
    // The blend above used the timer before this frame's step, so it may have stopped just short;
    // the exact values are set here because TickIntroMove starts from cFov and cRot0. It also
    // counts camTimer up from the 0 set here.
    flying = false;
    camTimer = 0;
    SetCameraFov(cFov);
    if (rig) rig->SetRotation(cRot0);
    SetShown(mainMenu, true);
    SetShown(mm_logo, false);
    SetShown(mm_line, false);
  }
}

void GameplayManager::TickWhiteFade(float dt) {
  whiteTimer += dt;
  platform::UIImage* cover = whiteCover.Get();
  if (whitenessState == 1) {
    SetAlpha(cover, whiteInCurve.Evaluate(whiteInTime > 0 ? whiteTimer / whiteInTime : 1.f));
    // State 1 runs on into the state 2 block in the same frame, with the timer back at 0. The
    // restart waits for the end of the fade in, so the level changes behind the cover.
    if (whiteTimer > whiteInTime) {
      whitenessState = 2;
      whiteTimer = 0;
      RestartLevel();
    }
  }
  if (whitenessState == 2) {
    SetAlpha(cover, 1 - whiteOutCurve.Evaluate(whiteOutTime > 0 ? whiteTimer / whiteOutTime : 1.f));
    if (whiteTimer > whiteOutTime) {
      whitenessState = 0;
      whiteTimer = 0;
      if (cover) cover->Object().SetActive(false);
    }
  }
}

void GameplayManager::TickIntroMove(float dt) {
  // camTime includes the delay. With camTime 2 and camDelay 0.5 the move lasts 1.5 s: t stays 0
  // until 0.5 s and is 0.5 at 1.25 s.
  const float span = camTime - camDelay;
  const float t = span > 0 ? Clamp01((camTimer - camDelay) / span) : 1.f;
  const float v = initialCamCurve.Evaluate(t);
  CameraThirdPerson* follow = FollowRig();
  platform::Transform* rig = Rig();
  if (follow && rig) {
    glm::vec3 p;
    glm::quat r;
    // The target is asked for anew each frame, so the blend ends on the pose the follow camera
    // reports now, not on one taken when the move began.
    follow->GetPositionAndRotation(p, r);
    rig->SetPosition(Lerp(cPos0, p, v));
    rig->SetRotation(Nlerp(cRot0, r, v));
    SetCameraFov(Lerp(cFov, follow->fov, v));
  }
  camTimer += dt;
  if (camTimer > camTime) {
    // Clearing the flag makes this hand-over happen once per intro move, and with it the
    // level-started event.
    camInitial = false;
    if (PlayerBall* pb = CurrentPlayerBall()) pb->SetEnabled(true);
    PlayWind(true);
    if (follow)
      follow->SetEnabled(true);
    else
      DLog::Error("GameplayManager: the camera rig is not a CameraThirdPerson; follow not started",
                  DLog::Level::Normal, this);
    // Progress at the moment the ball is enabled; with no LevelManager in the scene compl0 keeps
    // its earlier value.
    if (PlayerBall* pb = CurrentPlayerBall())
      if (LevelManager* lm = LevelManager::Existing()) pb->compl0 = lm->Progress();
    Quenta::trackLevelStarted(levelN.Value());
    attemptStarted_ = true;
  }
}

void GameplayManager::TickEndSequence(float dt) {
  if (continued_) return;
  endTimer += dt;
  if (endTimer > 0.7f * endDelayEndScreen) {
    if (IsRatePromptLevel(levelN.Value()))
      Quenta::showRateAppPopup();
    else
      Quenta::showInterstitial("ad_interstitial_levelstart", [] {});
  }
  platform::SceneObject* titleAnim = levelTextAnim ? &levelTextAnim->Object() : nullptr;
  if (endTimer > endDelayEndScreen) {
    if (IsBossLevel(levelN.Value())) {
      // This branch runs every frame while the boss level's end lasts, so the sound depends on the
      // screen still being hidden and has to be tested before SetShown.
      if (platform::SceneObject* screen = endScreen.Get(); screen && !screen->ActiveSelf())
        SoundBoard::Play("endScreen");
      SetShown(endScreen, true);
      return;
    }
    // Asked while levelN still names the finished level. The number moves on before InitiateWorld,
    // because the level build picks its templates and contents by levelN; with pinataFixed set it
    // stays and the same level number is built again.
    const bool nextBoss = IsNextBossLevel(levelN.Value());
    if (titleAnim) titleAnim->SetActive(!nextBoss);
    SetShown(textFloat, nextBoss);
    if (nextBoss) SoundBoard::Play("bossTitle");
    SuckAllCoins();
    if (!Flag(pinataFixed)) levelN.SetValue(NextLevel(levelN.Value()));
    InitiateWorld(true);
    SavePreferences();
  } else if (endTimer > endDelayEndScreen - 0.5f) {
    // The title goes off for the last half second, so that the SetActive above switches it on
    // afresh: with a delay of 3 s it is off from 2.5 s.
    if (titleAnim) titleAnim->SetActive(false);
  }
}

void GameplayManager::TickLossSequence(float dt) {
  endLooseTimer += dt;
  PlayerBall* pb = CurrentPlayerBall();
  const float start = pb ? pb->speedForward : 0.f;
  // The camera coasts on from the ball's forward speed and slows along the curve. At speed 10 and
  // a curve value of 0.25 it moves at 7.5, or 0.15 in a step of 0.02 s. With no ball the start
  // speed is 0 and the rig stays put.
  const float speed = Lerp(start, 0.f, cameraSlowDown.Evaluate(endLooseDelay > 0 ? endLooseTimer / endLooseDelay : 1.f));
  if (platform::Transform* rig = Rig()) rig->SetPosition(rig->Position() + glm::vec3(0, 0, 1) * speed * dt);
  if (endLooseTimer > endLooseDelay) {
    platform::SceneObject* screen = looseScreen.Get();
    // The flag keeps the face to one draw even if the screen is hidden and shown again; the sound
    // below has no such flag and plays each time the screen is found hidden.
    if (screen && !screen->ActiveSelf() && !lossFacePicked_) {
      if (platform::UIImage* face = smileLooseImg.Get(); face && !smilesLoose.empty())
        face->sprite = smilesLoose[static_cast<size_t>(
            platform::Random::Global().Range(0, static_cast<int>(smilesLoose.size())))];
      lossFacePicked_ = true;
    }
    if (screen && !screen->ActiveSelf()) SoundBoard::Play("lose");
    SetShown(looseScreen, true);
    PlayWind(false);
    // Undoes the raised scale that TickAfterFirstContact leaves behind once its ramp is over.
    GetEngine().GetTime().SetTimeScale(1);
  }
}

void GameplayManager::TickWind() {
  platform::ParticleSystem* wind = globalWind.Get();
  if (!wind) return;
  LevelManager* lm = LevelManager::Existing();
  wind->simulationSpeed = Lerp(1.f, 6.f, lm ? lm->Progress() : 0.f);
}

void GameplayManager::TickAfterFirstContact(float now) {
  PinjattaScript* pig = piggy.Get();
  if (!pig || !pig->collisionHappened) return;
  const float a = now - pig->collisionTime;
  // The scale climbs to 2 from 1, or from 0.5 along perfectSlowmoTime when slowDown is set:
  // halfway, a plain ramp gives 1.5, and a slowed one whose curve reads 0.5 gives 1.25. A ramp
  // time of 0 skips the block, so the division is never by zero.
  if (a < timeOfTimescaleChange) {
    float t = a / timeOfTimescaleChange;
    float start = 1;
    if (slowDown) {
      t = perfectSlowmoTime.Evaluate(t);
      start = 0.5f;
    }
    GetEngine().GetTime().SetTimeScale(Lerp(start, 2.f, t));
  }
  if (a > timeOfMaterialChange) {
    platform::PhysicsMaterial* mat = coinMat.Get();
    platform::PhysicsMaterial* end = coinMatEnd.Get();
    if (mat && end) {
      // The values are copied into coinMat itself, and nothing in this tick puts the earlier ones
      // back.
      mat->dynamicFriction = end->dynamicFriction;
      mat->staticFriction = end->staticFriction;
      mat->bounciness = end->bounciness;
    }
  }
}

void GameplayManager::TickSmileyPunch(float now) {
  PinjattaScript* pig = piggy.Get();
  if (pig && pig->coinSucktion && now - lastCoinSuckedTime < 0.25f) {
    // One tween serves a whole run of coins, so punches do not pile up on the smiley. The high
    // loop count leaves it to the 0.25 s gap after the last coin to end it.
    if (!tweener) {
      platform::UIImage* smile = smileWinImg.Get();
      if (!smile) {
        // Reached every frame while coins arrive, hence the flag that logs it once.
        if (!smileMissingReported_)
          DLog::Error("GameplayManager: smileWinImg is not set; the smiley's punch is skipped", DLog::Level::Normal, this);
        smileMissingReported_ = true;
        return;
      }
      DLog::Log("Tween tick");
      const float r = platform::Random::Global().Value();
      tweener = platform::Tweens::Of(GetEngine()).PunchScale(smile->Object(), glm::vec3(1) * r * 0.2f, 0.15f, 10, 1);
      tweener->SetLoops(1000);
    }
  } else if (tweener) {
    tweener->Complete();
  }
}

void GameplayManager::TickGemIcon(float now) {
  const float age = gameStarted.Value() ? now - lastGemTime : 0.f;
  // Full for 2.5 s after the last gem, then faded over one second: age 3 gives 0.5, and from 3.5
  // on it is 0. Before the game starts age is 0, so the icon stays visible.
  const float alpha = age < 2.5f ? 1.f : 1.f - std::min(age - 2.5f, 1.f);
  SetAlpha(gemIco.Get(), alpha);
  SetAlpha(gemsText.Get(), alpha);
}

}  // namespace game
