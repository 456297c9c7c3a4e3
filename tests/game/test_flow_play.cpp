// The game flow on a small fixture play scene (tests/game/data/flow): the
// loading scene, start-up and world building, play and the intro move, the
// ball's run to the finish, retries behind the white fade, the end
// sequence (next level, boss level, rate prompt), continue after a win,
// saved progress across application starts, the analytics file, and a
// scene that lacks what the flow relies on.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "game/camera/camera_third_person.h"
#include "game/flow/game_start.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/level_manager.h"
#include "game/input/three_fingers_enabler.h"
#include "game/play/ball_script.h"
#include "game/play/deadly_trap.h"
#include "game/play/pinjatta_script.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta.h"
#include "havrik/blocks/input_helper.h"
#include "havrik/blocks/simple_trigger.h"
#include "havrik/core/dlog.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/log.h"
#include "platform/base/preference_store.h"
#include "platform/base/random.h"
#include "platform/render/camera.h"
#include "platform/render/rect_transform.h"
#include "platform/render/render_settings.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"

using game::GameplayManager;
using game::PlayerBall;
using game::Quenta;

namespace {

// Tests advance time in whole frames of this length, so waits are rounded to a multiple of 1/60 s.
constexpr float kStep = 1.f / 60.f;

// Each test has a scratch folder that outlives any single engine. NewEngine can therefore play the
// part of a later application start on the same preferences and analytics file, while the static
// state in Quenta and Input is reset along with the engine.
class PlayFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run side by side out of each other's
    // preferences.
    dir_ = (std::filesystem::temp_directory_path() /
            ("rs_flow_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    // A folder left by an earlier process with the same id would bring in a saved level, so it is
    // cleared first.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // These three are static and outlast an engine, so a test that changes them would otherwise
    // affect the next one.
    havrik::DLog::currentLevel = havrik::DLog::Level::Normal;
    game::ThreeFingersEnabler::menuEnabled = false;
    havrik::InputHelper::lastFakeTouch.reset();
  }
  void TearDown() override {
    // The engine goes first, while the static services and the folder that its objects may use are
    // still there.
    engine_.reset();
    Quenta::Reset();
    platform::Input::Current().Reset();
    std::filesystem::remove_all(dir_);
  }

  // A new application start on the same data folder.
  void NewEngine(bool initSdk = true) {
    // Assigning the new engine further down would construct it before the old one is destroyed.
    // Resetting here means that two engines never exist at the same time.
    engine_.reset();
    Quenta::Reset();
    if (initSdk) Quenta::init(game::QuentaConfig{});
    platform::Input::Current().Reset();
    // A width of 1000 px keeps the drag sums simple: 100 px is a tenth of the screen.
    platform::Input::Current().SetScreenSize(1000, 2000);
    platform::EngineConfig c;
    c.contentRoot = std::string(RS_TEST_DATA) + "/game/data/flow";
    c.preferencesPath = dir_ + "/prefs.json";
    engine_ = std::make_unique<platform::Engine>(c);
    ASSERT_TRUE(engine_->ContentOk());
  }
  // The level has to be in the preferences before the scene loads, because start-up reads it. With
  // the default of 0 nothing is written, so a second StartPlay in the same test goes on from
  // whatever the first run saved.
  void StartPlay(int savedLevel = 0) {
    NewEngine();
    if (savedLevel > 0) {
      engine_->Preferences().SetInt("levelN_intPrefs", savedLevel);
      engine_->Preferences().Save();
    }
    ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
    // The first frame runs the scene's start-up, which the tests rely on having finished when this
    // helper returns.
    Frames(1);
    ASSERT_NE(Gm(), nullptr);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->Frame(kStep);
  }
  // Adding 0.5 rounds to the nearest frame. Without it, a quotient such as 26.999 for 0.45 s would
  // be cut to 26 frames instead of 27.
  void Seconds(float s) { Frames(static_cast<int>(s / kStep + 0.5f)); }

  // The manager is looked up on every call because a scene reload replaces it. Ball, LevelN and
  // the tests use the result unchecked, so a play scene must be loaded first.
  GameplayManager* Gm() const { return engine_->FindObjectOfType<GameplayManager>(); }
  PlayerBall* Ball() const { return Gm()->CurrentPlayerBall(); }
  game::CameraThirdPerson* Rig() const { return engine_->FindObjectOfType<game::CameraThirdPerson>(true); }
  havrik::SimpleTrigger* Trigger(const char* id) const { return engine_->Assets().Find<havrik::SimpleTrigger>(id); }
  int LevelN() const { return Gm()->levelN.Value(); }
  // Raising the trigger asset takes the same path as a button press without needing a canvas hit.
  // Its listeners run inside the call, so results can be checked before the next frame.
  void PressPlay() { Trigger("onPlayPressed")->Raise(nullptr); }
  void PressTryAgain() { Trigger("onTryAgain")->Raise(nullptr); }

  // Pulls the event names out by text search. The marker is 9 characters long, so the name starts
  // at at + 9 and runs to the next quote. A file that does not exist yet gives an empty list,
  // which tests use to show that nothing has been sent.
  std::vector<std::string> AnalyticsEvents() const {
    std::vector<std::string> events;
    std::ifstream in(dir_ + "/analytics.jsonl");
    std::string line;
    while (std::getline(in, line)) {
      const auto at = line.find("\"event\":\"");
      if (at != std::string::npos) events.push_back(line.substr(at + 9, line.find('"', at + 9) - at - 9));
    }
    return events;
  }

  std::string dir_;
  std::unique_ptr<platform::Engine> engine_;
};

// --- start-up and world building --------------------------------------------------------

TEST_F(PlayFlowTest, StartUpBuildsTheFirstLevelWhereTheSceneAuthoredIt) {
  StartPlay();
  GameplayManager* gm = Gm();
  EXPECT_EQ(engine_->GetTime().TargetFrameRate(), 60);
  // playedLvlN starts from 0 in a freshly loaded play scene even when a later level is saved; the
  // saved number is levelN.
  EXPECT_EQ(gm->playedLvlN, 0);
  EXPECT_EQ(gm->levelTry.Value(), 0);
  EXPECT_EQ(gm->size.Value(), 1);
  EXPECT_EQ(gm->colorschemeN, 0);
  // ball0 is the template and stays inactive. The ball in play is curBall, checked further down.
  EXPECT_FALSE(gm->ball0->ActiveSelf());

  // game_hardness 3: the third group's contents, in order, replace the groups.
  platform::SceneObject* contents = gm->contentParent.Get();
  ASSERT_EQ(contents->GetTransform().ChildCount(), 2);
  EXPECT_EQ(contents->GetTransform().GetChild(0)->Object().Name(), "G3Content1");
  EXPECT_EQ(contents->GetTransform().GetChild(1)->Object().Name(), "G3Content2");
  EXPECT_FLOAT_EQ(gm->ball0->GetComponent<game::BallScript>()->blowness, 1.5f);

  // Level 1: piñata template 0, content 1; the ball stands on StartPos.
  ASSERT_NE(gm->piggy.Get(), nullptr);
  EXPECT_EQ(gm->piggy->GetTransform().Parent()->Object().Name(), "Pinata1");
  ASSERT_NE(gm->content.Get(), nullptr);
  // The level number modulo the number of contents picks the index: level 1 gives 1 % 2 = 1, the
  // second content, and level 2 gives 0, the first.
  EXPECT_EQ(gm->content->Name(), "G3Content2");
  ASSERT_NE(Ball(), nullptr);
  const glm::vec3 start = gm->content->FindChild("StartPos")->GetTransform().Position();
  EXPECT_NEAR(glm::distance(gm->curBall->GetTransform().Position(), start), 0, 1e-4f);
  EXPECT_TRUE(gm->curBall->ActiveSelf());
  EXPECT_FALSE(Ball()->Enabled()) << "the ball waits for play";
  EXPECT_EQ(Rig()->target.Get(), gm->curBall.Get());

  // The rig keeps the authored offset between the ball template and itself.
  const glm::vec3 offset = gm->ball0->GetTransform().Position() - gm->camPosInitial;
  EXPECT_NEAR(glm::distance(Rig()->GetTransform().Position(), start - offset), 0, 1e-4f);
  EXPECT_TRUE(gm->mainMenu->ActiveSelf());
}

// Only the difficulty group the remote settings choose (the nearest one for
// a setting naming none) is built with its contents: the others come bare,
// as the scene opens, before anything wakes; the chosen one's contents
// then stand in for the groups.
TEST_F(PlayFlowTest, OnlyTheChosenDifficultyGroupIsBuilt) {
  struct Case {
    int hardness;  // the remote setting
    int group;     // the group played
  };
  for (const Case c : {Case{1, 1}, Case{3, 3}, Case{9, 4}}) {
    SCOPED_TRACE("game_hardness " + std::to_string(c.hardness));
    std::ofstream(dir_ + "/remote_settings.json")
        << R"({"game_hardness": )" << c.hardness << R"(, "pinata_blowness": 150})";
    NewEngine();
    std::vector<int> built;  // each group's children as the scene opens
    engine_->Scenes().SubscribeActiveSceneChanged([&](const platform::SceneRef&, const platform::SceneRef& to) {
      for (platform::SceneObject* o : to.scene->Roots())
        if (o->Name() == "Contents")
          for (platform::Transform* g : o->GetTransform().Children()) built.push_back(g->ChildCount());
    });
    ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
    std::vector<int> expected(4, 0);
    expected[static_cast<size_t>(c.group - 1)] = 2;
    EXPECT_EQ(built, expected);
    Frames(1);
    GameplayManager* gm = Gm();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->DifficultyGroup(), c.group);
    platform::SceneObject* contents = gm->contentParent.Get();
    ASSERT_EQ(contents->GetTransform().ChildCount(), 2);
    const std::string prefix = "G" + std::to_string(c.group) + "Content";
    EXPECT_EQ(contents->GetTransform().GetChild(0)->Object().Name(), prefix + "1");
    ASSERT_NE(gm->content.Get(), nullptr);
    EXPECT_EQ(gm->content->Name().rfind(prefix, 0), 0u) << gm->content->Name();
  }
}

