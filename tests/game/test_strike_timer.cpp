// The strike timer's window on a bare scene: a manager and a piñata whose
// struck and ended flags the test sets frame by frame, as the strike and
// the drop set them in the game.
#include <gtest/gtest.h>

#include <memory>

#include "game/bot/strike_timer.h"
#include "game/flow/gameplay_manager.h"
#include "game/play/pinjatta_script.h"
#include "platform/core/engine.h"
#include "platform/object/scene_object.h"

namespace {

class StrikeTimerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EngineConfig cfg;
    cfg.loadContent = false;
    cfg.headless = true;
    engine_ = std::make_unique<platform::Engine>(cfg);
    manager_ = engine_->CreateObject("Manager")->AddComponent<game::GameplayManager>();
    manager_->SetEnabled(false);  // its frame logic needs the whole play scene
    pinata_ = engine_->CreateObject("Form")->AddComponent<game::PinjattaScript>();
    timer_.enabled = true;
  }

  // One frame with the given flags, set before the frame as the game sets
  // them during it.
  void Frame(bool struck, bool ended) {
    pinata_->collisionHappened = struck;
    manager_->ended = ended;
    float dt = 1.f / 60;
    timer_.BeforeFrame(*engine_, frame_, dt);
    engine_->Frame(dt);
    pinata_->collisionHappened = struck;  // the piñata's own tick must not change the case
    manager_->ended = ended;
    timer_.AfterFrame(*engine_, frame_++);
  }

  std::unique_ptr<platform::Engine> engine_;
  game::GameplayManager* manager_ = nullptr;
  game::PinjattaScript* pinata_ = nullptr;
  game::StrikeTimer timer_;
  long frame_ = 0;
};

TEST_F(StrikeTimerWindow, TimesFromTheStruckFrameToTheFrameTheLevelEnds) {
  for (int i = 0; i < 3; ++i) Frame(false, false);
  for (int i = 0; i < 4; ++i) Frame(true, false);
  Frame(true, true);  // the drop
  for (int i = 0; i < 5; ++i) Frame(true, true);  // the won level's piñata stays struck
  ASSERT_EQ(timer_.strikes.size(), 1u);
  EXPECT_EQ(timer_.strikes[0].size(), 5u);
  // The next level: its piñata restarts whole, then is struck again.
  Frame(false, false);
  for (int i = 0; i < 2; ++i) Frame(true, false);
  Frame(false, false);  // a restart (a lost attempt) ends the strike too
  ASSERT_EQ(timer_.strikes.size(), 2u);
  EXPECT_EQ(timer_.strikes[1].size(), 3u);
  EXPECT_EQ(timer_.End(*engine_), 0);
  EXPECT_EQ(timer_.strikes.size(), 2u);
}

TEST_F(StrikeTimerWindow, APinataAlreadyStruckWhenFirstSeenIsNoStrikeUntilSeenWhole) {
  for (int i = 0; i < 4; ++i) Frame(true, false);
  EXPECT_TRUE(timer_.strikes.empty());
  Frame(false, false);
  Frame(true, false);
  Frame(true, false);
  timer_.End(*engine_);  // a run that stops mid-strike keeps what it timed
  ASSERT_EQ(timer_.strikes.size(), 1u);
  EXPECT_EQ(timer_.strikes[0].size(), 2u);
}

TEST(StrikeTimerFigures, MeanP99AndMaxOfFrameTimes) {
  struct Case {
    std::vector<double> ms;
    double mean, p99, max;
  };
  std::vector<double> hundred(100, 1.0);
  hundred[99] = 50.0;  // the slowest of a hundred frames is past the 99th percentile
  hundred[98] = 9.0;
  const Case cases[] = {
      {{}, 0, 0, 0},
      {{4.0}, 4.0, 4.0, 4.0},
      {{3.0, 1.0, 2.0}, 2.0, 3.0, 3.0},
      {hundred, (98.0 + 9.0 + 50.0) / 100, 9.0, 50.0},
  };
  for (const Case& c : cases) {
    const game::StrikeTimer::Figures f = game::StrikeTimer::Summarise(c.ms);
    EXPECT_EQ(f.frames, c.ms.size());
    EXPECT_DOUBLE_EQ(f.meanMs, c.mean);
    EXPECT_DOUBLE_EQ(f.p99Ms, c.p99);
    EXPECT_DOUBLE_EQ(f.maxMs, c.max);
  }
}

}  // namespace
