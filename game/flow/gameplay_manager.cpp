// GameplayManager: its fields, the start-up steps, world building, in-place
// retries and the play and try-again handlers.
#include "game/audio/sound_board.h"
#include "game/flow/gameplay_manager.h"

#include <utility>

#include <glm/gtc/quaternion.hpp>

#include "game/camera/camera_third_person.h"
#include "game/content/color_scheme_so.h"
#include "game/content/transform_array.h"
#include "game/flow/existing_service.h"
#include "game/flow/flow_helpers.h"
#include "game/flow/level_manager.h"
#include "game/input/three_fingers_enabler.h"
#include "game/persistence/singleton_preferences.h"
#include "game/play/brick_script.h"
#include "game/play/deadly_trap.h"
#include "game/play/pinjatta_script.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta.h"
#include "game/ui/ui_dynamic_label.h"
#include "havrik/core/dlog.h"
#include "platform/base/log.h"
#include "platform/physics/physics_material.h"
#include "platform/base/random.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/particle_system.h"
#include "platform/render/sprite.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"

namespace game {

RS_REGISTER(GameplayManager);

using havrik::DLog;

// The string beside each member is the name a visitor sees, so it is best kept when the member is
// renamed. The list mixes set-up values with the state of the run in progress, such as ended,
// flying, flyTimer and whitenessState. Flags like attemptStarted_, continued_ and
// handlersRegistered_ are not visited here.
void GameplayManager::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("fogChange", fogChange);
  v.Field("fogChangeTime", fogChangeTime);
  v.Field("smackF", smackF);
  v.Field("fogDensityPerfect", fogDensityPerfect);
  v.Field("colorPerfectFog", colorPerfectFog);
  v.Field("fogBackground", fogBackground);
  v.Field("colorSchemeExternal", colorSchemeExternal);
  v.Field("fallTime", fallTime);
  v.Field("fallTimeGuarantee", fallTimeGuarantee);
  v.Field("coinDestrTick", coinDestrTick);
  v.Field("endDelayTryAgain", endDelayTryAgain);
  v.Field("increaseAfterNCoins", increaseAfterNCoins);
  v.Field("perfectSlowmoTime", perfectSlowmoTime);
  v.Field("initialCamCurve", initialCamCurve);
  v.Field("timeOfTimescaleChange", timeOfTimescaleChange);
  v.Field("timeOfMaterialChange", timeOfMaterialChange);
  v.Field("moneyToEndLevel", moneyToEndLevel);
  v.Field("zedShift", zedShift);
  v.Field("lvlTransitionTime", lvlTransitionTime);
  v.Field("endDelayControls", endDelayControls);
  v.Field("endDelayEndScreen", endDelayEndScreen);
  v.Field("endLooseDelay", endLooseDelay);
  v.Field("transitionCurve", transitionCurve);
  v.Field("cameraSlowDown", cameraSlowDown);
  v.Field("tryAgainUI", tryAgainUI);
  v.Field("plusOneTemplate", plusOneTemplate);
  v.Field("content", content);
  v.Field("ball0", ball0);
  v.Field("levelsArray", levelsArray);
  v.Field("contentParent", contentParent);
  v.Field("stand", stand);
  v.Field("levelDesign", levelDesign);
  v.Field("confetti", confetti);
  v.Field("endScreen", endScreen);
  v.Field("looseScreen", looseScreen);
  v.Field("mainMenu", mainMenu);
  v.Field("smileWinParent", smileWinParent);
  v.Field("smilesWin", smilesWin);
  v.Field("smilesLoose", smilesLoose);
  v.Field("smileWinImg", smileWinImg);
  v.Field("smileLooseImg", smileLooseImg);
  v.Field("smileyBack", smileyBack);
  v.Field("gemIco", gemIco);
  v.Field("levelN", levelN);
  v.Field("levelTry", levelTry);
  v.Field("coinsAmount", coinsAmount);
  v.Field("gem", gem);
  v.Field("points", points);
  v.Field("size", size);
  v.Field("coinsPercentage", coinsPercentage);
  v.Field("moneyPercentage", moneyPercentage);
  v.Field("money", money);
  v.Field("moneyPercentageInt", moneyPercentageInt);
  v.Field("gameStarted", gameStarted);
  v.Field("onTryAgain", onTryAgain);
  v.Field("onRestart", onRestart);
  v.Field("onPlayPressed", onPlayPressed);
  v.Field("coinMat", coinMat);
  v.Field("coinMatStart", coinMatStart);
  v.Field("coinMatEnd", coinMatEnd);
  v.Field("fallenCoinMat", fallenCoinMat);
  v.Field("coinValues", coinValues);
  v.Field("UIcoloredMat", UIcoloredMat);
  v.Field("backNormalMat", backNormalMat);
  v.Field("backPerfectMat", backPerfectMat);
  v.Field("coinMaterials", coinMaterials);
  v.Field("taSO", taSO);
  v.Field("piggy", piggy);
  v.Field("contentVariance", contentVariance);
  v.Field("curBall", curBall);
  v.Field("curContentVariance", curContentVariance);
  v.Field("globalWind", globalWind);
  v.Field("levelText1", levelText1);
  v.Field("levelTextAnim", levelTextAnim);
  v.Field("gemsText", gemsText);
  v.Field("textFloat", textFloat);
  v.Field("whiteInCurve", whiteInCurve);
  v.Field("whiteOutCurve", whiteOutCurve);
  v.Field("whiteCover", whiteCover);
  v.Field("whiteInTime", whiteInTime);
  v.Field("whiteOutTime", whiteOutTime);
  v.Field("camPosInitial", camPosInitial);
  v.Field("cPos0", cPos0);
  v.Field("cRot0", cRot0);
  v.Field("cFov", cFov);
  v.Field("camRot", camRot);
  v.Field("fov0", fov0);
  v.Field("ended", ended);
  v.Field("flying", flying);
  v.Field("endedLost", endedLost);
  v.Field("camInitial", camInitial);
  v.Field("mm_logo", mm_logo);
  v.Field("mm_line", mm_line);
  v.Field("goFoggy", goFoggy);
  v.Field("fogTimer", fogTimer);
  v.Field("fogDensity0", fogDensity0);
  v.Field("fogColor0", fogColor0);
  v.Field("flyTimer", flyTimer);
  v.Field("camTar", camTar);
  v.Field("camEndPos", camEndPos);
  v.Field("endTimer", endTimer);
  v.Field("endLooseTimer", endLooseTimer);
  v.Field("lastGemTime", lastGemTime);
  v.Field("playedLvlN", playedLvlN);
  v.Field("_cameraTr", _cameraTr);
  v.Field("_camera", _camera);
  v.Field("slowDown", slowDown);
  v.Field("colorSchemes", colorSchemes);
  v.Field("firstPlayInSession", firstPlayInSession);
  v.Field("camTimer", camTimer);
  v.Field("camTime", camTime);
  v.Field("camDelay", camDelay);
  v.Field("backOnoff", backOnoff);
  v.Field("interfOnoff", interfOnoff);
  v.Field("fixColor", fixColor);
  v.Field("nextColor", nextColor);
  v.Field("prevColor", prevColor);
  v.Field("fixPinata", fixPinata);
  v.Field("nextPinata", nextPinata);
  v.Field("prevPinata", prevPinata);
  v.Field("textBack", textBack);
  v.Field("textInterface", textInterface);
  v.Field("textPinataFixed", textPinataFixed);
  v.Field("textSchemeFixed", textSchemeFixed);
  v.Field("activeInterface", activeInterface);
  v.Field("activeBack", activeBack);
  v.Field("pinataFixed", pinataFixed);
  v.Field("schemeFixed", schemeFixed);
  v.Field("menuOpened", menuOpened);
  v.Field("schemeTaken", schemeTaken);
  v.Field("whitenessState", whitenessState);
  v.Field("whiteTimer", whiteTimer);
  v.Field("colorschemeN", colorschemeN);
  v.Field("lastCoinSuckedTime", lastCoinSuckedTime);
}

