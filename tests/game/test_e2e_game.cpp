// The shipped game end to end, headless, as the executable runs it: the
// loading scene, the bot playing from a fresh profile (two levels won, the
// second reached by the fly-over; the boss level ending on the end screen;
// continue reloading the play scene at level 4), a new application start
// loading level 4 from the preference store, the recording of that run
// replaying to the same digest, and screenshots of the menu, the road, the
// strike and the win, pixel-probed. The checks are about outcomes, screens,
// level numbers and positions relative to zedShift, not about today's
// coordinates or colours of the level contents and the ball.
//
// One long run feeds most checks: the bot's three levels are the slow part.
#include <algorithm>
#include <cmath>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "app_start.h"
#include "bot_run_fixture.h"
#include "e2e_pictures.h"
#include "screenshot_fixture.h"
#include "game/bot/autoplay_bot.h"
#include "game/bot/run_options.h"
#include "game/flow/gameplay_manager.h"
#include "game/play/deadly_trap.h"
#include "game/play/pinjatta_script.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta_app.h"
#include "platform/render/display.h"
#include "platform/base/preference_store.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/rect_transform.h"
#include "platform/render/renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"
#include "platform/app/runner.h"
#include "platform/object/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/object/scene_object.h"

namespace {

using e2e::ExpectLegible;
using e2e::Near;
using e2e::Picture;
using e2e::Readout;
using e2e::Readouts;
using e2e::White;
using game::GameplayManager;
using Outcome = game::AutoplayBot::Outcome;

const std::string kShipped = std::string(RS_SOURCE_DIR) + "/content";

bool Shown(const platform::Ref<platform::SceneObject>& o) { return o && o->ActiveInHierarchy(); }
bool Shown(const platform::SceneObject* o) { return o && o->ActiveInHierarchy(); }

// Watches a run of the game frame by frame: what the loading scene showed,
// where each level's ball first rolled, the screens shown, and screenshots
// at the moments a player would remember. Quits once a new run of the play
// scene stands at `quitAtLevel` (when set).
class Watcher : public platform::RunExtension {
 public:
  int ParseOption(const std::vector<std::string>&, size_t&, std::string&) override { return 0; }

  std::filesystem::path shots;  // folder for screenshots; empty: none taken
  int quitAtLevel = -1;

  // What was seen.
  float loadingBarMax = -1;
  bool loadingSceneShown = false;
  std::map<int, float> startZ;           // level -> the ball's z when it first rolls, from the authored start
  std::map<int, int> runOfLevel;         // level -> which run of the play scene built it
  std::map<int, bool> flownTo;           // level -> a fly-over brought the camera there
  float zedShift = 0;
  bool endScreenAtLevel3 = false;
  int firstLevelSeen = -1;               // the level of the first play scene run
  int playRuns = 0;
  int levelOfLastRun = -1;
  int playedOfLastRun = -1;
  std::map<std::string, std::string> taken;  // moment -> file
  std::map<std::string, std::map<std::string, Readout>> readouts;  // moment -> read-out -> where it stood
  std::map<int, std::pair<bool, bool>> titlesAtLevel;  // level -> (level label, boss title) shown as it rolls
  float labelScaleInFlight = 2;          // the level label's smallest scale while flying to level 2
  float labelScaleInMenu = -1;           // its scale in the first menu shot
  glm::vec3 pinataAtStrike{-1};          // the piñata's viewport point in the strike shot
  platform::Color brickColour;           // the colour of one of its bricks