TEST_F(PlayFlowTest, HazardsAreOffOnTheFirstTwoLevelsButNotInTheVariantClone) {
  struct Row {
    int level;
    bool contentHazardsOn;
  };
  for (const Row& r : {Row{1, false}, Row{2, false}, Row{3, true}}) {
    StartPlay(r.level);
    GameplayManager* gm = Gm();
    ASSERT_EQ(LevelN(), r.level);
    for (const char* name : {"Trap", "Deco/DeepTrap"}) {
      platform::SceneObject* trap = gm->content->FindChild(name);
      ASSERT_NE(trap, nullptr) << name;
      EXPECT_EQ(trap->ActiveSelf(), r.contentHazardsOn) << "level " << r.level << " " << name;
    }
    ASSERT_NE(gm->curContentVariance.Get(), nullptr);
    EXPECT_EQ(gm->curContentVariance->GetTransform().Parent(), nullptr) << "the clone leaves the content";
    platform::SceneObject* varTrap = gm->curContentVariance->FindChild("VarTrap");
    ASSERT_NE(varTrap, nullptr);
    EXPECT_TRUE(varTrap->ActiveInHierarchy()) << "level " << r.level;
    // Three retries come back to the first variant: its hazard is as live
    // as on the first try (the template inside the content keeps it).
    for (int k = 0; k < 3; ++k) gm->RestartLevel();
    ASSERT_EQ(gm->contentVariance->Name(), "Var1");
    varTrap = gm->curContentVariance->FindChild("VarTrap");
    ASSERT_NE(varTrap, nullptr);
    EXPECT_TRUE(varTrap->ActiveInHierarchy()) << "level " << r.level << " after retries";
    EXPECT_EQ(gm->content->FindChild("Trap")->ActiveSelf(), r.contentHazardsOn) << "level " << r.level;
  }
}

TEST_F(PlayFlowTest, ADamagedSavedLevelBelowOneBuildsLikeLevelOne) {
  NewEngine();
  engine_->Preferences().SetInt("levelN_intPrefs", -3);
  ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
  Frames(1);
  ASSERT_NE(Gm(), nullptr);
  EXPECT_EQ(Gm()->piggy->GetTransform().Parent()->Object().Name(), "Pinata1");
  EXPECT_EQ(Gm()->content->Name(), "G3Content2");
  EXPECT_EQ(LevelN(), 1) << "the level shown and saved is 1, never -3";
}