// --- helpers -----------------------------------------------------------------

using flow::Flag;
using flow::SetShown;
using flow::IsVariant;

GameplayManager* GameplayManager::Existing() { return ExistingService<GameplayManager>(); }

// Gives three levels in a row the same scheme and walks through the list in order; past about two
// rounds it returns -1, which ChooseColorScheme answers with a random pick. With 4 schemes, rule
// level 3 gives 2 / 3 = 0, level 4 gives 1, level 13 gives 12 / 3 % 4 = 0 again, and level 27
// gives -1 because 27 / 3 = 9 exceeds 8. An empty list is turned away first, since the modulo
// would divide by zero.
int32_t GameplayManager::SchemeIndexFor(int32_t level, int32_t schemeCount) {
  if (schemeCount <= 0) return -1;
  level = RuleLevel(level);
  if (level / 3 > 2 * schemeCount) return -1;
  return ((level - 1) / 3) % schemeCount;
}

// Null both when no ball has been placed and when the ball object carries no PlayerBall.
PlayerBall* GameplayManager::CurrentPlayerBall() const {
  platform::SceneObject* b = curBall.Get();
  return b ? b->GetComponent<PlayerBall>() : nullptr;
}

platform::Transform* GameplayManager::Rig() const {
  platform::SceneObject* rig = _cameraTr.Get();
  return rig ? &rig->GetTransform() : nullptr;
}

