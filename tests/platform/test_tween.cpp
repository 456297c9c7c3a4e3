// Tweens on scaled time: scale-to, punch-scale, delays, loops, completion,
// and quiet ends when the target goes away.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/tween.h"

using namespace platform;

namespace {

// Drives tweens on one object by stepping whole engine frames, so delays, loops and time scale
// pass through the same clock as in a running game. The object's x scale, 1 at the start, is the
// value the tests watch. Run takes real seconds; a time scale set on the engine changes how far
// the tweens get in them.
struct TweenFixture : ::testing::Test {
  Engine engine{[] {
    EngineConfig c;
    c.loadContent = false;
    return c;
  }()};
  // This and the next member are initialised from engine, so engine must stay declared before
  // them.
  SceneObject* o = engine.CreateObject("o");
  Tweens& tweens = Tweens::Of(engine);
  void Run(float seconds, float dt = 0.01f) {
    // The small slack stops a sum of rounded steps that lands just short of the target from adding
    // one more frame.
    for (float t = 0; t < seconds - 1e-6f; t += dt) engine.Frame(dt);
  }
  float Scale() { return o->GetTransform().LocalScale().x; }
};

TEST_F(TweenFixture, ScaleToReachesTargetOverItsDurationInScaledTime) {
  auto t = tweens.ScaleTo(*o, glm::vec3(3), 1.f);
  // At half speed 1 s of frames gives 0.5 s of tween, halfway from 1 to 3. The later 1.05 s adds
  // 0.525 s, enough to pass the end.
  engine.GetTime().SetTimeScale(0.5f);
  Run(1.f);  // half of the tween in game time
  EXPECT_NEAR(Scale(), 2.f, 0.05f);
  EXPECT_FALSE(t->IsComplete());
  Run(1.05f);
  EXPECT_FLOAT_EQ(Scale(), 3.f);
  EXPECT_TRUE(t->IsComplete());
}

TEST_F(TweenFixture, DelayAndLoops) {
  int done = 0;
  auto t = tweens.ScaleTo(*o, glm::vec3(2), 0.5f);
  // The delay lasts until 0.5 s, the loops until 1.0 and 1.5 s. The checks fall at 0.5, 1.25
  // (middle of the second loop) and 1.55 s, and the callback runs once, after the last loop.
  t->SetDelay(0.5f).SetLoops(2).OnComplete([&] { ++done; });
  Run(0.5f);
  EXPECT_FLOAT_EQ(Scale(), 1.f) << "nothing moves during the delay";
  Run(0.75f);
  EXPECT_NEAR(Scale(), 1.5f, 0.05f) << "second loop restarts from the start value";
  EXPECT_EQ(done, 0);
  Run(0.3f);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(Scale(), 2.f);
}

TEST_F(TweenFixture, PunchSwingsAndReturnsToTheStartScale) {
  o->GetTransform().SetLocalScale(glm::vec3(2));
  auto t = tweens.PunchScale(*o, glm::vec3(1), 0.2f, 10, 1.f);
  float maxSeen = 0;
  // The peak can fall on any frame of the first 0.1 s, so the scale is sampled after each one.
  for (int i = 0; i < 10; ++i) {
    engine.Frame(0.01f);
    maxSeen = std::max(maxSeen, Scale());
  }
  EXPECT_GT(maxSeen, 2.3f);
  Run(0.15f);
  EXPECT_TRUE(t->IsComplete());
  EXPECT_FLOAT_EQ(Scale(), 2.f);
}

TEST_F(TweenFixture, CompleteJumpsToTheEndAndKillStopsWhereItIs) {
  int done = 0;
  auto a = tweens.ScaleTo(*o, glm::vec3(4), 10.f);
  a->OnComplete([&] { ++done; });
  a->Complete();
  EXPECT_FLOAT_EQ(Scale(), 4.f);
  EXPECT_EQ(done, 1);
  a->Complete();
  EXPECT_EQ(done, 1) << "completes once";
  auto b = tweens.ScaleTo(*o, glm::vec3(8), 1.f);
  Run(0.5f);
  b->Kill();
  // Read after Kill, so the check does not depend on how far the tween had got.
  float at = Scale();
  Run(1.f);
  EXPECT_FLOAT_EQ(Scale(), at);
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenFixture, DestroyedTargetEndsQuietly) {
  int done = 0;
  auto t = tweens.PunchScale(*o, glm::vec3(1), 1.f);
  t->SetLoops(-1).OnComplete([&] { ++done; });
  engine.Destroy(o);
  // Only 0.1 s of a 1 s tween runs, so it can end here only because its target is gone, and that
  // end must not call OnComplete.
  Run(0.1f);
  EXPECT_TRUE(t->IsComplete());
  EXPECT_EQ(done, 0);
  t->Complete();  // harmless on a dead target
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

}  // namespace