// The saved level as the store holds it after a tool or an older build
// rewrote it: converted when exact, else reported and kept aside; out of
// range, put back in range where it is read (and a win never wraps around).
TEST_F(PlayFlowTest, ASavedLevelOfTheWrongKindOrOutOfRangeNeverLosesProgressOrPlaysANonsenseLevel) {
  struct Row {
    const char* what;
    std::function<void(platform::PreferenceStore&)> save;
    int level;
    bool reported;
  } rows[] = {
      {"a float holding 3", [](platform::PreferenceStore& p) { p.SetFloat("levelN_intPrefs", 3.f); }, 3, false},
      {"a string", [](platform::PreferenceStore& p) { p.SetString("levelN_intPrefs", "3"); }, 1, true},
      {"the largest int", [](platform::PreferenceStore& p) { p.SetInt("levelN_intPrefs", 2147483647); },
       GameplayManager::kMaxLevel, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    NewEngine();
    r.save(engine_->Preferences());
    ASSERT_TRUE(engine_->Preferences().Save());
    NewEngine();
    platform::LogCapture log;
    ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
    Frames(1);
    ASSERT_NE(Gm(), nullptr);
    EXPECT_EQ(LevelN(), r.level);
    // (The fixture's small piñata logs errors of its own.)
    std::string errors;
    for (const platform::LogEntry& e : log.Entries())
      if (e.kind == platform::LogKind::Error &&
          (e.message.find("levelN_intPrefs") != std::string::npos || e.message.find("saved level") != std::string::npos))
        errors += e.message + "\n";
    EXPECT_EQ(!errors.empty(), r.reported) << errors;
    EXPECT_EQ(GameplayManager::NextLevel(LevelN()), std::min(r.level + 1, GameplayManager::kMaxLevel));
  }
}

TEST_F(PlayFlowTest, StartUpPicksTheColourSchemeForTheLevelOrTheFixedOne) {
  struct Row {
    int level, scheme;  // -1: any of the four
  };
  for (const Row& r : {Row{1, 0}, Row{4, 1}, Row{10, 3}, Row{13, 0}, Row{27, -1}, Row{40, -1}}) {
    StartPlay(r.level);
    if (r.scheme >= 0) {
      EXPECT_EQ(Gm()->colorschemeN, r.scheme) << r.level;
    } else {
      EXPECT_GE(Gm()->colorschemeN, 0) << r.level;
      EXPECT_LT(Gm()->colorschemeN, 4) << r.level;
    }
  }
  // Past twice the schemes the pick is random over all four: starts under
  // different seeds meet every scheme, and only those.
  std::set<int> seen;
  for (uint32_t seed = 1; seed <= 40 && seen.size() < 5; ++seed) {
    platform::Random::Global().Seed(seed);
    StartPlay(30);
    seen.insert(Gm()->colorschemeN);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
  // A fixed scheme wins over the level's.
  NewEngine();
  engine_->Assets().Find<havrik::BooleanVariable>("schemeFixed")->SetValue(true);
  engine_->Assets().Find<havrik::IntegerVariable>("schemeTaken")->SetValue(2);
  ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
  Frames(1);
  EXPECT_EQ(Gm()->colorschemeN, 2);
}

TEST_F(PlayFlowTest, BossLevelShowsTheBossTitle) {
  StartPlay(3);
  EXPECT_TRUE(Gm()->textFloat->ActiveSelf());
  StartPlay(4);
  EXPECT_FALSE(Gm()->textFloat->ActiveSelf());
}

// --- play, the intro move and the run ----------------------------------------------------

TEST_F(PlayFlowTest, PlayStartsTheIntroMoveThenTheBallAndTheLevelStartedEvent) {
  StartPlay();
  GameplayManager* gm = Gm();
  const glm::vec3 menuView = Rig()->GetTransform().Position();
  PressPlay();
  EXPECT_TRUE(gm->camInitial);
  EXPECT_FALSE(gm->mainMenu->ActiveSelf());
  EXPECT_TRUE(gm->gameStarted.Value());
  EXPECT_TRUE(gm->ball0->GetComponent<PlayerBall>()->Enabled());

  // camDelay 0.5 s: the rig holds the menu view, then blends until 1.5 s.
  Seconds(0.45f);
  // 0.45 s is 27 frames, just short of the delay, so the rig must not have moved at all.
  EXPECT_NEAR(glm::distance(Rig()->GetTransform().Position(), menuView), 0, 1e-4f);
  EXPECT_FALSE(Rig()->Enabled());
  EXPECT_TRUE(AnalyticsEvents().empty());
  while (gm->camInitial && gm->camTimer < 3) Frames(1);
  // The loop above gives up at camTimer 3, so a move that never ends fails the next check instead
  // of hanging the test.
  EXPECT_GT(gm->camTimer, gm->camTime);
  EXPECT_LT(gm->camTimer, gm->camTime + 2 * kStep);
  EXPECT_TRUE(Rig()->Enabled());
  EXPECT_TRUE(Ball()->Enabled());
  // The list was still empty during the delay, so the event belongs to the release of the ball and
  // not to the press on play.
  EXPECT_EQ(AnalyticsEvents(), std::vector<std::string>{"level_started"});

  // The ball rolls forward at the progress-driven speed; the fixture's field
  // of view stays clear of the shift tangent's poles, so the rig stays near.
  const float z0 = gm->curBall->GetTransform().Position().z;
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    EXPECT_LT(std::fabs(Rig()->GetTransform().Position().y), 20.f);
  }
  const float z1 = gm->curBall->GetTransform().Position().z;
  // Thirty frames are half a second. At a speed of at least 10 that makes about 5 units, and the
  // limit of 4 leaves room for the start.
  EXPECT_GT(z1 - z0, 4.f);
  EXPECT_GE(Ball()->speedForward, 10.f);
  EXPECT_GT(engine_->Assets().Find<havrik::FloatVariable>("progress")->Value(), 0.f);
}

TEST_F(PlayFlowTest, PlayWhileTheDebugMenuIsOpenDoesNothing) {
  StartPlay();
  // The flag blocks both triggers while it is set. SetUp clears it again for the next test.
  game::ThreeFingersEnabler::menuEnabled = true;
  PressPlay();
  PressTryAgain();
  EXPECT_FALSE(Gm()->camInitial);
  EXPECT_EQ(Gm()->whitenessState, 0);
  EXPECT_TRUE(Gm()->mainMenu->ActiveSelf());
}

TEST_F(PlayFlowTest, TheBallReachesTheFinishAndIsReleased) {
  StartPlay();
  PressPlay();
  GameplayManager* gm = Gm();
  // The limit of 600 frames, 10 s, turns a ball that never arrives into a failure instead of an
  // endless loop.
  for (int i = 0; i < 600 && !Ball()->finished; ++i) Frames(1);
  ASSERT_TRUE(Ball()->finished);
  EXPECT_NEAR(gm->curBall->GetTransform().Position().z, 30, 2.f);
  EXPECT_EQ(Rig()->target.Get(), nullptr) << "the rig stops following";
  // After the finish the ball keeps its speed along its own direction and
  // may leave the road sideways.
  const float v = Ball()->velocity;
  platform::ScriptedInput script;
  // The engine is handed the address of a local object, so the source has to go back to null
  // before the test body ends.
  engine_->SetInputSource(&script);
  script.PushNextFrame({platform::ScriptedInput::TouchDown(1, {0, 500})});
  Frames(1);
  script.PushNextFrame({platform::ScriptedInput::TouchMove(1, {1000, 500})});
  Frames(2);
  // 4.4 lies beyond the 4.37 at which the road bound stops a ball before the finish, so the ball
  // must have left the road.
  EXPECT_GT(gm->curBall->GetTransform().Position().x, 4.4f);
  engine_->SetInputSource(nullptr);
  Seconds(0.2f);
  EXPECT_GE(Ball()->velocity, v);
}

TEST_F(PlayFlowTest, SteeringFollowsTheFirstFingerAfterItsFirstFrame) {
  StartPlay();
  PressPlay();
  GameplayManager* gm = Gm();
  while (gm->camInitial) Frames(1);
  platform::ScriptedInput script;
  engine_->SetInputSource(&script);
  const float x0 = gm->curBall->GetTransform().Position().x;
  script.PushNextFrame({platform::ScriptedInput::TouchDown(1, {500, 500})});
  Frames(1);
  EXPECT_NEAR(gm->curBall->GetTransform().Position().x, x0, 1e-4f) << "a touch that begins moves nothing";
  // Finger 2 joins and moves far; finger 1 moves 100 px (a tenth of the screen).
  script.PushNextFrame({platform::ScriptedInput::TouchDown(2, {100, 500})});
  Frames(1);
  script.PushNextFrame({platform::ScriptedInput::TouchMove(2, {900, 500}),
                        platform::ScriptedInput::TouchMove(1, {600, 500})});
  // The second frame brings no new movement and so must not add to the shift.
  Frames(2);
  // Finger 1 moved 100 of 1000 px, so the shift is 0.1 times the sensitivity. Had finger 2
  // steered, its 800 px would have given 0.8 times.
  EXPECT_NEAR(gm->curBall->GetTransform().Position().x, x0 + 0.1f * Ball()->sensitivity, 0.02f);
  // Far to the right: the road bound holds the ball.
  script.PushNextFrame({platform::ScriptedInput::TouchMove(1, {1000, 500})});
  Frames(1);
  script.PushNextFrame({platform::ScriptedInput::TouchUp(1, {1000, 500}), platform::ScriptedInput::TouchUp(2, {1000, 500})});
  Frames(1);
  const float lifted = gm->curBall->GetTransform().Position().x;
  // Finger 1 has now gone from 500 to 1000 px in all, half the screen, hence 0.5 times the
  // sensitivity from x0.
  EXPECT_NEAR(lifted, x0 + 0.5f * Ball()->sensitivity, 0.02f);
  // Put down elsewhere in the very next frame: no jump.
  script.PushNextFrame({platform::ScriptedInput::TouchDown(1, {0, 500})});
  Frames(1);
  EXPECT_NEAR(gm->curBall->GetTransform().Position().x, lifted, 1e-4f);
  // A full screen width to the right would carry the ball past the edge, so the result is the
  // bound itself and not the drag.
  script.PushNextFrame({platform::ScriptedInput::TouchMove(1, {1000, 500})});
  Frames(2);
  EXPECT_NEAR(gm->curBall->GetTransform().Position().x, 4.37f, 0.02f) << "the road bound";
  engine_->SetInputSource(nullptr);
}

// --- retries ------------------------------------------------------------------------------

TEST_F(PlayFlowTest, RetryBehindTheWhiteFadeRenewsTheBallAndTheVariance) {
  StartPlay();
  GameplayManager* gm = Gm();
  PressPlay();
  Seconds(2);
  // The old ball is replaced by the retry, so this pointer serves for comparing identity and must
  // not be followed afterwards.
  platform::SceneObject* firstBall = gm->curBall.Get();
  EXPECT_EQ(gm->contentVariance->Name(), "Var1");
  PressTryAgain();
  // The state runs 0, 1, 2, 0: the cover whitens in 1, the level restarts behind it as 2 begins,
  // and the cover clears before 0 returns.
  EXPECT_EQ(gm->whitenessState, 1);
  EXPECT_TRUE(gm->whiteCover->Object().ActiveSelf());
  int restartFrame = -1;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    if (restartFrame < 0 && gm->levelTry.Value() == 1) {
      restartFrame = i;
      EXPECT_EQ(gm->whitenessState, 2);
      EXPECT_LT(gm->whiteTimer, 2 * kStep);
    }
  }
  EXPECT_EQ(gm->levelTry.Value(), 1) << "RestartLevel ran exactly once";
  // 0.3 s is 18 frames, and i counts from 0, so the 18th frame is 17. Rounding in the summed steps
  // can push the crossing one frame later.
  EXPECT_TRUE(restartFrame == 17 || restartFrame == 18) << restartFrame << ": the frame whiteTimer passes 0.3 s";
  EXPECT_EQ(gm->whitenessState, 0);
  EXPECT_FALSE(gm->whiteCover->Object().ActiveSelf());
  EXPECT_NE(gm->curBall.Get(), firstBall);
  EXPECT_EQ(gm->contentVariance->Name(), "Var2");
  EXPECT_TRUE(Ball()->Enabled()) << "after the first play the new ball rolls at once";
  EXPECT_EQ(gm->playedLvlN, 0) << "the level stays";
  // The default of -1 tells a level that was never saved from a saved 1.
  EXPECT_EQ(engine_->Preferences().GetInt("levelN_intPrefs", -1), 1) << "a retry saves";

  // Calling RestartLevel directly skips the fade. The variants go round in order, so after Var2
  // come Var3 and then Var1 again.
  for (const char* expected : {"Var3", "Var1"}) {
    gm->RestartLevel();
    EXPECT_EQ(gm->contentVariance->Name(), expected);
  }
}