// Null for a missing rig and also for a rig of another kind; InitiateWorld tells the two apart by
// testing _cameraTr.
CameraThirdPerson* GameplayManager::FollowRig() const {
  platform::SceneObject* rig = _cameraTr.Get();
  return rig ? rig->GetComponent<CameraThirdPerson>() : nullptr;
}

// Without a camera this reads 0, which callers then store in fov0 or cFov; SetCameraFov does
// nothing in that same case.
float GameplayManager::CameraFov() const {
  platform::Camera* cam = _camera.Get();
  return cam ? cam->fieldOfView : 0.f;
}

void GameplayManager::SetCameraFov(float fov) {
  if (platform::Camera* cam = _camera.Get()) cam->fieldOfView = fov;
}

void GameplayManager::PlayWind(bool play) {
  platform::ParticleSystem* wind = globalWind.Get();
  if (!wind) return;
  if (play)
    wind->Play();
  else
    wind->Stop();
}

void GameplayManager::SavePreferences() {
  if (SingletonPreferences* prefs = SingletonPreferences::Existing())
    prefs->SaveData();
  else
    DLog::Error("GameplayManager: no SingletonPreferences in the scene; progress not saved", DLog::Level::Normal,
                this);
}

// The two titles exclude each other: ordinary levels show the level text's object, boss levels
// show textFloat. Both are set on each call, so whichever the scene left on is corrected.
void GameplayManager::ShowTitles(bool bossLevel) {
  platform::Animator* anim = levelTextAnim.Get();
  if (anim) anim->Object().SetActive(!bossLevel);
  SetShown(textFloat, bossLevel);
  if (bossLevel) SoundBoard::Play("bossTitle");
}

// --- start-up ------------------------------------------------------------------

void GameplayManager::Awake() {
  _SetInstance(this);
  PrepareFromQuenta();
}

// A handle may be null, as InitiateWorld resets tweener once it has completed it. Those still held
// are killed so that they do not run on after the manager is gone.
void GameplayManager::OnDestroy() {
  if (tweener) tweener->Kill();
  if (tweenerSmileParent) tweenerSmileParent->Kill();
  if (tweenerGem) tweenerGem->Kill();
}

