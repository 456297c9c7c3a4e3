// The autoplay bot, the state digest and record / replay on a small play
// scene (tests/game/data/bot): every level content has a hazard in the
// ball's straight path in each variant, and two more on the content itself
// (on from level 3). The piñata that ends a level in the full game is not
// part of this fixture: its finish line carries BotFixtureGoal, which calls
// the manager's PinjattaDropped as the piñata does when it drops, and every
// hazard carries BotFixtureKill, which calls SetToLoose on contact.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "app_start.h"
#include "bot_run_fixture.h"
#include "game/bot/autoplay_bot.h"
#include "game/bot/run_options.h"
#include "game/flow/gameplay_manager.h"
#include "game/play/deadly_trap.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta.h"
#include "game/publisher/quenta_app.h"
#include "platform/object/component.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/app/runner.h"
#include "platform/object/scene_object.h"

namespace {

game::PlayerBall* BallOf(platform::Collider& c) {
  if (auto* b = c.Object().GetComponent<game::PlayerBall>()) return b;
  return c.Object().GetComponentInParent<game::PlayerBall>();
}

class BotFixtureGoal : public platform::Component {
  RS_OBJECT(BotFixtureGoal, platform::Component)
 public:
  void OnTriggerEnter(platform::Collider& other) override {
    game::GameplayManager* gm = game::GameplayManager::Existing();
    if (gm && !gm->ended && !gm->endedLost && BallOf(other)) gm->PinjattaDropped();
  }
};
RS_REGISTER(BotFixtureGoal);

class BotFixtureKill : public platform::Component {
  RS_OBJECT(BotFixtureKill, platform::Component)
 public:
  void OnTriggerEnter(platform::Collider& other) override {
    game::GameplayManager* gm = game::GameplayManager::Existing();
    if (gm && !gm->ended && BallOf(other)) gm->SetToLoose(&Object());
  }
};
RS_REGISTER(BotFixtureKill);

const std::string kFixture = std::string(RS_TEST_DATA) + "/game/data/bot";

using Outcome = game::AutoplayBot::Outcome;

// One executable's worth of run options, added to the runner for one test.
class BotRunTest : public e2e::BotRunFixture {
 protected:
  BotRunTest() : BotRunFixture("rs_bot_") {}
  void SetUp() override {
    BotRunFixture::SetUp();
    AddGameOptions(options_);
  }

  // A fresh application start on a profile folder of its own.
  int Run(const std::string& profile, uint32_t seed = 4, const std::string& content = kFixture, long frames = -1) {
    FreshProfile(profile);
    // The fixture draws no buttons: the bot presses their keys there.
    options_.autoplay.pointer = content == kFixture ? game::AutoplayBot::Pointer::Keys : game::AutoplayBot::Pointer::Touch;
    game::QuentaApp::init(content);
    return platform::RunApplication(Headless(content, seed, frames));
  }

  game::GameRunOptions options_;
};

TEST_F(BotRunTest, BotWinsTheFirstLevelsSteeringAroundHazardsAndContinuesAfterTheBossLevel) {
  options_.autoplay.enabled = true;
  options_.autoplay.levels = 4;
  ASSERT_EQ(Run("fresh"), 0);
  const auto& r = options_.autoplay.results;
  ASSERT_EQ(r.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i].level, i + 1) << "one attempt per level, in order";
    EXPECT_EQ(r[i].outcome, Outcome::Won) << "level " << i + 1;
    EXPECT_FLOAT_EQ(r[i].moneyPercentage, 100.f);
    EXPECT_GT(r[i].seconds, 1.0);
    EXPECT_LT(r[i].seconds, 30.0);
  }
}

TEST_F(BotRunTest, StopsWithAnErrorStatusWhenTheLevelsAskedAreNotReached) {
  options_.autoplay.enabled = true;
  options_.autoplay.levels = 3;
  EXPECT_EQ(Run("p", 4, kFixture, 10), 3);  // 10 frames: too short for one level
  EXPECT_TRUE(options_.autoplay.results.empty());
}