// --- the end of a level -------------------------------------------------------------------

TEST_F(PlayFlowTest, WonOrdinaryLevelBuildsTheNextOneFurtherOnAndFliesThere) {
  StartPlay();
  GameplayManager* gm = Gm();
  PressPlay();
  Seconds(2);
  const float contentZ = gm->content->GetTransform().Position().z;
  // Comparing with the count before the win leaves out whatever was shown earlier.
  const int shownBefore = Quenta::ShownCount();
  gm->PinjattaDropped();
  EXPECT_TRUE(gm->ended);
  EXPECT_FALSE(Rig()->Enabled());
  // These 45 frames pass 70 % of the end delay but not its end. The 0.3 s that follow cross the
  // end, where the next level is built.
  Seconds(0.75f);
  EXPECT_EQ(Quenta::ShownCount(), shownBefore + 1) << "one interstitial from 70 % of the end delay";
  Seconds(0.3f);
  EXPECT_EQ(LevelN(), 2);
  EXPECT_EQ(gm->playedLvlN, 1);
  EXPECT_FALSE(gm->ended);
  EXPECT_TRUE(gm->flying);
  EXPECT_NEAR(gm->content->GetTransform().Position().z, contentZ + gm->zedShift, 1e-3f);
  EXPECT_FLOAT_EQ(game::LevelManager::Existing()->z0, 100);
  EXPECT_FLOAT_EQ(game::LevelManager::Existing()->z1, 140);
  EXPECT_FALSE(Ball()->Enabled()) << "the new ball waits for the fly-over";
  EXPECT_EQ(engine_->Preferences().GetInt("levelN_intPrefs", -1), 2);
  EXPECT_FALSE(gm->textFloat->ActiveSelf()) << "level 2 is an ordinary level";
  const glm::vec3 target = gm->camTar;
  // The flight is still on although the camera has arrived: it holds at camTar for a while before
  // the menu returns. The 0.63 s below cover that hold.
  Seconds(1.42f);
  EXPECT_TRUE(gm->flying);
  EXPECT_NEAR(glm::distance(Rig()->GetTransform().Position(), target), 0, 1e-3f) << "the move ends at 1.4 s";
  Seconds(0.63f);
  EXPECT_FALSE(gm->flying);
  EXPECT_NEAR(glm::distance(Rig()->GetTransform().Position(), target), 0, 1e-3f);
  EXPECT_TRUE(gm->mainMenu->ActiveSelf());
  // The menu that comes back between levels leaves out the logo and the line.
  EXPECT_FALSE(gm->mm_logo->ActiveSelf());
  EXPECT_FALSE(gm->mm_line->ActiveSelf());
  // Building level 2 sends no second level_started, because play has not been pressed for it yet.
  EXPECT_EQ(AnalyticsEvents(), (std::vector<std::string>{"level_started", "level_completed"}));
}