// Three sources are tried in order. A fixed scheme wins and takes its index from schemeTaken, or 0
// without one. Otherwise, unless colorSchemeExternal leaves the choice to others, the level
// decides, with a random index when SchemeIndexFor returns -1. The empty list is left early so
// that the random range is never empty.
void GameplayManager::ChooseColorScheme() {
  const int32_t count = static_cast<int32_t>(colorSchemes.size());
  int32_t chosen = -1;
  if (Flag(schemeFixed)) {
    chosen = schemeTaken ? schemeTaken->Value() : 0;
  } else if (!colorSchemeExternal) {
    if (count == 0) {
      DLog::Error("GameplayManager: no colour schemes; colour scheme step skipped", DLog::Level::Normal, this);
      return;
    }
    chosen = SchemeIndexFor(levelN.Value(), count);
    if (chosen < 0) chosen = platform::Random::Global().Range(0, count);
  } else {
    return;
  }
  // Recorded before the check below, so colorschemeN also holds an index that turns out to have no
  // scheme.
  colorschemeN = chosen;
  if (chosen < 0 || chosen >= count || !colorSchemes[static_cast<size_t>(chosen)]) {
    DLog::Error("GameplayManager: colour scheme " + std::to_string(chosen) + " does not exist; not applied",
                DLog::Level::Normal, this);
    return;
  }
  colorSchemes[static_cast<size_t>(chosen)]->SetSchemeToGame();
}

// The order matters. The saved level is bounded first because the scheme, the boss test and the
// world all read levelN. The rig and its position are taken before InitiateWorld, which works out
// the ball's offset from them, and the template ball is switched off before its first copy is
// made. A missing piece is logged and its step skipped, so the rest of the scene still starts.
void GameplayManager::Start() {
  platform::Engine& engine = GetEngine();
  // A saved level is outside data: "LEVEL -5" is never played.
  if (const int32_t saved = levelN.Value(); saved != BoundedLevel(saved)) {
    platform::Log::Error("GameplayManager: saved level " + std::to_string(saved) + " is outside 1.." +
                             std::to_string(kMaxLevel) + "; level " + std::to_string(BoundedLevel(saved)) + " is played",
                         this);
    levelN.SetValue(BoundedLevel(saved));
  }
  engine.GetTime().SetTargetFrameRate(60);  // 1
  ChooseColorScheme();                      // 2
  levelTry.SetValue(0);                     // 3
  if (platform::SpriteRenderer* back = fogBackground.Get()) {  // 4
    back->SetSharedMaterial(backNormalMat.Get());
    back->GetMaterial();
  }
  // Cleared before the lookup so that, in a scene without a rig, no earlier reference stays behind
  // and Rig() and FollowRig() return null.
  _cameraTr.Reset();  // 5
  if (platform::Transform* rig = CameraMover::RigTransform()) {
    _cameraTr.Reset(&rig->Object());
    camPosInitial = rig->Position();
  } else {
    DLog::Error("GameplayManager: the scene has no camera rig; camera steps skipped", DLog::Level::Normal, this);
  }
  if (platform::Camera* main = platform::Camera::Main()) _camera.Reset(main);
  if (platform::SceneObject* b = ball0.Get())  // 6
    b->SetActive(false);
  else
    DLog::Error("GameplayManager: ball0 is not set; no ball can be placed", DLog::Level::Normal, this);

  const bool boss = IsBossLevel(levelN.Value());  // 7
  // When gameStarted is already set as the scene starts, the menu is skipped and play resumes with
  // the wind on. The logo and line are hidden too, unless this is the session's first play; that
  // flag is cleared only afterwards, so the test still sees its old value.
  if (gameStarted.Value()) {
    PlayWind(true);
    SetShown(mainMenu, false);
    gameStarted.SetValue(true);
    ShowTitles(boss);
    if (!firstPlayInSession.Value()) {
      SetShown(mm_logo, false);
      SetShown(mm_line, false);
    }
    firstPlayInSession.SetValue(false);
  } else {
    PlayWind(false);
    ShowTitles(boss);
    platform::Animator* anim = nullptr;
    // The animator must come from the title that ShowTitles has just left visible: textFloat's own
    // on a boss level, the level text's otherwise.
    if (boss) {
      if (platform::SceneObject* tf = textFloat.Get()) anim = tf->GetComponent<platform::Animator>();
    } else {
      anim = levelTextAnim.Get();
    }
    if (anim) anim->Play("BossLevelAnim", -1, 0.99f);
  }

  InitiateWorld(true);  // 8

  // The flag keeps a second Start on the same manager from adding the callbacks again, which could
  // run each handler twice for one press.
  if (!handlersRegistered_) {  // 9
    if (havrik::SimpleTrigger* t = onPlayPressed.Get()) t->AddCallback(this, havrik::Action::Bind<&GameplayManager::OnPlayPressed>(this));
    if (havrik::SimpleTrigger* t = onTryAgain.Get()) t->AddCallback(this, havrik::Action::Bind<&GameplayManager::OnTryAgain>(this));
    handlersRegistered_ = true;
  }
}