  void AfterFrame(platform::Engine& engine, long) override {
    platform::Scene* scene = engine.Scenes().ActiveScene();
    if (scene && scene->Name() == "Loading") {
      loadingSceneShown = true;
      for (platform::UIImage* img : engine.FindObjectsOfType<platform::UIImage>())
        if (img->Object().Name() == "Bar") loadingBarMax = std::max(loadingBarMax, img->fillAmount);
    }
    GameplayManager* gm = GameplayManager::Existing();
    if (!gm) return;
    if (gm->InstanceId() != lastManager_) {  // a new run of the play scene
      lastManager_ = gm->InstanceId();
      ++playRuns;
      runFrames_ = 0;
      if (firstLevelSeen < 0) firstLevelSeen = gm->levelN.Value();
    }
    ++runFrames_;
    const int level = gm->levelN.Value();
    levelOfLastRun = level;
    playedOfLastRun = gm->playedLvlN;
    zedShift = gm->zedShift;
    if (gm->flying) flownTo[level] = true;
    if (game::PlayerBall* b = gm->CurrentPlayerBall(); b && b->IsActiveAndEnabled() && !startZ.count(level)) {
      // How far this level's ball starts from its content's authored start.
      startZ[level] = b->GetTransform().Position().z - AuthoredStartZ(*gm);
      runOfLevel[level] = playRuns;
      titlesAtLevel[level] = {Shown(LevelTitle(*gm)), Shown(gm->textFloat)};
    }
    endScreenAtLevel3 |= level == 3 && Shown(gm->endScreen);
    if (platform::SceneObject* t = LevelTitle(*gm); t && gm->flying && level == 2 && Shown(t))
      labelScaleInFlight = std::min(labelScaleInFlight, t->GetTransform().LocalScale().x);
    if (!shots.empty() && Shown(gm->endScreen)) Take(engine, "end");

    // The bot presses play in the menu's first frame, so the menu is taken
    // in a run without the bot.
    if (!shots.empty() && Shown(gm->mainMenu) && runFrames_ == 10) {
      if (platform::SceneObject* t = LevelTitle(*gm); t && !taken.count("menu"))
        labelScaleInMenu = t->GetTransform().LocalScale().x;
      Take(engine, "menu");
    }
    if (!shots.empty() && level == 1 && playRuns == 1) Shoot(engine, *gm);
    if (quitAtLevel > 0 && playRuns > 1 && level == quitAtLevel && runFrames_ > 30) engine.Quit();
  }

