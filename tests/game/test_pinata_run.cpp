// End-to-end runs of a short level with the real physics: the ball rolls
// down the road, finishes, strikes the piñata, bricks and coins fall, the
// coins are sucked in and the piñata drops (a win in the analytics file);
// and a run where a trap on the road loses the level.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "game/flow/gameplay_manager.h"
#include "game/play/brick_script.h"
#include "game/play/coin_script.h"
#include "game/play/pinjatta_script.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta.h"
#include "havrik/blocks/simple_trigger.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/base/random.h"
#include "platform/scene/scene_manager.h"

namespace {

struct RunTest : ::testing::Test {
  std::filesystem::path scratch;
  platform::LogCapture log;
  // Created in Load rather than in the constructor, because its configuration needs the scratch
  // directory.
  std::unique_ptr<platform::Engine> engine;
  static constexpr float kFrame = 1.f / 60.f;

  void Load(const std::string& scene) {
    // The test's name is part of the path, so two tests running at the same time do not share
    // preferences or analytics.
    scratch = std::filesystem::temp_directory_path() /
              ("pinata_run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    // These three are global state that outlives an engine. They are set before the engine is
    // built, so a run does not depend on the tests before it; the fixed seed keeps the random
    // draws the same.
    game::Quenta::Reset();
    platform::Random::Global().Seed(3);
    game::BrickScript::dropVibration = false;
    platform::EngineConfig c;
    c.contentRoot = std::string(RS_TEST_DATA) + "/game/data/pinata";
    c.preferencesPath = (scratch / "prefs.json").string();
    engine = std::make_unique<platform::Engine>(c);
    // A failed ASSERT leaves Load but not the test that called it, which is why the tests check
    // the manager for null before going on.
    ASSERT_TRUE(engine->ContentOk());
    ASSERT_TRUE(engine->Scenes().LoadSceneNow(scene)) << (log.Entries().empty() ? "" : log.Entries().back().message);
    // Half a second of frames lets the scene start up before play is pressed.
    for (int i = 0; i < 30; ++i) engine->Frame(kFrame);
    auto* play = engine->Assets().Find<havrik::SimpleTrigger>("onPlayPressed");
    ASSERT_NE(play, nullptr);
    // Raising the trigger asset starts the level without any user interface.
    play->Raise();
  }
  ~RunTest() override {
    // The engine goes first, so that it has finished with its files before their directory is
    // deleted.
    engine.reset();
    std::filesystem::remove_all(scratch);
  }
  game::GameplayManager* Gm() const { return game::GameplayManager::Existing(); }
  // A missing file reads as an empty string. A search for an absent event would then pass too, so
  // the tests also look for one that must be there.
  std::string Analytics() const {
    std::ifstream in(scratch / "analytics.jsonl");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(RunTest, BallStrikesThePinataCoinsAreSuckedInAndThePinataDrops) {
  Load("Strike");
  game::GameplayManager* gm = Gm();
  ASSERT_NE(gm, nullptr);
  game::PinjattaScript* pig = gm->piggy.Get();
  ASSERT_NE(pig, nullptr);
  ASSERT_EQ(pig->bricks.size(), 56u);
  ASSERT_EQ(pig->coins.size(), 24u);
  bool finished = false, struck = false, brickLanded = false, dropped = false;
  int fallenCoins = 0;
  float t = 0;
  // Runs for at most 30 simulated seconds, about 1800 frames, and stops at the drop. The flags
  // keep what was once true, since a state seen in one frame may be gone by the end.
  for (; t < 30 && !(dropped && t > 0); t += kFrame) {
    engine->Frame(kFrame);
    if (auto* ball = gm->curBall.Get())
      if (auto* pb = ball->GetComponent<game::PlayerBall>()) finished |= pb->finished;
    struck |= pig->collisionHappened;
    for (const auto& b : pig->bricks)
      if (b && b->twin && b->twin->fallen) brickLanded = true;
    // Counted afresh in each frame, so after the loop it holds the number at the moment of the
    // drop.
    fallenCoins = 0;
    for (const auto& c : pig->coins)
      if (c && c->fallen) ++fallenCoins;
    dropped = gm->ended;
  }
  EXPECT_TRUE(finished);
  EXPECT_TRUE(struck);
  EXPECT_GT(fallenCoins, 0);
  EXPECT_GT(gm->coinsAmount.Value(), 0) << "t " << t << " fallen " << fallenCoins << " money " << pig->moneyAmount;
  ASSERT_TRUE(dropped) << "after " << t << " s, money " << gm->money.Value() << " of " << pig->moneyAmount;
  // This level asks for half the money, cut to a whole number: a total of 25 would give 12.
  EXPECT_EQ(gm->money.Value(), static_cast<int>(0.5f * pig->moneyAmount));
  EXPECT_NE(Analytics().find("level_completed"), std::string::npos) << Analytics();
  EXPECT_EQ(Analytics().find("level_failed"), std::string::npos);

  // The dropped piñata falls and bursts; a few seconds later nothing of it
  // is moving and no coin has passed through the ground.
  for (int i = 0; i < 60 * 6; ++i) {
    engine->Frame(kFrame);
    for (const auto& b : pig->bricks)
      if (b && b->twin && b->twin->fallen) brickLanded = true;
  }
  EXPECT_TRUE(brickLanded);
  int awake = 0;
  // Only coins are counted here, and kinematic bodies are left out, because they are not moved by
  // the physics.
  for (auto* rb : engine->FindObjectsOfType<platform::Rigidbody>())
    if (!rb->IsSleeping() && !rb->IsKinematic() && rb->Object().GetComponent<game::CoinScript>()) ++awake;
  EXPECT_EQ(awake, 0);
  for (const auto& c : pig->coins) {
    // Collected coins are switched off and have no meaningful height, so they are skipped. The
    // margin of 0.05 allows for slight sinking at contact.
    if (c && c->Object().ActiveInHierarchy()) {
      EXPECT_GT(c->GetTransform().Position().y, -0.05f);
    }
  }
}

TEST_F(RunTest, TrapOnTheRoadLosesTheLevelOnce) {
  Load("Hazard");
  game::GameplayManager* gm = Gm();
  ASSERT_NE(gm, nullptr);
  // Stops at the loss, or after eight seconds if the trap was missed; the ASSERT below tells the
  // two apart.
  for (float t = 0; t < 8 && !gm->endedLost; t += kFrame) engine->Frame(kFrame);
  ASSERT_TRUE(gm->endedLost);
  // Four more seconds go by, enough for the lose screen to appear and for a repeated contact to
  // show up as a second record.
  for (int i = 0; i < 60 * 4; ++i) engine->Frame(kFrame);
  EXPECT_TRUE(gm->looseScreen->ActiveSelf());
  EXPECT_FALSE(gm->piggy->collisionHappened);
  const std::string a = Analytics();
  EXPECT_NE(a.find("level_failed"), std::string::npos) << a;
  // The first and the last match are at the same place, so the event was written exactly once.
  EXPECT_EQ(a.find("level_failed"), a.rfind("level_failed"));
  EXPECT_EQ(a.find("level_completed"), std::string::npos);
}

}  // namespace