// --- world building ------------------------------------------------------------

void GameplayManager::InitiateWorld(bool recreateWorld) {
  platform::Engine& engine = GetEngine();
  if (recreateWorld) {  // 1
    ClearCoinLabels();
    // Cleared for a new level only. A retry keeps it, and RestartLevel relies on that to decide
    // whether the new attempt is reported as started.
    attemptStarted_ = false;
    playedLvlN += 1;
    // The exchange reads the override and sets it to 0 in one step, so it applies to a single
    // level; later levels begin at try 0.
    levelTry.SetValue(std::exchange(FirstRunTry(), 0));  // 0 but for a designer's --variant
    PrepareLevel();
    money.SetValue(0);
    coinsAmount.SetValue(0);
    coinsPercentage.SetValue(0);
    moneyPercentage.SetValue(0);
  } else {
    PlayWind(true);
  }
  // The flag is static and shared by all bricks, so it would otherwise carry over from the last
  // attempt.
  BrickScript::dropVibration = false;  // 2

  platform::SceneObject* template0 = ball0.Get();  // 3
  // The ball's place relative to the rig, as laid out in the scene. Subtracting it from the start
  // position keeps that framing at any start: with the template at (0, 5, 0) and the rig at (0, 7,
  // -10) the offset is (0, -2, 10), so a start at (3, 5, 40) puts the rig at (3, 7, 30).
  const glm::vec3 offset = template0 ? template0->GetTransform().Position() - camPosInitial : glm::vec3(0);
  glm::vec3 startPos = template0 ? template0->GetTransform().Position() : glm::vec3(0);
  platform::SceneObject* marker = content ? content->FindChild("StartPos") : nullptr;
  if (marker)
    startPos = marker->GetTransform().Position();
  else
    DLog::Error("GameplayManager: level content '" + (content ? content->Name() : std::string("none")) +
                    "' has no StartPos; the ball stays at the template's place",
                DLog::Level::Normal, this);

  // The old ball goes before the new one is made, and the reference is emptied so that without a
  // template curBall does not point at a destroyed object.
  if (platform::SceneObject* old = curBall.Get()) engine.Destroy(old);  // 4
  curBall.Reset();
  if (template0) {
    platform::SceneObject* ball = engine.Instantiate(*template0, startPos, template0->GetTransform().Rotation(),
                                                     template0->GetTransform().Parent());
    // Needed because the template was switched off in Start and the copy is meant to be seen.
    ball->SetActive(true);
    curBall.Reset(ball);
  }
  ApplyLevelTuning(CurrentPlayerBall());

  // Follows the ball step because the target has to be the new ball; the one it held until now has
  // just been destroyed.
  CameraThirdPerson* follow = FollowRig();  // 5
  if (follow)
    follow->target = curBall;
  else if (_cameraTr)
    DLog::Error("GameplayManager: the camera rig is not a CameraThirdPerson; follow target not set",
                DLog::Level::Normal, this);

  slowDown = false;  // 6
  // Completed rather than killed, so the tween reaches its end before the steps below set their
  // own values over it.
  if (tweener) tweener->Complete();
  tweener.reset();

  platform::Transform* rig = Rig();  // 7
  // A new level may open with a camera flight instead of a jump. playedLvlN was raised above, so a
  // count that stood at 0 is now 1 and flies. The rig's present place goes into camEndPos and the
  // destination into camTar, and the ball is disabled until it is enabled again, as OnPlayPressed
  // does. In the other cases the rig is put at its destination at once.
  if (recreateWorld && playedLvlN > 0) {
    camTar = startPos - offset;
    if (rig) {
      camEndPos = rig->Position();
      camRot = rig->Rotation();
    }
    fov0 = CameraFov();
    flying = true;
    flyTimer = 0;
    SoundBoard::Play("flyover");
    if (PlayerBall* pb = CurrentPlayerBall()) pb->SetEnabled(false);
    moneyPercentage.SetValue(0);
    moneyPercentageInt.SetValue(0);
    if (platform::UIImage* smile = smileWinImg.Get(); smile && !smilesWin.empty()) smile->sprite = smilesWin[0];
    if (LevelManager* lm = LevelManager::Existing()) {
      SetShown(lm->perfectText, false);
      SetShown(lm->percentageText, false);
    }
  } else if (rig) {
    rig->SetPosition(startPos - offset);
  }

  // The clone of the last attempt is removed before GetContentVariance runs, and the new one is
  // made from contentVariance, so whatever play does to the clone leaves the template intact for
  // the next try.
  if (platform::SceneObject* old = curContentVariance.Get()) engine.Destroy(old);  // 8
  curContentVariance.Reset();
  GetContentVariance();
  if (platform::SceneObject* variant = contentVariance.Get()) {
    platform::Transform& vt = variant->GetTransform();
    platform::SceneObject* clone = engine.Instantiate(*variant, vt.Position(), vt.Rotation(), vt.Parent());
    clone->SetActive(true);
    // Detached from the level content, so the hazard pass below, which walks the content's
    // children, does not reach the clone.
    clone->GetTransform().SetParent(nullptr, true);
    curContentVariance.Reset(clone);
  }

  if (platform::SpriteRenderer* back = fogBackground.Get()) {  // 9
    // The two colours are written back into the material in use instead of exchanging the
    // material, so a backdrop recoloured during the last attempt starts this one in its normal
    // look.
    platform::Material* mat = back->SharedMaterial();
    if (mat && backNormalMat) {
      mat->SetColor("_TopColor", backNormalMat->GetColor("_TopColor"));
      mat->SetColor("_BottomColor", backNormalMat->GetColor("_BottomColor"));
    }
  }

  // The variance templates keep their hazards: the clone made from one for
  // a later try must be as dangerous as this try's.
  if (HazardsOff(levelN.Value()) && content) {  // 10
    for (platform::Transform* child : content->GetTransform().Children()) {
      if (IsVariant(child->Object())) continue;
      child->Object().ForEachInSubtree([](platform::SceneObject& o) {
        if (o.GetComponent<DeadlyTrap>()) o.SetActive(false);
      });
    }
  }

  if (PinjattaScript* pig = piggy.Get())  // 11
    pig->Restart();
  else
    DLog::Error("GameplayManager: the level has no piñata; its restart skipped", DLog::Level::Normal, this);
  if (LevelManager* lm = LevelManager::Existing()) lm->LevelStart();
  SetShown(tryAgainUI, false);
  size.SetValue(1);
  // Set after tweener was completed above, so any time scale that step leaves behind is replaced
  // by normal speed.
  engine.GetTime().SetTimeScale(1);
}