 private:
  // The z of "StartPos" in the level's content as the scene authored it
  // (the inactive content under contentParent that the level was cloned from).
  static float AuthoredStartZ(GameplayManager& gm) {
    platform::SceneObject* parent = gm.contentParent.Get();
    if (!parent) return 0;
    const auto& children = parent->GetTransform().Children();
    const int i = GameplayManager::ContentIndex(gm.levelN.Value(), static_cast<int>(children.size()));
    if (i < 0) return 0;
    platform::SceneObject* marker = children[static_cast<size_t>(i)]->Object().FindChild("StartPos");
    return marker ? marker->GetTransform().Position().z : 0;
  }
  static platform::SceneObject* LevelTitle(GameplayManager& gm) {
    return gm.levelTextAnim ? &gm.levelTextAnim->Object() : nullptr;
  }
  void Take(platform::Engine& engine, const std::string& moment) {
    if (taken.count(moment)) return;
    platform::Display* display = engine.System<platform::RenderSystem>().AttachedDisplay();
    const std::string file = (shots / (moment + ".png")).string();
    if (!display || !display->SaveScreenshot(file)) return;
    taken[moment] = file;
    readouts[moment] = Readouts(engine, glm::vec2(display->Width(), display->Height()));
  }
  void Shoot(platform::Engine& engine, GameplayManager& gm) {
    game::PlayerBall* ball = gm.CurrentPlayerBall();
    if (ball && ball->IsActiveAndEnabled() && !gm.camInitial && !ball->finished && !taken.count("road")) {
      if (++rollingFrames_ == 180) Take(engine, "road");
    }
    game::PinjattaScript* pig = gm.piggy.Get();
    if (pig && pig->collisionHappened && !gm.ended && !taken.count("strike")) {
      // A few frames after the first contact: bricks come loose.
      if (++strikeFrames_ == 8) {
        if (platform::Camera* cam = platform::Camera::Main())
          pinataAtStrike = cam->WorldToViewportPoint(pig->GetTransform().Position());
        if (platform::SceneObject* shards = pig->Object().FindChild("Shards"))
          if (auto* r = shards->GetComponentInChildren<platform::Renderer>(); r && r->SharedMaterial())
            brickColour = r->SharedMaterial()->GetMainColor();
        Take(engine, "strike");
      }
    }
    if (gm.ended && !taken.count("win") && ++winFrames_ == 40) Take(engine, "win");
  }
  uint64_t lastManager_ = 0;
  int runFrames_ = 0, rollingFrames_ = 0, strikeFrames_ = 0, winFrames_ = 0;
};

class EndToEndTest : public e2e::BotRunFixture {
 protected:
  EndToEndTest() : BotRunFixture("rs_e2e_") {}
  void SetUp() override {
    BotRunFixture::SetUp();
    std::filesystem::create_directories(dir_ / "shots");
  }
  void TearDown() override {
    // RS_E2E_KEEP=<folder> keeps the screenshots for a look.
    if (const char* keep = std::getenv("RS_E2E_KEEP")) {
      std::filesystem::create_directories(keep);
      for (const auto& f : std::filesystem::directory_iterator(dir_ / "shots"))
        std::filesystem::copy_file(f.path(), std::filesystem::path(keep) / f.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    BotRunFixture::TearDown();
  }

  // One application start, as game/main.cpp makes it: the SDK starts with
  // the run, then the game's options, then this test's watcher.
  int Start(const std::string& profile, game::GameRunOptions& options, Watcher& watcher, long frames,
            bool pictures = false, uint32_t seed = 5) {
    platform::ClearRunExtensions();
    FreshProfile(profile);
    game::QuentaApp::StartWithTheRun();
    AddGameOptions(options);
    platform::AddRunExtension(&watcher);
    platform::RunOptions o = Headless(kShipped, seed, frames);
    if (pictures) o.finalScreenshot = (dir_ / "shots" / "last.png").string();
    return platform::RunApplication(o);
  }
};

TEST_F(EndToEndTest, FromAFreshProfileTheBotPlaysToTheBossLevelContinuesToLevel4AndTheGameRemembersIt) {
  const std::string recording = (dir_ / "run.rec").string();
  game::GameRunOptions options;
  options.autoplay.enabled = true;
  ASSERT_NO_FATAL_FAILURE(UseFile(options.recordReplay, "--record", recording));
  Watcher watcher;
  watcher.shots = dir_ / "shots";
  watcher.quitAtLevel = 4;
  ASSERT_EQ(Start("fresh", options, watcher, 60 * 60 * 5, true), 0);

  // The loading scene showed its bar, then the play scene opened at level 1.
  EXPECT_TRUE(watcher.loadingSceneShown);
  EXPECT_GT(watcher.loadingBarMax, 0.f) << "the bar follows the load";
  EXPECT_EQ(watcher.firstLevelSeen, 1) << "a fresh profile starts at level 1";

  // The bot won levels 1 and 2; the boss level 3 ended on the end screen.
  const auto& r = options.autoplay.results;
  ASSERT_GE(r.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r[i].level, i + 1) << "one attempt per level, in order";
    EXPECT_EQ(r[i].outcome, Outcome::Won) << "level " << i + 1;
    EXPECT_FLOAT_EQ(r[i].moneyPercentage, 100.f) << "level " << i + 1;
    EXPECT_GT(r[i].coins, 0) << "level " << i + 1 << ": coins were sucked in";
  }
  EXPECT_TRUE(watcher.endScreenAtLevel3);

  // Level 2 was built in the same run of the play scene one zedShift further
  // on and reached by the fly-over; level 3 two zedShifts on.
  ASSERT_TRUE(watcher.startZ.count(1) && watcher.startZ.count(2) && watcher.startZ.count(3));
  ASSERT_GT(watcher.zedShift, 0.f);
  EXPECT_EQ(watcher.runOfLevel[2], watcher.runOfLevel[1]);
  EXPECT_TRUE(watcher.flownTo[2]);
  EXPECT_FALSE(watcher.flownTo[1]) << "the first level of a run is where the scene authored it";
  EXPECT_NEAR(watcher.startZ[1], 0.f, 1.f);
  EXPECT_NEAR(watcher.startZ[2], watcher.zedShift, 1.f);
  EXPECT_NEAR(watcher.startZ[3], 2 * watcher.zedShift, 1.f);

  // Continue reloaded the play scene at level 4, built where level 1 stood.
  EXPECT_EQ(watcher.playRuns, 2) << "continuing after the boss level is a new run of the play scene";
  EXPECT_EQ(watcher.levelOfLastRun, 4);
  EXPECT_EQ(watcher.playedOfLastRun, 0);

  // A new application start on the same profile opens level 4.
  {
    game::GameRunOptions again;
    Watcher second;
    second.shots = dir_ / "shots";
    ASSERT_EQ(Start("fresh", again, second, 40, true), 0);
    EXPECT_EQ(second.firstLevelSeen, 4) << "the level number comes back from the preference store";
    watcher.taken.merge(second.taken);
    watcher.readouts.merge(second.readouts);
    if (watcher.labelScaleInMenu < 0) watcher.labelScaleInMenu = second.labelScaleInMenu;
  }

  // The recording of the whole run, the scene reload included, replays from
  // another fresh profile to the same state digest.
  {
    ASSERT_FALSE(options.digest.lastDigest.empty());
    game::GameRunOptions replay;
    ASSERT_NO_FATAL_FAILURE(UseFile(replay.recordReplay, "--replay", recording));
    Watcher third;
    ASSERT_EQ(Start("replayed", replay, third, -1, false, 99), 0) << "a replay that ends elsewhere exits 1";
    EXPECT_EQ(replay.digest.lastDigest, options.digest.lastDigest);
    EXPECT_EQ(third.levelOfLastRun, 4);
    EXPECT_EQ(third.playRuns, 2);
  }

  // The titles: the level label on ordinary levels, the boss title instead
  // on the boss level; the label pops in as the camera flies to level 2 and
  // stands at its end pose in the menu.
  ASSERT_TRUE(watcher.titlesAtLevel.count(3));
  for (int level = 1; level <= 3; ++level) {
    const bool boss = level == 3;
    EXPECT_EQ(watcher.titlesAtLevel[level].first, !boss) << "level label at level " << level;
    EXPECT_EQ(watcher.titlesAtLevel[level].second, boss) << "boss title at level " << level;
  }
  EXPECT_LT(watcher.labelScaleInFlight, 0.9f) << "the label pops in when the next level is built";
  EXPECT_NEAR(watcher.labelScaleInMenu, 1.f, 0.05f) << "in the menu the label stands still at full size";

  // The pictures a player sees.
  for (const char* moment : {"menu", "road", "strike", "win", "end"})
    ASSERT_TRUE(watcher.taken.count(moment)) << moment << " was not reached or not written";
  const Picture menu(watcher.taken["menu"]), road(watcher.taken["road"]), strike(watcher.taken["strike"]),
      win(watcher.taken["win"]), end(watcher.taken["end"]);
  for (const Picture* p : {&menu, &road, &strike, &win, &end}) {
    ASSERT_TRUE(p->Ok());
    EXPECT_GT(p->Colours(0, 0, 1, 1), 40) << "a picture, not a blank frame";
  }
  // The menu: the green PLAY button low on the screen and the white logo.
  EXPECT_GT(menu.Count(0.2f, 0.7f, 0.8f, 0.95f, [](auto c) { return Near(c, {0x2E, 0x9E, 0x44}, 40); }), 500);
  EXPECT_GT(menu.Count(0.1f, 0.05f, 0.9f, 0.3f, White), 100);
  // The read-outs are up and read against whatever is behind them (the sky,
  // the road and the floor change with the colour scheme): the level label,
  // the money and the percentage; in the menu also the gem count.
  std::map<std::string, std::vector<std::string>> shown = {
      {"menu", {"LevelLabel/Text", "Money/Text", "Percent/Text", "Interface/GemCount"}},
      {"road", {"LevelLabel/Text", "Money/Text", "Percent/Text"}},
      {"win", {"LevelLabel/Text", "Money/Text", "Percent/Text"}}};
  shown["menu"].push_back("PlayButtonFace/Label");
  for (const auto& [moment, names] : shown) {
    SCOPED_TRACE(moment);
    const Picture p(watcher.taken[moment]);
    for (const std::string& name : names) ExpectLegible(p, watcher.readouts[moment], name);
  }
  // The end screen: the boss level's title over the dimmed level and the
  // blue CONTINUE button low on the screen.
  EXPECT_GT(end.Count(0.2f, 0.7f, 0.8f, 0.95f, [](auto c) { return Near(c, {0x1E, 0x7F, 0xCC}, 40); }), 500);
  EXPECT_GT(end.Count(0.05f, 0.3f, 0.95f, 0.45f, White), 100) << "its title";
  ExpectLegible(end, watcher.readouts["end"], "EndScreen/Title");
  ExpectLegible(end, watcher.readouts["end"], "EndScreenButtonFace/Label");
  // At the strike the piñata is in view: around its centre the picture has
  // the colour of its bricks (lit, so compared by hue, not brightness).
  const glm::vec3 v = watcher.pinataAtStrike;
  EXPECT_GT(v.z, 0.f) << "in front of the camera";
  ASSERT_TRUE(v.x > 0.05f && v.x < 0.95f && v.y > 0.05f && v.y < 0.95f) << v.x << ", " << v.y;
  const float fx = v.x, fy = 1 - v.y;  // viewport y runs up, the picture's down
  const glm::vec3 brick = glm::normalize(glm::vec3(watcher.brickColour.r, watcher.brickColour.g, watcher.brickColour.b));
  const int brickLike = strike.Count(fx - 0.05f, fy - 0.03f, fx + 0.05f, fy + 0.03f, [&](std::array<int, 3> c) {
    const glm::vec3 v(c[0], c[1], c[2]);
    return glm::length(v) > 60 && glm::dot(glm::normalize(v), brick) > 0.97f;
  });
  const int all = strike.Count(fx - 0.05f, fy - 0.03f, fx + 0.05f, fy + 0.03f, [](auto) { return true; });
  EXPECT_GT(brickLike, all / 4) << "bricks at the piñata's place on screen";
}

// --- a run into a hazard, by hand ---------------------------------------------------------

glm::vec2 ScreenCentre(platform::SceneObject& o) {
  glm::vec2 c[4];
  o.GetComponent<platform::RectTransform>()->GetScreenCorners(c);
  return (c[0] + c[1] + c[2] + c[3]) * 0.25f;
}

// A player who taps PLAY and then drags the ball at the nearest hazard
// ahead; after that it does nothing until told to tap a point.
class IntoTheHazard : public platform::InputSource {
 public:
  explicit IntoTheHazard(platform::Engine& e) : engine_(e) {}
  glm::vec2 tapAt{-1};  // a tap there on the next frames (down, then up)