TEST_F(PlayFlowTest, WinningLevelTwoShowsTheBossTitleForLevelThree) {
  StartPlay(2);
  EXPECT_FALSE(Gm()->textFloat->ActiveSelf());
  Gm()->PinjattaDropped();
  Seconds(1.1f);
  EXPECT_EQ(LevelN(), 3);
  EXPECT_TRUE(Gm()->textFloat->ActiveSelf());
}

TEST_F(PlayFlowTest, WinningLevelFourRequestsTheRatePromptOnce) {
  StartPlay(4);
  // The capture begins after start-up, so it counts messages from the end sequence alone.
  platform::LogCapture log;
  Gm()->PinjattaDropped();
  Seconds(0.95f);
  int prompts = 0, interstitials = 0;
  for (const auto& e : log.Entries()) {
    prompts += e.message.find("Rate this game?") != std::string::npos;
    interstitials += e.message.find("Interstitial") != std::string::npos;
  }
  EXPECT_EQ(prompts, 1);
  // After level 4 the prompt takes the place of the interstitial that a win on level 1 shows.
  EXPECT_EQ(interstitials, 0);
}

TEST_F(PlayFlowTest, AWinAsksForItsAdInEveryFrameFromSeventyPercentOfTheEndDelay) {
  // The SDK shows one card per win, however often it is asked: what is
  // pinned here is the asking, frame after frame, until the next level.
  struct Row {
    int level;
    bool ratePrompt;
  };
  for (const Row& r : {Row{4, true}, Row{5, false}}) {
    StartPlay(r.level);
    GameplayManager* gm = Gm();
    gm->PinjattaDropped();
    const auto asked = [&] { return r.ratePrompt ? Quenta::RatePromptRequests() : Quenta::InterstitialRequests(); };
    const auto other = [&] { return r.ratePrompt ? Quenta::InterstitialRequests() : Quenta::RatePromptRequests(); };
    int framesAsking = 0;
    for (int k = 0; k < 600 && gm->ended; ++k) {
      const int before = asked();
      Frames(1);
      const bool due = !gm->ended || gm->endTimer > 0.7f * gm->endDelayEndScreen;
      EXPECT_EQ(asked() - before, due ? 1 : 0) << "level " << r.level << " at " << gm->endTimer;
      framesAsking += due;
    }
    EXPECT_FALSE(gm->ended) << "the next level was built";
    EXPECT_GT(framesAsking, 2) << "level " << r.level;
    EXPECT_EQ(other(), 0) << "level " << r.level;
  }
}

TEST_F(PlayFlowTest, BossLevelEndsOnTheEndScreenWithoutBuildingALevel) {
  StartPlay(3);
  GameplayManager* gm = Gm();
  gm->PinjattaDropped();
  // An ordinary win has built its next level well before 1.5 s, so the unchanged counters below
  // show that the boss level builds none.
  Seconds(1.5f);
  EXPECT_TRUE(gm->endScreen->ActiveSelf());
  EXPECT_EQ(gm->playedLvlN, 0);
  EXPECT_EQ(LevelN(), 3);
}