// A retry of an attempt under way is a new attempt and is counted as one:
// the attempt it ends was lost (a broken ball counted itself already; a
// piñata that could not be won any more is counted here), and the new one
// starts at once.
void GameplayManager::RestartLevel() {
  SavePreferences();
  levelTry.SetValue(levelTry.Value() + 1);
  if (attemptStarted_ && !endedLost && !ended) Quenta::trackLevelFailed(levelN.Value(), moneyPercentageInt.Value());
  if (endedLost) EndLoss();
  InitiateWorld(false);
  if (attemptStarted_) Quenta::trackLevelStarted(levelN.Value());
}

// A retry after a loss is a new attempt: without this the lose screen would
// stay up over the new ball and no hazard could end the new attempt.
void GameplayManager::EndLoss() {
  endedLost = false;
  endLooseTimer = 0;
  lossFacePicked_ = false;
  SetShown(looseScreen, false);
  // The follow script is switched on again only if it was on when the loss came, so a rig that was
  // off for another reason stays off.
  if (CameraThirdPerson* follow = FollowRig(); follow && rigOnBeforeLoss_) follow->SetEnabled(true);
  rigOnBeforeLoss_ = false;
}

// --- handlers ----------------------------------------------------------------

void GameplayManager::OnPlayPressed() {
  if (ThreeFingersEnabler::menuEnabled) return;
  if (PlayerBall* pb = CurrentPlayerBall()) pb->SetEnabled(true);
  // The template is enabled as well, because InitiateWorld makes each later ball from it.
  if (platform::SceneObject* b = ball0.Get())
    if (PlayerBall* pb = b->GetComponent<PlayerBall>()) pb->SetEnabled(true);
  SetShown(mainMenu, false);
  gameStarted.SetValue(true);
  if (PinjattaScript* pig = piggy.Get()) pig->StartPressed();
  camInitial = true;
  camTimer = 0;
  // The pose and the field of view below are taken at the moment of the press, so the opening move
  // has the camera's actual state to start from.
  if (platform::Transform* rig = Rig()) {
    cPos0 = rig->Position();
    cRot0 = rig->Rotation();
  }
  cFov = CameraFov();
}

