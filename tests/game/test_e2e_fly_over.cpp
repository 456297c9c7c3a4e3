// The camera's fly-over from a won level to the next, as a player sees it:
// nothing of the level left behind (its stand, its piñata) passes through
// the view. Such a piece shows as one flat colour filling much of a frame
// that neither the first nor the last frame of the fly-over has (the sky
// and the ground are in those too).
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_start.h"
#include "screenshot_fixture.h"

#include "game/bot/autoplay_bot.h"
#include "game/flow/gameplay_manager.h"
#include "game/publisher/quenta.h"
#include "platform/core/engine.h"
#include "platform/scene/scene_manager.h"

namespace {

const std::string kShipped = std::string(RS_SOURCE_DIR) + "/content";

// Each colour's share of the picture, colours taken 2 bits a channel (so
// the lit and the shaded side of a piece count as one colour).
std::map<int, double> Shares(const e2e::Picture& p) {
  std::map<int, double> share;
  for (int y = 0; y < p.h; y += 2)
    for (int x = 0; x < p.w; x += 2) {
      const auto c = p.At(x, y);
      share[(c[0] >> 6) << 4 | (c[1] >> 6) << 2 | (c[2] >> 6)] += 1;
    }
  const double n = static_cast<double>(((p.h + 1) / 2) * ((p.w + 1) / 2));
  for (auto& [colour, s] : share) s /= n;
  return share;
}

class FlyOverTest : public e2e::AppStartTest {
 protected:
  FlyOverTest() : AppStartTest("rs_fly_over_") {}
};

TEST_F(FlyOverTest, NothingOfTheLevelLeftBehindCrossesTheView) {
  game::Quenta::init(game::QuentaConfig{});
  engine_ = e2e::MakeEngine(kShipped, prefs_, 540, 960);
  ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
  game::AutoplayBot bot(*engine_);
  engine_->SetInputSource(&bot);
  auto gm = [] { return game::GameplayManager::Existing(); };
  for (int k = 0; k < 60 * 60 && !(gm() && gm()->flying); ++k) {
    Frames(1);
    bot.Observe();
  }
  ASSERT_TRUE(gm() && gm()->flying) << "the bot won level 1 and the camera flies on";

  // Every third frame of the fly-over, and the first one after it.
  std::vector<e2e::Screenshot> shots;
  for (int k = 0; k < 60 * 10; ++k) {
    const bool flying = gm() && gm()->flying;
    e2e::Screenshot shot;
    ASSERT_NO_FATAL_FAILURE(e2e::TakeScreenshot(*engine_, "fly_over_" + std::to_string(shots.size()), shot));
    shots.push_back(std::move(shot));
    if (!flying) break;
    Frames(2);
  }
  engine_->SetInputSource(nullptr);
  ASSERT_GE(shots.size(), 6u) << "the fly-over lasts some frames";
  ASSERT_FALSE(gm()->flying) << "the fly-over ends";

  const std::map<int, double> first = Shares(*shots.front().picture), last = Shares(*shots.back().picture);
  auto in = [](const std::map<int, double>& m, int c) {
    auto it = m.find(c);
    return it == m.end() ? 0.0 : it->second;
  };
  for (size_t i = 1; i + 1 < shots.size(); ++i)
    for (const auto& [colour, share] : Shares(*shots[i].picture))
      if (share > 0.12) {
        EXPECT_TRUE(in(first, colour) > 0.03 || in(last, colour) > 0.03)
            << "frame " << i * 3 << " of the fly-over: one colour (" << (colour >> 4) * 64 << ", "
            << ((colour >> 2) & 3) * 64 << ", " << (colour & 3) * 64 << ") fills " << int(share * 100)
            << "% of the view, and neither end of the fly-over shows it";
      }
}

}  // namespace
