// The browser display's render resolution: the device's pixel ratio up to a
// cap, lowered while frames come late, raised again after a while on time,
// without swinging back at once to a level that was too slow.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/backend/render_scale.h"

using platform::RenderScale;

namespace {

// Feeds `seconds` of frames `ms` apart.
void Feed(RenderScale& r, double ms, double seconds) {
  for (double t = 0; t < seconds * 1000; t += ms) r.Frame(ms);
}

TEST(RenderScale, StartsAtTheDevicesRatioUpToTheCap) {
  struct Row {
    double device, ratio;
  } rows[] = {{3, 2}, {2, 2}, {1.5, 1.5}, {1, 1}, {0.75, 1}, {0, 1}, {NAN, 1}, {INFINITY, 1}};
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(RenderScale(r.device).Ratio(), r.ratio) << r.device;
}

TEST(RenderScale, LateFramesLowerItStepByStepDownToOnePixelPerCssPixel) {
  RenderScale r(3);
  Feed(r, 16.7, 10);  // on time at the cap: stays
  EXPECT_DOUBLE_EQ(r.Ratio(), 2);
  Feed(r, 33.3, 1);  // 30 late frames: one step
  EXPECT_NEAR(r.Ratio(), 1.7, 1e-9);
  Feed(r, 33.3, 30);
  EXPECT_DOUBLE_EQ(r.Ratio(), 1);
  // Frames in between (about 50 a second) change nothing.
  Feed(r, 20, 30);
  EXPECT_DOUBLE_EQ(r.Ratio(), 1);
}

TEST(RenderScale, OnTimeFramesRaiseItAgainButNotStraightBackToALevelThatWasTooSlow) {
  RenderScale r(3);
  Feed(r, 33.3, 1);
  ASSERT_NEAR(r.Ratio(), 1.7, 1e-9);
  Feed(r, 16.7, 10);  // on time, but 2 was too slow a moment ago
  EXPECT_NEAR(r.Ratio(), 1.7, 1e-9);
  Feed(r, 16.7, 10);  // after the wait it is tried again
  EXPECT_DOUBLE_EQ(r.Ratio(), 2);
  Feed(r, 33.3, 1);  // too slow again: the next wait is longer
  ASSERT_NEAR(r.Ratio(), 1.7, 1e-9);
  Feed(r, 16.7, 25);
  EXPECT_NEAR(r.Ratio(), 1.7, 1e-9);
  Feed(r, 16.7, 20);
  EXPECT_DOUBLE_EQ(r.Ratio(), 2);
}

TEST(RenderScale, AfterALongSlowStretchItComesBackAStepAtATime) {
  RenderScale r(2);
  Feed(r, 33.3, 4);  // 2 -> 1.7 -> 1.445 -> 1.228 -> 1.044
  ASSERT_NEAR(r.Ratio(), 1.044, 1e-3);
  Feed(r, 16.7, 15);  // the level just left was too slow: a wait first
  EXPECT_NEAR(r.Ratio(), 1.044, 1e-3);
  Feed(r, 16.7, 2);
  EXPECT_NEAR(r.Ratio(), 1.228, 1e-3);
  Feed(r, 16.7, 4.5);  // the next levels at the usual pace
  EXPECT_NEAR(r.Ratio(), 1.445, 1e-3);
  Feed(r, 16.7, 9);
  EXPECT_DOUBLE_EQ(r.Ratio(), 2);
}

TEST(RenderScale, LongGapsAreNotJudgedAndANewDeviceRatioStartsAfresh) {
  RenderScale r(3);
  for (int i = 0; i < 100; ++i) r.Frame(5000);  // a hidden page
  EXPECT_DOUBLE_EQ(r.Ratio(), 2);
  Feed(r, 33.3, 2);
  ASSERT_LT(r.Ratio(), 2);
  r.SetDeviceRatio(1.25);
  EXPECT_DOUBLE_EQ(r.Ratio(), 1.25);
}

}  // namespace