TEST_F(PlayFlowTest, FixedPinataKeepsTheLevelNumber) {
  StartPlay(2);
  engine_->Assets().Find<havrik::BooleanVariable>("pinataFixed")->SetValue(true);
  Gm()->PinjattaDropped();
  Seconds(1.1f);
  // The win still counts and the next world is built, but levelN stays, so the two counters part
  // here.
  EXPECT_EQ(Gm()->playedLvlN, 1);
  EXPECT_EQ(LevelN(), 2);
}

TEST_F(PlayFlowTest, ContinueAfterAWinRestartsThePlaySceneAtTheNextLevel) {
  StartPlay(3);
  Gm()->PinjattaDropped();
  Seconds(0.25f);
  PressTryAgain();  // before endDelayControls: ignored
  Frames(1);
  EXPECT_EQ(LevelN(), 3);
  Seconds(0.5f);
  GameplayManager* before = Gm();
  PressTryAgain();
  // The new level is saved within the call, before the scene reloads, because the fresh manager
  // takes its level from the preferences.
  EXPECT_EQ(engine_->Preferences().GetInt("levelN_intPrefs", -1), 4);
  Frames(2);
  ASSERT_NE(Gm(), nullptr);
  EXPECT_NE(Gm(), before) << "the play scene was reloaded";
  EXPECT_EQ(LevelN(), 4);
  EXPECT_EQ(Gm()->playedLvlN, 0);
  EXPECT_FALSE(Gm()->ended);
}

TEST_F(PlayFlowTest, ASecondApplicationStartLoadsTheSavedLevel) {
  StartPlay();
  Gm()->PinjattaDropped();
  Seconds(1.1f);
  ASSERT_EQ(LevelN(), 2);
  // No level is passed, so the 2 read here can only come from what the first run saved.
  StartPlay();
  EXPECT_EQ(LevelN(), 2);
  EXPECT_EQ(Gm()->content->Name(), "G3Content1") << "level 2 uses content 2 mod 2";
}

TEST_F(PlayFlowTest, FirstContactRampsTheTimeScaleToTwoFromOneOrFromHalfAfterAPerfectHit) {
  struct Row {
    bool perfect;
    float start;
  };
  for (const Row& r : {Row{false, 1.f}, Row{true, 0.5f}}) {
    StartPlay();
    GameplayManager* gm = Gm();
    gm->slowDown = r.perfect;
    gm->FakeCollision();
    Frames(1);
    // The tolerance covers the small part of the ramp that the first frame already runs.
    EXPECT_NEAR(engine_->GetTime().TimeScale(), r.start, 0.05f) << r.perfect;
    // Scaled time runs faster as the ramp goes on: step until 1 s of game time.
    while (engine_->GetTime().TimeSinceLevelLoad() - gm->piggy->collisionTime < 1.05) Frames(1);
    EXPECT_NEAR(engine_->GetTime().TimeScale(), 2.f, 0.1f) << r.perfect;
    // Seconds counts unscaled frames, so at a scale of 2 these 30 frames are about a second of
    // game time past the ramp.
    Seconds(0.5f);
    EXPECT_NEAR(engine_->GetTime().TimeScale(), 2.f, 0.1f) << "holds after the ramp";
    // Building a world puts the time scale back to 1, so a ramp does not carry over into the next
    // level.
    gm->InitiateWorld(false);
    EXPECT_FLOAT_EQ(engine_->GetTime().TimeScale(), 1.f);
  }
}

TEST_F(PlayFlowTest, LossSlowsTimeCoastsTheCameraThenShowsTheLoseScreen) {
  StartPlay();
  GameplayManager* gm = Gm();
  PressPlay();
  while (gm->camInitial) Frames(1);
  Seconds(0.3f);
  gm->SetToLoose(nullptr);
  EXPECT_TRUE(gm->endedLost);
  EXPECT_FLOAT_EQ(engine_->GetTime().TimeScale(), 0.3f);
  EXPECT_FALSE(Ball()->Enabled());
  gm->SetToLoose(nullptr);  // a second contact changes nothing
  // The follow rig is off for the loss: its late tick would pin the camera
  // to the frozen ball, and the coast is what moves it.
  EXPECT_FALSE(Rig()->Enabled());
  const float z0 = Rig()->GetTransform().Position().z;
  Frames(3);
  EXPECT_GT(Rig()->GetTransform().Position().z, z0) << "the camera coasts on";
  while (gm->endLooseTimer <= gm->endLooseDelay) Frames(1);
  EXPECT_TRUE(gm->looseScreen->ActiveSelf());
  EXPECT_FLOAT_EQ(engine_->GetTime().TimeScale(), 1.f);
  const float rest = Rig()->GetTransform().Position().z;
  Frames(5);
  EXPECT_NEAR(Rig()->GetTransform().Position().z, rest, 1e-3f) << "and comes to rest";
  EXPECT_EQ(AnalyticsEvents(), (std::vector<std::string>{"level_started", "level_failed"}));

  // Trying again from the lose screen is a new attempt at the same level:
  // the screen goes, a fresh ball rolls at once with the next variant, and
  // a hazard can end this attempt too; the rig follows the new ball.
  const std::string lostVariant = gm->contentVariance->Name();
  PressTryAgain();
  Seconds(1);
  EXPECT_FALSE(gm->endedLost);
  EXPECT_FALSE(gm->looseScreen->ActiveSelf());
  EXPECT_EQ(gm->levelTry.Value(), 1);
  EXPECT_NE(gm->contentVariance->Name(), lostVariant);
  ASSERT_NE(Ball(), nullptr);
  EXPECT_TRUE(Ball()->Enabled());
  EXPECT_FLOAT_EQ(engine_->GetTime().TimeScale(), 1.f);
  EXPECT_EQ(gm->playedLvlN, 0) << "the level stays";
  EXPECT_TRUE(Rig()->Enabled()) << "the camera follows the new ball";
  gm->SetToLoose(nullptr);
  EXPECT_TRUE(gm->endedLost);
  EXPECT_FALSE(Ball()->Enabled());
  while (gm->endLooseTimer <= gm->endLooseDelay) Frames(1);
  EXPECT_TRUE(gm->looseScreen->ActiveSelf()) << "the second loss ends on the lose screen again";
  // One start per attempt, one failure per lost attempt.
  EXPECT_EQ(AnalyticsEvents(),
            (std::vector<std::string>{"level_started", "level_failed", "level_started", "level_failed"}));
}