  void Poll(std::vector<platform::InputEvent>& out) override {
    if (tapAt.x >= 0) {
      Lift(out);
      if (!tapDown_) {
        out.push_back(platform::InputEvent::FingerDown(1, tapAt));
        tapDown_ = true;
      } else {
        out.push_back(platform::InputEvent::FingerUp(1, tapAt));
        tapDown_ = false;
        tapAt = glm::vec2(-1);
      }
      return;
    }
    GameplayManager* gm = GameplayManager::Existing();
    if (!gm || gm->endedLost || gm->ended) return Lift(out);
    if (Shown(gm->mainMenu)) {  // a tap on PLAY
      if (platform::SceneObject* play = gm->mainMenu->FindChild("PlayButton")) tapAt = ScreenCentre(*play);
      return;
    }
    game::PlayerBall* ball = gm->CurrentPlayerBall();
    platform::Camera* cam = platform::Camera::Main();
    if (!ball || !ball->IsActiveAndEnabled() || !cam || ball->sensitivity == 0) return Lift(out);
    const glm::vec3 pos = ball->GetTransform().Position();
    float target = pos.x, nearest = 1e9f;
    for (game::DeadlyTrap* t : engine_.FindObjectsOfType<game::DeadlyTrap>()) {
      const glm::vec3 h = t->GetTransform().Position();
      if (t->IsActiveAndEnabled() && h.z > pos.z + 0.5f && h.z - pos.z < nearest) {
        nearest = h.z - pos.z;
        target = h.x;
      }
    }
    const float step = std::clamp(0.35f * (target - pos.x), -0.3f, 0.3f);
    const float next = viewportX_ + step / ball->sensitivity;
    if (!down_ || next < 0.05f || next > 0.95f) {
      if (down_) return Lift(out);
      viewportX_ = 0.5f;
      Finger(out, cam, platform::InputEvent::FingerDown(0, Pixels(cam)));
      down_ = true;
      return;
    }
    viewportX_ = next;
    Finger(out, cam, platform::InputEvent::FingerMove(0, Pixels(cam)));
  }

