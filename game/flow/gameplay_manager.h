// GameplayManager: the centre of a run of the play scene, one per scene.
//
// It owns the life of a level: start-up, world building (InitiateWorld),
// in-place retries (RestartLevel), the play and try-again handlers, level
// preparation, the coin and outcome bookkeeping, the debug panel and the
// per-frame transitions. Play objects reach it through Instance().
//
// The implementation is split by concern:
//   gameplay_manager.cpp          fields, start-up, InitiateWorld, RestartLevel, handlers
//   gameplay_manager_prepare.cpp  PrepareFromQuenta, PrepareLevel, GetContentVariance
//   gameplay_manager_tick.cpp     the frame tick's transitions
//   gameplay_manager_outcome.cpp  coins, money and the level's outcome
//   gameplay_manager_debug.cpp    the debug panel
//
// Field types and order are the scene data's; designers set the tuning
// values, curves and references, the rest is run-time state that starts
// empty, zero or false (except lastGemTime and playedLvlN).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "havrik/blocks/simple_trigger.h"
#include "havrik/blocks/typed_references.h"
#include "havrik/blocks/typed_variables.h"
#include "havrik/core/singleton_mono.h"
#include "platform/base/curve.h"
#include "platform/core/tween.h"

namespace platform {
class Animator;
class Camera;
class Material;
class ParticleSystem;
class PhysicsMaterial;
class Sprite;
class SpriteRenderer;
class UIImage;
class UIText;
}  // namespace platform

namespace game {

class BallScript;
class BrickScript;
class CameraThirdPerson;
class CoinScript;
struct LevelTuningEntry;
class ColorSchemeSO;
class PinjattaScript;
class PlayerBall;
class TransformArray;
class UIDynamicLabel;

class GameplayManager : public havrik::SingletonMono<GameplayManager> {
  RS_OBJECT(GameplayManager, havrik::SingletonMono<GameplayManager>)