TEST_F(PlayFlowTest, ARetryCountsTheAttemptItEndsAndTheOneItStarts) {
  // A retry of a piñata that cannot be won any more (TRY AGAIN without a
  // loss) fails that attempt and starts the next; a retry before play
  // pressed counts nothing, the intro move's start comes later.
  struct Row {
    bool played;
    std::vector<std::string> events;
  };
  for (const Row& r : {Row{true, {"level_started", "level_failed", "level_started"}}, Row{false, {}}}) {
    StartPlay();
    std::filesystem::remove(dir_ + "/analytics.jsonl");
    GameplayManager* gm = Gm();
    if (r.played) {
      PressPlay();
      while (gm->camInitial) Frames(1);
    }
    PressTryAgain();
    Seconds(1);
    ASSERT_EQ(gm->levelTry.Value(), 1);
    EXPECT_EQ(AnalyticsEvents(), r.events) << "played " << r.played;
  }
}

TEST_F(PlayFlowTest, GemIconShowsBeforePlayAndFadesAfterAGem) {
  StartPlay();
  GameplayManager* gm = Gm();
  platform::UIImage* icon = gm->gemIco.Get();
  ASSERT_NE(icon, nullptr);
  EXPECT_FLOAT_EQ(icon->color.a, 1.f) << "fully shown before play";
  PressPlay();
  Frames(1);
  EXPECT_FLOAT_EQ(icon->color.a, 0.f) << "hidden during play with no gem yet";
  // Setting the time by hand stands in for picking up a gem at this moment.
  gm->lastGemTime = static_cast<float>(engine_->GetTime().TimeSinceLevelLoad());
  struct Row {
    float after, alpha;
  };
  float waited = 0;
  // The times count from the gem, so each wait is only the difference: 2.4 s, then 0.6 s twice.
  // Half alpha at 3.0 s is the middle of the fade.
  for (const Row& r : {Row{2.4f, 1.f}, Row{3.0f, 0.5f}, Row{3.6f, 0.f}}) {
    Seconds(r.after - waited);
    waited = r.after;
    EXPECT_NEAR(icon->color.a, r.alpha, 0.03f) << r.after;
  }
}

TEST_F(PlayFlowTest, AdvertisementPlaceholdersSitWhereTheirAdsGoInAWindowedRun) {
  NewEngine();
  engine_.reset();
  platform::EngineConfig c;
  c.contentRoot = std::string(RS_TEST_DATA) + "/game/data/flow";
  c.preferencesPath = dir_ + "/prefs.json";
  c.headless = false;
  engine_ = std::make_unique<platform::Engine>(c);
  // The banner sits along the bottom edge, a thin strip, and stays.
  Quenta::showBanner();
  platform::SceneObject* banner = engine_->Find("QuentaBanner");
  ASSERT_NE(banner, nullptr);
  Frames(1);
  glm::vec2 q[4];
  banner->FindChild("Safe/Card")->GetComponent<platform::RectTransform>()->GetScreenCorners(q);
  EXPECT_NEAR(q[0].y, 0.f, 0.5f) << "on the bottom edge";
  EXPECT_NEAR(q[0].x, 0.f, 0.5f);
  EXPECT_NEAR(q[2].x, 1000.f, 0.5f) << "across the screen";
  EXPECT_LT(q[1].y, 2000.f * 0.06f) << "a thin strip";
  Seconds(3);
  EXPECT_NE(engine_->Find("QuentaBanner"), nullptr) << "a banner stays";

  // An interstitial, only when the flow asks for one (after a completed
  // level): a full-screen card that closes itself, in real time also in
  // slow motion. It speaks to the player; its placement id, a developer's
  // name, goes to the log only.
  platform::LogCapture log(false);
  Quenta::showInterstitial("ad_test", [] {});
  platform::SceneObject* card = engine_->Find("QuentaCard");
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(log.Contains("ad_test"));
  const std::string shown = card->FindChild("Safe/Card/Text")->GetComponent<platform::UIText>()->text;
  EXPECT_EQ(shown.find("ad_"), std::string::npos) << shown;
  EXPECT_EQ(shown.rfind("Advertisement", 0), 0u) << shown;
  Frames(1);
  card->FindChild("Safe/Card")->GetComponent<platform::RectTransform>()->GetScreenCorners(q);
  EXPECT_NEAR(q[0].x, 0.f, 0.5f);
  EXPECT_NEAR(q[0].y, 0.f, 0.5f);
  EXPECT_NEAR(q[2].x, 1000.f, 0.5f);
  EXPECT_NEAR(q[2].y, 2000.f, 0.5f) << "the whole screen";
  engine_->GetTime().SetTimeScale(0.3f);
  Seconds(1.5f);
  EXPECT_EQ(engine_->Find("QuentaCard"), nullptr) << "closed by itself";
  engine_->GetTime().SetTimeScale(1);
  Quenta::showInterstitial("ad_test", [] {});
  EXPECT_EQ(engine_->Find("QuentaCard"), nullptr) << "asked again before another completed level: none";
  Quenta::trackLevelCompleted(1, 100);
  Quenta::showInterstitial("ad_test", [] {});
  EXPECT_NE(engine_->Find("QuentaCard"), nullptr);
}