// One press has two meanings. Before the level has ended it only raises the white cover, with
// whitenessState 1 and the timer at 0, and does not call RestartLevel itself. After the end it
// moves on: it raises onRestart, advances the level and saves.
void GameplayManager::OnTryAgain() {
  if (ThreeFingersEnabler::menuEnabled) return;
  if (!ended) {
    whitenessState = 1;
    whiteTimer = 0;
    if (platform::UIImage* cover = whiteCover.Get()) cover->Object().SetActive(true);
    return;
  }
  // Presses are ignored until endTimer reaches endDelayControls, and after one is accepted
  // continued_ blocks the rest, so a double click cannot advance levelN twice.
  if (endTimer < endDelayControls || continued_) return;
  // The end sequence stops here: it would otherwise read the next level's
  // number in this frame's tick, take it for a won ordinary level and move
  // on once more (a press handled before the tick, as a click is, skipped
  // a level).
  continued_ = true;
  // The reloaded scene's first frame runs on the time scale this frame
  // leaves (the strike's ramp ends at 2) until its world initiation sets 1:
  // set here, the reload plays as the game started afresh does.
  GetEngine().GetTime().SetTimeScale(1);
  // Raised while levelN still holds the finished level, so a callback run during the raise reads
  // the old number.
  if (havrik::SimpleTrigger* t = onRestart.Get()) t->Raise(this);
  if (UIDynamicLabel* label = levelText1.Get()) label->SetEnabled(false);
  // With pinataFixed on, the same level is played again. The change comes before the save, so the
  // new number is already in place when the preferences are written.
  if (!Flag(pinataFixed)) levelN.SetValue(NextLevel(levelN.Value()));
  SavePreferences();
}

}  // namespace game