 private:
  glm::vec2 Pixels(platform::Camera* cam) const {
    const glm::vec3 p = cam->ViewportToScreenPoint(glm::vec3(viewportX_, 0.3f, 0));
    return {p.x, p.y};
  }
  void Finger(std::vector<platform::InputEvent>& out, platform::Camera* cam, platform::InputEvent e) {
    last_ = Pixels(cam);
    out.push_back(e);
  }
  void Lift(std::vector<platform::InputEvent>& out) {
    if (!down_) return;
    out.push_back(platform::InputEvent::FingerUp(0, last_));
    down_ = false;
  }
  platform::Engine& engine_;
  bool down_ = false, tapDown_ = false;
  float viewportX_ = 0.5f;
  glm::vec2 last_{0};
};

class EndToEndHazard : public e2e::AppStartTest {
 protected:
  EndToEndHazard() : AppStartTest("rs_e2e_hazard_") {}
};

TEST_F(EndToEndHazard, ARunIntoAHazardLosesAndTryingAgainOnTheLoseScreenShowsTheNextVariant) {
  StopApp();
  game::QuentaApp::init(kShipped);
  {
    // Level 3: the content's own hazards are on as well as the variant's.
    const auto first = e2e::MakeEngine(kShipped, prefs_);
    first->Preferences().SetInt("levelN_intPrefs", 3);
    ASSERT_TRUE(first->Preferences().Save());
  }
  engine_ = e2e::MakeEngine(kShipped, prefs_);
  ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
  IntoTheHazard player(*engine_);
  engine_->SetInputSource(&player);
  Frames(1);
  GameplayManager* gm = GameplayManager::Existing();
  ASSERT_NE(gm, nullptr);
  ASSERT_EQ(gm->levelN.Value(), 3);
  Frames(10);
  EXPECT_TRUE(gm->camInitial || !Shown(gm->mainMenu)) << "the tap on PLAY started the level";
  for (int k = 0; k < 60 * 40 && !gm->endedLost; ++k) Frames(1);
  ASSERT_TRUE(gm->endedLost) << "the ball was steered into a hazard; menu " << Shown(gm->mainMenu) << " ball "
                             << (gm->CurrentPlayerBall() ? gm->CurrentPlayerBall()->GetTransform().Position().z : -1e9f)
                             << " enabled " << (gm->CurrentPlayerBall() && gm->CurrentPlayerBall()->IsActiveAndEnabled())
                             << " ended " << gm->ended;
  EXPECT_FALSE(gm->ended);
  for (int k = 0; k < 60 * 10 && !Shown(gm->looseScreen); ++k) Frames(1);
  ASSERT_TRUE(Shown(gm->looseScreen)) << "the lose screen shows";
  {
    // What the player sees now: the dimmed level under the title, the grey
    // face and the blue button.
    e2e::Screenshot shot;
    ASSERT_NO_FATAL_FAILURE(e2e::TakeScreenshot(*engine_, "lose", shot));
    const Picture& lose = *shot.picture;
    EXPECT_GT(lose.Count(0.4f, 0.5f, 0.6f, 0.64f, [](auto c) { return Near(c, {150, 150, 170}, 40); }), 300)
        << "the grey face in the middle";
    EXPECT_GT(lose.Count(0.2f, 0.7f, 0.8f, 0.95f, [](auto c) { return Near(c, {0x1E, 0x7F, 0xCC}, 40); }), 500)
        << "the TRY AGAIN button";
    ExpectLegible(lose, shot.texts, "LooseScreen/Title");
    ExpectLegible(lose, shot.texts, "LooseScreenButtonFace/Label");
  }
  const std::string lostVariant = gm->contentVariance ? gm->contentVariance->Name() : "";
  const int lostTry = gm->levelTry.Value();
  const uint64_t lostBall = gm->curBall ? gm->curBall->InstanceId() : 0;
  const uint64_t run = gm->InstanceId();

  // The lose screen's TRY AGAIN button, tapped.
  platform::SceneObject* button = gm->looseScreen->FindChild("LooseScreenButton");
  ASSERT_NE(button, nullptr);
  player.tapAt = ScreenCentre(*button);
  for (int k = 0; k < 60 * 3 && gm->levelTry.Value() == lostTry; ++k) Frames(1);
  ASSERT_EQ(gm->levelTry.Value(), lostTry + 1) << "the tap tried again";
  Frames(60);
  ASSERT_EQ(GameplayManager::Existing(), gm);
  EXPECT_EQ(gm->InstanceId(), run) << "a retry in place, not a new run of the scene";
  EXPECT_EQ(gm->levelN.Value(), 3);
  EXPECT_FALSE(gm->endedLost);
  EXPECT_FALSE(Shown(gm->looseScreen)) << "the lose screen is gone";
  ASSERT_TRUE(gm->contentVariance);
  EXPECT_NE(gm->contentVariance->Name(), lostVariant) << "the next try shows the next variant";
  ASSERT_NE(gm->CurrentPlayerBall(), nullptr);
  EXPECT_NE(gm->curBall->InstanceId(), lostBall) << "a fresh ball";
  EXPECT_TRUE(gm->CurrentPlayerBall()->IsActiveAndEnabled()) << "the new ball rolls at once";

  // And the new attempt can be lost as well.
  for (int k = 0; k < 60 * 40 && !gm->endedLost; ++k) Frames(1);
  EXPECT_TRUE(gm->endedLost) << "a hazard ends the second attempt too";
  engine_->SetInputSource(nullptr);
}

}  // namespace
