// The shipped game played by the bot at 60 and at 10 frames a second: the
// in-play try-again control never shows in an attempt that goes on to win
// (a tap on it would throw the win away), whatever the frame rate.
#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app_start.h"
#include "game/bot/autoplay_bot.h"
#include "game/flow/gameplay_manager.h"
#include "game/publisher/quenta.h"
#include "platform/core/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/object/scene_object.h"

namespace {

const std::string kShipped = std::string(RS_SOURCE_DIR) + "/content";

class TryAgainFlowTest : public e2e::AppStartTest, public ::testing::WithParamInterface<int> {
 protected:
  TryAgainFlowTest() : AppStartTest("rs_try_again_flow_") {}
};

TEST_P(TryAgainFlowTest, TheInPlayTryAgainNeverShowsInAnAttemptThatIsWon) {
  const int fps = GetParam();
  const float dt = 1.f / static_cast<float>(fps);
  game::Quenta::init(game::QuentaConfig{});
  engine_ = e2e::MakeEngine(kShipped, prefs_);
  ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
  game::AutoplayBot bot(*engine_);
  engine_->SetInputSource(&bot);

  // (level, try) -> the game time the control first showed in that attempt.
  std::map<std::pair<int, int>, double> shownAt;
  int wins = 0;
  bool wasEnded = false;
  const long frameCap = static_cast<long>(fps) * 150;  // game time for three levels and more
  for (long k = 0; k < frameCap && bot.Results().size() < 3; ++k) {
    engine_->Frame(dt);
    bot.Observe();
    game::GameplayManager* gm = game::GameplayManager::Existing();
    if (!gm) continue;
    const std::pair<int, int> attempt{gm->levelN.Value(), gm->levelTry.Value()};
    platform::SceneObject* control = gm->tryAgainUI.Get();
    if (control && control->ActiveInHierarchy() && !gm->ended && !shownAt.count(attempt))
      shownAt[attempt] = engine_->GetTime().TimeSinceLevelLoad();
    if (gm->ended && !wasEnded) {
      ++wins;
      EXPECT_FALSE(shownAt.count(attempt))
          << "level " << attempt.first << ", try " << attempt.second << " at " << fps
          << " frames a second: try again showed at " << shownAt[attempt] << " s, then the level was won";
    }
    wasEnded = gm->ended;
  }
  engine_->SetInputSource(nullptr);
  ASSERT_GE(bot.Results().size(), 3u) << "the bot finished three levels";
  EXPECT_GE(wins, 1) << "at least one level was won, so the check saw a win";
}

INSTANTIATE_TEST_SUITE_P(FrameRates, TryAgainFlowTest, ::testing::Values(60, 10),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "fps";
                         });

}  // namespace