 public:
  // --- fields, in scene-data order -------------------------------------
  platform::Curve fogChange;
  float fogChangeTime = 0;
  float smackF = 0;
  havrik::FloatReference fogDensityPerfect;
  havrik::ColorReference colorPerfectFog;
  platform::Ref<platform::SpriteRenderer> fogBackground;
  bool colorSchemeExternal = false;
  float fallTime = 0;
  float fallTimeGuarantee = 0;
  float coinDestrTick = 0;
  float endDelayTryAgain = 0;
  int32_t increaseAfterNCoins = 0;
  platform::Curve perfectSlowmoTime;
  platform::Curve initialCamCurve;
  float timeOfTimescaleChange = 0;
  float timeOfMaterialChange = 0;
  float moneyToEndLevel = 0;
  float zedShift = 0;
  float lvlTransitionTime = 0;
  float endDelayControls = 0;
  float endDelayEndScreen = 0;
  float endLooseDelay = 0;
  platform::Curve transitionCurve;
  platform::Curve cameraSlowDown;
  platform::Ref<platform::SceneObject> tryAgainUI;
  platform::Ref<platform::SceneObject> plusOneTemplate;
  platform::Ref<platform::SceneObject> content;
  platform::Ref<platform::SceneObject> ball0;
  platform::Ref<platform::SceneObject> levelsArray;
  platform::Ref<platform::SceneObject> contentParent;
  platform::Ref<platform::SceneObject> stand;
  platform::Ref<platform::SceneObject> levelDesign;
  platform::Ref<platform::SceneObject> confetti;
  platform::Ref<platform::SceneObject> endScreen;
  platform::Ref<platform::SceneObject> looseScreen;
  platform::Ref<platform::SceneObject> mainMenu;
  platform::Ref<platform::SceneObject> smileWinParent;
  std::vector<platform::Ref<platform::Sprite>> smilesWin;
  std::vector<platform::Ref<platform::Sprite>> smilesLoose;
  platform::Ref<platform::UIImage> smileWinImg;
  platform::Ref<platform::UIImage> smileLooseImg;
  platform::Ref<platform::UIImage> smileyBack;
  platform::Ref<platform::UIImage> gemIco;
  havrik::IntegerReference levelN;
  havrik::IntegerReference levelTry;
  havrik::IntegerReference coinsAmount;
  havrik::IntegerReference gem;
  havrik::IntegerReference points;
  havrik::IntegerReference size;
  havrik::FloatReference coinsPercentage;
  havrik::FloatReference moneyPercentage;
  havrik::IntegerReference money;
  havrik::IntegerReference moneyPercentageInt;
  havrik::BooleanReference gameStarted;
  platform::Ref<havrik::SimpleTrigger> onTryAgain;
  platform::Ref<havrik::SimpleTrigger> onRestart;
  platform::Ref<havrik::SimpleTrigger> onPlayPressed;
  platform::Ref<platform::PhysicsMaterial> coinMat;
  platform::Ref<platform::PhysicsMaterial> coinMatStart;
  platform::Ref<platform::PhysicsMaterial> coinMatEnd;
  platform::Ref<platform::PhysicsMaterial> fallenCoinMat;
  std::vector<int32_t> coinValues;
  platform::Ref<platform::Material> UIcoloredMat;
  platform::Ref<platform::Material> backNormalMat;
  platform::Ref<platform::Material> backPerfectMat;
  std::vector<platform::Ref<platform::Material>> coinMaterials;
  platform::Ref<TransformArray> taSO;
  platform::Ref<PinjattaScript> piggy;
  platform::Ref<platform::SceneObject> contentVariance;
  platform::Ref<platform::SceneObject> curBall;
  platform::Ref<platform::SceneObject> curContentVariance;
  platform::Ref<platform::ParticleSystem> globalWind;
  platform::Ref<UIDynamicLabel> levelText1;
  platform::Ref<platform::Animator> levelTextAnim;
  platform::Ref<platform::UIText> gemsText;
  platform::Ref<platform::SceneObject> textFloat;
  platform::Curve whiteInCurve;
  platform::Curve whiteOutCurve;
  platform::Ref<platform::UIImage> whiteCover;
  float whiteInTime = 0;
  float whiteOutTime = 0;
  glm::vec3 camPosInitial{0};
  glm::vec3 cPos0{0};
  glm::quat cRot0{1, 0, 0, 0};
  float cFov = 0;
  glm::quat camRot{1, 0, 0, 0};
  float fov0 = 0;
  bool ended = false;
  bool flying = false;
  bool endedLost = false;
  bool camInitial = false;
  platform::Ref<platform::SceneObject> mm_logo;
  platform::Ref<platform::SceneObject> mm_line;
  bool goFoggy = false;
  float fogTimer = 0;
  float fogDensity0 = 0;
  platform::Color fogColor0;
  float flyTimer = 0;
  glm::vec3 camTar{0};
  glm::vec3 camEndPos{0};
  float endTimer = 0;
  float endLooseTimer = 0;
  float lastGemTime = -1000;
  int32_t playedLvlN = -1;
  // The camera rig's scene object (its transform is the rig).
  platform::Ref<platform::SceneObject> _cameraTr;
  platform::Ref<platform::Camera> _camera;
  bool slowDown = false;
  std::vector<platform::Ref<ColorSchemeSO>> colorSchemes;
  havrik::BooleanReference firstPlayInSession;
  float camTimer = 0;
  float camTime = 0;
  float camDelay = 0;
  platform::Ref<havrik::SimpleTrigger> backOnoff;
  platform::Ref<havrik::SimpleTrigger> interfOnoff;
  platform::Ref<havrik::SimpleTrigger> fixColor;
  platform::Ref<havrik::SimpleTrigger> nextColor;
  platform::Ref<havrik::SimpleTrigger> prevColor;
  platform::Ref<havrik::SimpleTrigger> fixPinata;
  platform::Ref<havrik::SimpleTrigger> nextPinata;
  platform::Ref<havrik::SimpleTrigger> prevPinata;
  platform::Ref<platform::UIText> textBack;
  platform::Ref<platform::UIText> textInterface;
  platform::Ref<platform::UIText> textPinataFixed;
  platform::Ref<platform::UIText> textSchemeFixed;
  platform::Ref<havrik::BooleanVariable> activeInterface;
  platform::Ref<havrik::BooleanVariable> activeBack;
  platform::Ref<havrik::BooleanVariable> pinataFixed;
  platform::Ref<havrik::BooleanVariable> schemeFixed;
  platform::Ref<havrik::BooleanVariable> menuOpened;
  platform::Ref<havrik::IntegerVariable> schemeTaken;
  int32_t whitenessState = 0;
  float whiteTimer = 0;
  int32_t colorschemeN = 0;
  platform::TweenHandle tweener;             // run time only, not in scene data
  platform::TweenHandle tweenerSmileParent;  // run time only
  platform::TweenHandle tweenerGem;          // run time only
  float lastCoinSuckedTime = 0;

  void VisitFields(platform::FieldVisitor& v) override;

  // --- lifecycle --------------------------------------------------------
  void Awake() override;   // PrepareFromQuenta
  void Start() override;   // the start-up steps
  void Update() override;  // the per-frame transitions
  void OnDestroy() override;

  // --- level lifecycle --------------------------------------------------
  void InitiateWorld(bool recreateWorld);
  void RestartLevel();
  void OnPlayPressed();  // registered on onPlayPressed
  void OnTryAgain();     // registered on onTryAgain

  // --- level preparation ------------------------------------------------
  void PrepareFromQuenta();
  void PrepareLevel();
  void GetContentVariance();