TEST_F(PlayFlowTest, PerfectFogBlendsToItsEndValuesAndHitsPushItOn) {
  StartPlay();
  GameplayManager* gm = Gm();
  gm->fogDensityPerfect.constantValue = 0.2f;
  gm->colorPerfectFog.constantValue = platform::Color(1, 0, 0, 1);
  platform::RenderSettings& render = platform::RenderSettings::Of(*engine_);
  render.fogDensity = 0.05f;
  gm->DoHit(nullptr, nullptr, 1, {}, {});
  EXPECT_FLOAT_EQ(gm->fogTimer, 0.5f) << "a hit moves the clock even before the change";
  gm->OnGoPerfect();
  EXPECT_FLOAT_EQ(gm->fogTimer, 0.f);
  Seconds(0.25f);
  gm->DoHit(nullptr, nullptr, 1, {}, {});
  // The hit raises the clock to smackF rather than adding it: 0.25 becomes 0.5, not 0.75.
  EXPECT_FLOAT_EQ(gm->fogTimer, 0.5f) << "pushed on to smackF";
  Frames(1);
  // Half of the way from 0.05 to 0.2 is 0.125. The one frame run since the hit adds a little,
  // which the tolerance allows for.
  EXPECT_NEAR(render.fogDensity, 0.05f + 0.15f * 0.5f, 0.01f);
  Seconds(1);
  // The check is exact because the blend has to stop at its end value and not run past it.
  EXPECT_FLOAT_EQ(render.fogDensity, 0.2f);
  EXPECT_FLOAT_EQ(render.fogColor.r, 1.f);
  EXPECT_FLOAT_EQ(render.fogColor.g, 0.f);
  Seconds(1);
  EXPECT_FLOAT_EQ(render.fogDensity, 0.2f) << "the fog stays at its perfect values";
}

// --- loading scene ------------------------------------------------------------------------

TEST_F(PlayFlowTest, LoadingSceneWaitsForTheSdkThenSwitchesToPlay) {
  NewEngine(false);
  ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Loading"));
  Frames(10);
  game::GameStart* start = engine_->FindObjectOfType<game::GameStart>();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->Load(), nullptr) << "nothing loads before the SDK is ready";
  Quenta::init(game::QuentaConfig{});
  // One poll short of ready, Load must still be null, which pins the switch to the last poll.
  Frames(Quenta::kPollsToReady - 1);
  EXPECT_EQ(start->Load(), nullptr);
  float lastFill = -1;
  for (int i = 0; i < 120 && engine_->FindObjectOfType<GameplayManager>() == nullptr; ++i) {
    // The loading object goes away with its scene, so it is looked up afresh and its bar is read
    // before the frame that may replace it.
    if (auto* s = engine_->FindObjectOfType<game::GameStart>())
      if (s->progressBar) lastFill = s->progressBar->fillAmount;
    Frames(1);
  }
  ASSERT_NE(Gm(), nullptr);
  EXPECT_EQ(engine_->Scenes().ActiveScene()->Name(), "Play");
  EXPECT_GT(lastFill, 0.f);
}

// --- a scene without what the flow relies on ------------------------------------------------

TEST_F(PlayFlowTest, SceneMissingTheRigMarkersAndVariantsDoesNotCrash) {
  NewEngine();
  // The capture starts before the load because some of the expected messages may come from
  // start-up.
  platform::LogCapture log;
  ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Bare"));
  Frames(1);
  GameplayManager* gm = Gm();
  ASSERT_NE(gm, nullptr);
  // The calls walk through the intro, a win and a retry, so each stage has to cope with what the
  // scene lacks.
  PressPlay();
  Seconds(2);
  gm->PinjattaDropped();
  Seconds(1.2f);
  PressTryAgain();
  Seconds(1);
  std::string all;
  // Joining the messages lets a failed check print the complete log.
  for (const auto& e : log.Entries()) all += e.message + "\n";
  EXPECT_NE(all.find("no camera rig"), std::string::npos) << all;
  EXPECT_NE(all.find("has no StartPos"), std::string::npos) << all;
  EXPECT_NE(all.find("has no variant"), std::string::npos) << all;
  EXPECT_NE(all.find("smilesWin needs six faces"), std::string::npos) << all;
}

// --- the shipped play scene ------------------------------------------------------------------

TEST_F(PlayFlowTest, ShippedPlaySceneStartsOnSpaceAndTheBallReachesTheFinish) {
  Quenta::Reset();
  Quenta::init(game::QuentaConfig{});
  platform::Input::Current().SetScreenSize(1080, 1920);
  platform::EngineConfig c;
  c.contentRoot = std::string(RS_SOURCE_DIR) + "/content";
  c.preferencesPath = dir_ + "/prefs.json";
  engine_ = std::make_unique<platform::Engine>(c);
  ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
  Frames(2);
  ASSERT_NE(Gm(), nullptr);
  EXPECT_FALSE(Gm()->camInitial);
  // The first level asks for one dodge, which this test does not steer: it
  // is about the flow around the road.
  for (game::DeadlyTrap* trap : engine_->FindObjectsOfType<game::DeadlyTrap>()) trap->Object().SetActive(false);
  platform::ScriptedInput script;
  engine_->SetInputSource(&script);
  script.PushNextFrame({platform::InputEvent::KeyDown(platform::Key::Space)});
  script.PushNextFrame({platform::InputEvent::KeyUp(platform::Key::Space)});
  Frames(2);
  EXPECT_TRUE(Gm()->camInitial);
  for (int i = 0; i < 1800 && !Ball()->finished; ++i) Frames(1);  // a road of about 20 s
  EXPECT_TRUE(Ball()->finished);
  EXPECT_EQ(AnalyticsEvents(), std::vector<std::string>{"level_started"});
  // Past the finish line Return shows no control, so it does nothing: the
  // strike goes on.
  script.PushNextFrame({platform::InputEvent::KeyDown(platform::Key::Return)});
  script.PushNextFrame({platform::InputEvent::KeyUp(platform::Key::Return)});
  Frames(3);
  EXPECT_EQ(Gm()->levelTry.Value(), 0);
  EXPECT_EQ(Gm()->whitenessState, 0);
  // On the lose screen Return is TRY AGAIN: a retry behind the white fade,
  // and the new ball rolls at once.
  for (int retry = 1; retry <= 3; ++retry) {
    Gm()->SetToLoose(nullptr);
    for (int i = 0; i < 600 && !Gm()->looseScreen->ActiveInHierarchy(); ++i) Frames(1);
    ASSERT_TRUE(Gm()->looseScreen->ActiveInHierarchy());
    script.PushNextFrame({platform::InputEvent::KeyDown(platform::Key::Return)});
    script.PushNextFrame({platform::InputEvent::KeyUp(platform::Key::Return)});
    Seconds(1);
    EXPECT_EQ(Gm()->levelTry.Value(), retry);
    EXPECT_EQ(Gm()->whitenessState, 0);
    ASSERT_NE(Ball(), nullptr);
    EXPECT_TRUE(Ball()->Enabled());
    EXPECT_FALSE(Ball()->finished);
  }
  engine_->SetInputSource(nullptr);
}

}  // namespace