TEST_F(BotRunTest, ARecordedBotRunReplaysToTheSameDigest) {
  const std::string file = (dir_ / "run.rec").string();
  options_.autoplay.enabled = true;
  options_.autoplay.levels = 2;
  ASSERT_NO_FATAL_FAILURE(UseFile(options_.recordReplay, "--record", file));
  ASSERT_EQ(Run("first", 9), 0);
  const std::string recorded = options_.digest.lastDigest;
  const auto results = options_.autoplay.results;
  ASSERT_EQ(results.size(), 2u);
  ASSERT_TRUE(std::filesystem::exists(file));

  options_.autoplay.enabled = false;
  options_.autoplay.levels = -1;
  ASSERT_NO_FATAL_FAILURE(UseFile(options_.recordReplay, "--replay", file));
  ASSERT_EQ(Run("second", 1), 0) << "the recording's seed replaces the run's";
  EXPECT_EQ(options_.digest.lastDigest, recorded);

  // The recording keeps its run's digest; a replay that ends elsewhere fails.
  std::string text;
  {
    std::ifstream in(file);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const auto at = text.find("digest " + recorded + "\n");
  ASSERT_NE(at, std::string::npos);
  text.replace(at + 7, recorded.size(), std::string(recorded.size(), '0'));
  std::ofstream(file, std::ios::trunc) << text;
  ASSERT_NO_FATAL_FAILURE(UseFile(options_.recordReplay, "--replay", file));
  EXPECT_EQ(Run("fourth", 1), 1);

  // Another seed without the recording's input ends elsewhere: the digest
  // tells states apart.
  options_.recordReplay.Reset();
  ASSERT_EQ(Run("third", 9), 0);
  EXPECT_NE(options_.digest.lastDigest, recorded);
}

// The shipped game end to end: from a fresh profile the bot rolls each
// level, strikes the real piñata, its coins are sucked in and it drops; each
// road takes the designed 15 to 30 s of rolling.
TEST_F(BotRunTest, BotWinsTheFirstThreeShippedLevelsByStrikingThePinata) {
  const int kShippedLevels = 3;
  options_.autoplay.enabled = true;
  options_.autoplay.levels = kShippedLevels;
  ASSERT_EQ(Run("shipped", 7, std::string(RS_SOURCE_DIR) + "/content"), 0);
  const auto& r = options_.autoplay.results;
  ASSERT_EQ(r.size(), size_t(kShippedLevels));
  for (int i = 0; i < kShippedLevels; ++i) {
    EXPECT_EQ(r[i].level, i + 1) << "one attempt per level, in order";
    EXPECT_EQ(r[i].outcome, Outcome::Won) << "level " << i + 1;
    EXPECT_LT(r[i].seconds, 90.0);
    EXPECT_GE(r[i].rolling, 15.0) << "level " << i + 1;
    EXPECT_LE(r[i].rolling, 30.0) << "level " << i + 1;
  }
  // A plain strike wins the first level with coins sucked in (later ones
  // may be won by a perfect ball, whose strike drops enough coins at once
  // for the piñata to drop before any is sucked in).
  EXPECT_GT(r[0].coins, 0) << "coins were sucked in";
}

TEST_F(BotRunTest, TheShippedPlaySceneReplaysToTheSameDigestAndARecordingOfOtherContentIsRefused) {
  const std::string shipped = std::string(RS_SOURCE_DIR) + "/content";
  const std::string file = (dir_ / "shipped.rec").string();
  options_.autoplay.enabled = true;
  ASSERT_NO_FATAL_FAILURE(UseFile(options_.recordReplay, "--record", file));
  ASSERT_EQ(Run("a", 21, shipped, 1500), 0);  // 25 s: play, roll, steer, past the finish into the piñata
  const std::string recorded = options_.digest.lastDigest;
  options_.autoplay.enabled = false;
  ASSERT_NO_FATAL_FAILURE(UseFile(options_.recordReplay, "--replay", file));
  ASSERT_EQ(Run("b", 0, shipped), 0);
  EXPECT_EQ(options_.digest.lastDigest, recorded);

  // The same recording against the fixture's content is refused before the run.
  const auto before = std::filesystem::last_write_time(file);
  options_.digest.lastDigest.clear();
  EXPECT_EQ(Run("c", 0, kFixture), 1);
  EXPECT_TRUE(options_.digest.lastDigest.empty()) << "nothing ran";
  EXPECT_EQ(std::filesystem::last_write_time(file), before);
}

TEST_F(BotRunTest, AutoplayAndReplayTogetherAreRefused) {
  options_.autoplay.enabled = true;
  const std::string file = (dir_ / "x.rec").string();
  std::ofstream(file) << "rollsmash input recording\nversion 1\nseed 1\ncontent x\nscreen 1 1\nend 0\n";
  ASSERT_NO_FATAL_FAILURE(UseFile(options_.recordReplay, "--replay", file));
  EXPECT_EQ(Run("p"), 1);
}

// --- a level played by hand: the hazard really is in the straight path -------------

class BotLevelTest : public e2e::AppStartTest {
 protected:
  BotLevelTest() : AppStartTest("rs_bot_level_") {}
  void SetUp() override {
    AppStartTest::SetUp();
    Start();
    ASSERT_TRUE(engine_->ContentOk());
    ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
  }
  // An application start on the same preference file, with the SDK's
  // defaults; the play scene is the caller's to load.
  void Start() {
    StopApp();
    game::Quenta::init(game::QuentaConfig{});
    engine_ = e2e::MakeEngine(kFixture, prefs_, 1000, 2000);
  }
  game::GameplayManager* Gm() { return game::GameplayManager::Existing(); }
};

TEST_F(BotLevelTest, PlayingStraightRunsIntoTheHazardAndTryingAgainShowsTheNextVariant) {
  platform::ScriptedInput script;
  script.Push(2, platform::InputEvent::KeyDown(platform::Key::Space));
  script.Push(3, platform::InputEvent::KeyUp(platform::Key::Space));
  engine_->SetInputSource(&script);
  for (int k = 0; k < 60 * 20 && !Gm()->endedLost; ++k) Frames(1);
  ASSERT_TRUE(Gm()->endedLost) << "a ball kept straight meets the variant's hazard";
  EXPECT_FALSE(Gm()->ended);
  Frames(60 * 6);  // the loss runs slowed down
  ASSERT_TRUE(Gm()->looseScreen && Gm()->looseScreen->ActiveInHierarchy()) << "the lose screen shows";
  const int tryBefore = Gm()->levelTry.Value();
  const std::string variantBefore = Gm()->curContentVariance ? Gm()->curContentVariance->Name() : "";

  // The bot takes over on the lose screen and tries again: the level is
  // rebuilt with the next variant.
  game::AutoplayBot bot(*engine_, game::AutoplayBot::Pointer::Keys);
  engine_->SetInputSource(&bot);
  for (int k = 0; k < 60 * 4 && Gm()->levelTry.Value() == tryBefore; ++k) Frames(1);
  EXPECT_EQ(Gm()->levelTry.Value(), tryBefore + 1);
  ASSERT_TRUE(Gm()->curContentVariance);
  EXPECT_NE(Gm()->curContentVariance->Name(), variantBefore) << "the next try shows the next variant";
  engine_->SetInputSource(nullptr);
}

TEST_F(BotLevelTest, FromAFreshProfileTheBotReachesLevel2ByTheFlyOverAndContinuesAfterTheBossLevel) {
  game::AutoplayBot bot(*engine_, game::AutoplayBot::Pointer::Keys);
  engine_->SetInputSource(&bot);
  std::map<int, float> startZ;  // level -> the ball's z when it first rolls
  bool endScreenAtLevel3 = false;
  for (int k = 0; k < 60 * 60 && Gm() && Gm()->levelN.Value() < 4; ++k) {
    Frames(1);
    bot.Observe();
    game::GameplayManager* gm = Gm();
    if (!gm) continue;
    if (game::PlayerBall* b = gm->CurrentPlayerBall(); b && b->IsActiveAndEnabled() && !startZ.count(gm->levelN.Value()))
      startZ[gm->levelN.Value()] = b->GetTransform().Position().z;
    endScreenAtLevel3 |= gm->levelN.Value() == 3 && gm->endScreen && gm->endScreen->ActiveInHierarchy();
  }
  ASSERT_GE(bot.Results().size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bot.Results()[i].outcome, Outcome::Won) << "level " << i + 1;
  ASSERT_TRUE(startZ.count(1) && startZ.count(2));
  EXPECT_NEAR(startZ[2] - startZ[1], Gm()->zedShift, 2.f) << "level 2 lies one zedShift further on";
  EXPECT_TRUE(endScreenAtLevel3) << "the boss level ends on the end screen";
  ASSERT_EQ(Gm()->levelN.Value(), 4) << "continuing reloads the play scene at level 4";
  Frames(2);
  engine_->SetInputSource(nullptr);

  // A new application start reads level 4 from the preference store.
  Start();
  ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
  Frames(1);
  ASSERT_NE(Gm(), nullptr);
  EXPECT_EQ(Gm()->levelN.Value(), 4);
}

// The bot reads the level once and keeps it: a hazard made later in the
// level (as a shot is) must still be seen and avoided, and hazards destroyed
// under it must be let go of, not read.
TEST_F(BotLevelTest, AHazardMadeDuringTheLevelIsAvoidedAndDestroyedOnesAreForgotten) {
  game::AutoplayBot bot(*engine_, game::AutoplayBot::Pointer::Keys);
  engine_->SetInputSource(&bot);
  auto ball = [&] { return Gm() ? Gm()->CurrentPlayerBall() : nullptr; };
  for (int k = 0; k < 60 * 10 && !(ball() && ball()->IsActiveAndEnabled() && ball()->GetTransform().Position().z > 22);
       ++k)
    Frames(1);
  ASSERT_TRUE(ball() && ball()->GetTransform().Position().z > 22) << "the ball rolls past the level's own hazards";
  ASSERT_FALSE(Gm()->endedLost);
  const int scans = bot.LevelScans();

  // A copy of the variant's hazard right in the lane the ball holds.
  game::DeadlyTrap* model = nullptr;
  for (game::DeadlyTrap* t : engine_->FindObjectsOfType<game::DeadlyTrap>())
    if (t->IsActiveAndEnabled()) model = t;
  ASSERT_NE(model, nullptr);
  const glm::vec3 at = ball()->GetTransform().Position();
  const glm::vec3 placed(at.x, 0.5f, at.z + 12);
  engine_->Instantiate(model->Object(), placed, glm::quat(1, 0, 0, 0));
  for (int k = 0; k < 60 * 3 && ball() && ball()->GetTransform().Position().z < placed.z + 2; ++k) Frames(1);
  EXPECT_FALSE(Gm()->endedLost) << "the hazard made in the ball's lane is steered around";
  EXPECT_GT(bot.LevelScans(), scans) << "a made object is looked for";
  EXPECT_GT(std::abs(ball()->GetTransform().Position().x - placed.x), 0.9f);

  // Every hazard goes while the bot still holds them.
  for (game::DeadlyTrap* t : engine_->FindObjectsOfType<game::DeadlyTrap>(true)) engine_->Destroy(&t->Object());
  for (int k = 0; k < 60 * 20 && !Gm()->ended && !Gm()->endedLost; ++k) {
    Frames(1);
    bot.Observe();
  }
  EXPECT_TRUE(Gm()->ended) << "with its hazards gone the level is still played to its win";
  engine_->SetInputSource(nullptr);
}

// --- lane choice ----------------------------------------------------------------------

// Near the piñata the ball is brought in line with it: a ball that dodged the
// last hazards to a side would otherwise roll past it.
TEST(AutoplayLane, NearingThePinataTheBallIsBroughtInLineWithItButNeverIntoAHazard) {
  using O = game::AutoplayBot::Obstacle;
  using G = game::AutoplayBot::Goal;
  struct Row {
    const char* what;
    float ballX, ballZ;
    std::vector<O> hazards;
    float minX, maxX;
  };
  const G pinata{0.5f, 72.f};
  const Row rows[] = {
      {"far from the piñata the lane is kept", 3.5f, 0.f, {}, 3.3f, 3.6f},
      {"near it the ball heads for it", 3.5f, 55.f, {}, 0.4f, 0.6f},
      {"a hazard in line with it is still passed by", 3.5f, 55.f, {{0.5f, 0.75f, 58.f, 59.f}}, 2.3f, 4.2f},
  };
  for (const Row& r : rows) {
    const float x = game::AutoplayBot::ChooseLane(r.ballX, r.ballZ, 0.5f, r.hazards, {}, 22.f, pinata);
    EXPECT_GE(x, r.minX) << r.what;
    EXPECT_LE(x, r.maxX) << r.what;
  }
}

// A shot coming up its lane covers the strip it sweeps, so the lane choice
// keeps out of its path; a still hazard keeps its footprint.
TEST(AutoplayLane, AShotCoversTheStripItSweeps) {
  using O = game::AutoplayBot::Obstacle;
  struct Row {
    const char* what;
    glm::vec3 velocity;
    O expected;
  };
  const O shot{2.f, 0.45f, 30.f, 31.f};
  const Row rows[] = {
      {"still", {0, 0, 0}, {2.f, 0.45f, 30.f, 31.f}},
      {"coming back up the lane", {0, 0, -6}, {2.f, 0.45f, 21.f, 31.f}},
      {"rolling on ahead", {0, 0, 4}, {2.f, 0.45f, 30.f, 37.f}},
      {"drifting sideways", {-2, 0, 0}, {0.5f, 1.95f, 30.f, 31.f}},
  };
  for (const Row& r : rows) {
    const O o = game::AutoplayBot::Swept(shot, r.velocity, 1.5f);
    EXPECT_FLOAT_EQ(o.x, r.expected.x) << r.what;
    EXPECT_FLOAT_EQ(o.halfWidth, r.expected.halfWidth) << r.what;
    EXPECT_FLOAT_EQ(o.zMin, r.expected.zMin) << r.what;
    EXPECT_FLOAT_EQ(o.zMax, r.expected.zMax) << r.what;
  }
  // The strip of a shot that will reach the ball's side is avoided now.
  const float lane = game::AutoplayBot::ChooseLane(2.f, 10.f, 0.5f, {game::AutoplayBot::Swept(shot, {0, 0, -12}, 1.5f)}, {});
  EXPECT_GT(std::abs(lane - 2.f), 0.45f + 0.5f) << "out of the shot's lane";
}

TEST(AutoplayLine, TheLevelLineGivesTheRollingTimeWhenTheFinishWasCrossed) {
  game::AutoplayBot::LevelResult r;
  r.level = 4;
  r.outcome = Outcome::Won;
  r.moneyPercentage = 100;
  r.coins = 12;
  r.seconds = 22.04;
  r.rolling = 20.2;
  EXPECT_EQ(game::AutoplayBot::Describe(r), "level 4: won, money 100%, coins 12, 22.0 s (20.2 s rolling)");
  r.outcome = Outcome::Lost;
  r.rolling = -1;
  EXPECT_EQ(game::AutoplayBot::Describe(r), "level 4: lost, money 100%, coins 12, 22.0 s");
}

TEST(AutoplayLane, KeepsClearOfHazardsAheadAndHeadsForPickups) {
  using O = game::AutoplayBot::Obstacle;
  struct Row {
    const char* what;
    float ballX;
    std::vector<O> hazards, pickups;
    float minX, maxX;  // the chosen lane lies in [minX, maxX]
  };
  const Row rows[] = {
      {"an empty road keeps the lane", 1.f, {}, {}, 0.95f, 1.05f},
      {"a hazard straight ahead is passed by", 0.f, {{0.f, 0.75f, 10.f, 11.f}}, {}, -10.f, 10.f},
      {"a hazard behind is ignored", 0.f, {{0.f, 0.75f, -6.f, -5.f}}, {}, -0.05f, 0.05f},
      {"a hazard beyond the look-ahead is ignored", 0.f, {{0.f, 0.75f, 40.f, 41.f}}, {}, -0.05f, 0.05f},
      {"a pickup ahead draws the ball", 0.f, {}, {{3.f, 0.5f, 8.f, 9.f}}, 2.5f, 3.5f},
      {"a pickup behind a hazard is left", 3.f, {{3.f, 0.75f, 5.f, 6.f}}, {{3.f, 0.5f, 8.f, 9.f}}, -10.f, 10.f},
      {"lanes stay on the road", 4.4f, {}, {{6.f, 0.5f, 8.f, 9.f}}, -4.2f, 4.2f},
      {"a pickup beyond a hazard beside the ball is not crossed to", -2.3f, {{0.f, 0.45f, -1.f, 0.5f}},
       {{2.2f, 0.5f, 4.f, 5.f}}, -4.2f, -1.2f},
  };
  for (const Row& r : rows) {
    const float x = game::AutoplayBot::ChooseLane(r.ballX, 0.f, 0.5f, r.hazards, r.pickups);
    EXPECT_GE(x, r.minX) << r.what;
    EXPECT_LE(x, r.maxX) << r.what;
    for (const O& h : r.hazards)
      if (h.zMin > 0 && h.zMin < 22) {
        EXPECT_GT(std::abs(x - h.x), h.halfWidth + 0.5f) << r.what << ": clear of it";
      }
  }
}

}  // namespace