  // --- coins, money and outcome -----------------------------------------
  void AddCoin(CoinScript* cs);
  void AnotherCoinFalls(CoinScript* coinScript);
  void SuckAllCoins();
  void PinjattaDropped();
  void SmileyUpdate();
  void SetToLoose(platform::SceneObject* killer);
  void DestroyBall(platform::SceneObject* killer, bool splash);
  void DoHit(BallScript* ballScript, BrickScript* bs, int32_t hitPower, glm::vec3 hitImpulse, glm::vec3 pos);
  void FakeCollision();
  void WakeAll();
  void OnCoinHit();
  void GoFinish();
  void OnGoPerfect();

  // --- debug panel ------------------------------------------------------
  void DebugPanel();
  void UpdateDebugStuff();

  // --- numbering rules (pure) ----------------------------------------------
  // A level number below 1 (a damaged save) is read as level 1, so no rule
  // ever yields a negative index.
  static int32_t RuleLevel(int32_t level) { return level < 1 ? 1 : level; }
  // The highest level played; a saved level outside 1..kMaxLevel is put
  // back in range where it is read, and winning the last one stays there.
  static constexpr int32_t kMaxLevel = 1000000;
  static int32_t BoundedLevel(int64_t level) {
    return static_cast<int32_t>(level < 1 ? 1 : level > kMaxLevel ? kMaxLevel : level);
  }
  static int32_t NextLevel(int32_t level) { return BoundedLevel(int64_t{level} + 1); }
  static bool IsBossLevel(int32_t level) { return (RuleLevel(level) - 1) % 3 == 2; }
  static bool IsNextBossLevel(int32_t level) { return (RuleLevel(level) - 1) % 3 == 1; }
  static bool HazardsOff(int32_t level) { return level <= 2; }
  static bool IsRatePromptLevel(int32_t level) { return level == 4; }
  // Scheme index for `level`, or -1 when the level is high enough that a
  // random scheme is due (the caller draws it). -1 too with no schemes.
  static int32_t SchemeIndexFor(int32_t level, int32_t schemeCount);
  static int32_t PinataTemplateIndex(int32_t level, int32_t templateCount) {
    return templateCount > 0 ? (RuleLevel(level) - 1) % templateCount : -1;
  }
  static int32_t ContentIndex(int32_t level, int32_t contentCount) {
    return contentCount > 0 ? RuleLevel(level) % contentCount : -1;
  }
  // The try the first level of the run starts at (0 normally; a designer's
  // --variant N starts at N - 1, so the level shows its N-th variant).
  // Taken by the first start-up of the run only.
  static int32_t& FirstRunTry() {
    static int32_t t = 0;
    return t;
  }
  static int32_t VarianceIndex(int32_t tries, int32_t varianceCount) {
    if (tries < 0) tries = 0;
    return varianceCount > 0 ? tries % varianceCount : tries;
  }

  // The share of the piñata's money that drops it on this level: the
  // level tuning table's value for the level, or moneyToEndLevel.
  float MoneyShare() const;
  // The difficulty group the run plays (game_hardness, as chosen).
  int32_t DifficultyGroup() const { return difficultyGroup_; }

  // The live ball's PlayerBall, or none.
  PlayerBall* CurrentPlayerBall() const;
  // The scene's manager without creating one on the host when there is none.
  static GameplayManager* Existing();

 private:
  void ChooseColorScheme();
  void ShowTitles(bool bossLevel);
  void TickFog(float dt);
  void TickFlyOver(float dt);
  void TickWhiteFade(float dt);
  void TickIntroMove(float dt);
  void TickEndSequence(float dt);
  void TickLossSequence(float dt);
  void TickWind();
  void TickAfterFirstContact(float now);
  void TickSmileyPunch(float now);
  void TickGemIcon(float now);
  void EndLoss();
  platform::Transform* Rig() const;
  CameraThirdPerson* FollowRig() const;
  void PlayWind(bool play);
  void SavePreferences();
  void SetCameraFov(float fov);
  float CameraFov() const;
  // The level tuning table's values for the level being built, read into
  // the new ball (whose template keeps the scene's values) and the money share.
  void ApplyLevelTuning(PlayerBall* ball);
  const LevelTuningEntry* LevelTuningFor() const;  // the level's entry, or none
  int32_t difficultyGroup_ = 0;
  float levelMoneyShare_ = 0;
  bool levelMoneyShareSet_ = false;
  bool handlersRegistered_ = false;
  bool lossFacePicked_ = false;
  // The follow rig was on when the ball broke: a retry turns it on again.
  bool rigOnBeforeLoss_ = false;
  // This level's first attempt has begun (its level_started was sent).
  bool attemptStarted_ = false;
  bool smileMissingReported_ = false;
  bool continued_ = false;  // CONTINUE taken on the end screen; the scene restarts
  // The "+N" labels of collected coins: coins arriving close together add
  // to one label instead of piling up, and a new level clears them all.
  void ShowCoinLabel(CoinScript& coin);
  void ClearCoinLabels();
  std::vector<platform::Ref<platform::SceneObject>> coinLabels_;
  int32_t lastLabelValue_ = 0;
  float lastLabelTime_ = -1000;
};

}  // namespace game
