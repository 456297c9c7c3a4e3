// The soak's frame-time histogram and its option.
#include <gtest/gtest.h>

#include "game/bot/run_options.h"
#include "game/bot/soak_stats.h"

namespace {

using game::FrameTimeHistogram;

TEST(FrameTimeHistogram, PercentilesAreTheBinEdgesAtOrAboveTheWantedShare) {
  FrameTimeHistogram h;
  EXPECT_EQ(h.Percentile(0.99), 0);  // empty
  // 98 frames of 1 ms, one of 5 ms, one of 40 ms.
  for (int i = 0; i < 98; ++i) h.Add(1.0);
  h.Add(5.0);
  h.Add(40.0);
  EXPECT_EQ(h.Count(), 100);
  EXPECT_NEAR(h.Percentile(0.5), 1.01, 1e-9);
  EXPECT_NEAR(h.Percentile(0.98), 1.01, 1e-9);
  EXPECT_NEAR(h.Percentile(0.99), 5.01, 1e-9);
  EXPECT_NEAR(h.Percentile(1.0), 40.01, 1e-9);
  EXPECT_EQ(h.Max(), 40.0);
  // Frames past the last bin count there and report the longest seen.
  h.Add(1000.0);
  EXPECT_EQ(h.Percentile(1.0), 1000.0);
  h.Clear();
  EXPECT_EQ(h.Count(), 0);
  EXPECT_EQ(h.Max(), 0);
}

TEST(SoakStatsOption, NeedsTheBotAndDescribesALevelInOneLine) {
  game::AutoplayOptions autoplay;
  game::SoakStatsOption soak(autoplay);
  std::vector<std::string> args{"--soak-stats"};
  size_t i = 0;
  std::string error;
  ASSERT_EQ(soak.ParseOption(args, i, error), 1);
  platform::RunOptions options;
  EXPECT_FALSE(soak.Prepare(options, error));
  EXPECT_EQ(error, "--soak-stats needs --autoplay");
  autoplay.enabled = true;
  EXPECT_TRUE(soak.Prepare(options, error));
  EXPECT_GT(game::ResidentMegabytes(), 1.0);  // this process, on a system that tells

  FrameTimeHistogram h;
  h.Add(2.0);
  EXPECT_EQ(game::SoakStatsOption::Describe(20, h, 182.44),
            "soak: level 20, 1 frames, p50 2.01 ms, p99 2.01 ms, max 2.00 ms, rss 182.4 MB");
}

}  // namespace
