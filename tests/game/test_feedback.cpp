// Camera shake (event sums, expiry, the default blend curve) and haptic
// requests reaching the engine's haptics facility.
#include <gtest/gtest.h>

#include "game/camera/shake_transform.h"
#include "game/camera/singleton_haptic.h"
#include "platform/core/engine.h"
#include "platform/base/haptics.h"
#include "platform/base/random.h"

using namespace game;
using Target = ShakeTransformEventData::Target;

namespace {

// Every test gets its own engine, started without content, and one ShakeTransform on a fresh
// object. AddShakeEvent is static and names no instance, so the tests read its effect back through
// shake.
struct ShakeTest : ::testing::Test {
  static platform::EngineConfig Config() {
    platform::EngineConfig c;
    c.loadContent = false;
    return c;
  }
  platform::Engine engine{Config()};
  ShakeTransform* shake = nullptr;
  ShakeTest() {
    // A fixed seed keeps draws from the global generator the same from run to run.
    platform::Random::Global().Seed(11);
    auto* cam = engine.CreateObject("Cam");
    shake = cam->AddComponent<ShakeTransform>();
  }
  // The asset store holds the description, which lets a test remove it while its event is live.
  // The constant curve of 1 takes the event's age out of the noise strength.
  ShakeTransformEventData* Data(Target target, float amplitude, float duration) {
    auto* d = engine.Assets().Create<ShakeTransformEventData>();
    d->target = target;
    d->amplitude = amplitude;
    d->duration = duration;
    d->frequency = 3;
    d->blendOverLifetime = platform::Curve::Constant(1);
    return d;
  }
};

TEST_F(ShakeTest, DefaultCurveRisesToFullAtAFifthAndFadesToZero) {
  ShakeTransformEventData d;
  EXPECT_FLOAT_EQ(d.blendOverLifetime.Evaluate(0), 0);
  EXPECT_FLOAT_EQ(d.blendOverLifetime.Evaluate(0.2f), 1);
  EXPECT_FLOAT_EQ(d.blendOverLifetime.Evaluate(1), 0);
  // A straight line from 0 to 1 at 0.2 would give only 0.25 here.
  EXPECT_GT(d.blendOverLifetime.Evaluate(0.05f), 0.3f);  // the steep start
  EXPECT_EQ(d.target, Target::Position);
  EXPECT_FLOAT_EQ(d.amplitude, 1);
  EXPECT_FLOAT_EQ(d.duration, 1);
}

TEST_F(ShakeTest, PositionEventsAddUpAndRotationActsApart) {
  auto* pos = Data(Target::Position, 2, 5);
  auto* rot = Data(Target::Rotation, 10, 5);
  ShakeTransform::AddShakeEvent(*pos);
  ShakeTransform::AddShakeEvent(*pos);
  ShakeTransform::AddShakeEvent(*rot);
  // Adding one description twice makes two events, kept in the order they were added.
  ASSERT_EQ(shake->shakeEvents.size(), 3u);
  shake->Apply(0.1f);
  // Apply writes each event's noise, so the sum is read only afterwards.
  glm::vec3 sum = shake->shakeEvents[0].noise + shake->shakeEvents[1].noise;
  glm::vec3 p = shake->GetTransform().LocalPosition();
  EXPECT_NEAR(p.x, sum.x, 1e-5f);
  EXPECT_NEAR(p.y, sum.y, 1e-5f);
  EXPECT_NEAR(p.z, sum.z, 1e-5f);
  // Without this, noise that stayed zero would satisfy the three checks above.
  EXPECT_GT(glm::length(p), 0.f);
  // Rotation sum is exactly the rotation event's noise.
  platform::SceneObject* probe = engine.CreateObject("Probe");
  // The probe turns the Euler noise into a quaternion through the engine's own conversion.
  probe->GetTransform().SetLocalEulerAngles(shake->shakeEvents[2].noise);
  // q and -q are the same rotation, so the absolute dot product is compared with 1.
  EXPECT_NEAR(glm::abs(glm::dot(shake->GetTransform().LocalRotation(), probe->GetTransform().LocalRotation())), 1.f,
              1e-5f);
  // Each noise axis stays within half the amplitude.
  for (int i = 0; i < 3; ++i) EXPECT_LE(std::abs(shake->shakeEvents[2].noise[i]), 5.f + 1e-4f);
}

TEST_F(ShakeTest, EventContributesUpToTheFrameItExpiresThenGoes) {
  ShakeTransform::AddShakeEvent(1.f, 2.f, 0.5f, platform::Curve::Constant(1), Target::Position);
  // 0.5 and 0.125 are exact in binary, so the time left runs 0.375, 0.25, 0.125, 0 with no
  // rounding remainder to keep the event alive.
  for (int frame = 1; frame <= 4; ++frame) {  // 0.125 s frames: the fourth reaches zero exactly
    shake->Apply(0.125f);
    EXPECT_EQ(shake->shakeEvents.size(), frame < 4 ? 1u : 0u) << frame;
  }
  EXPECT_NE(shake->GetTransform().LocalPosition(), glm::vec3(0.f));  // still counted in its last frame
  shake->Apply(0.1f);
  EXPECT_EQ(shake->GetTransform().LocalPosition(), glm::vec3(0.f));
  EXPECT_EQ(shake->GetTransform().LocalRotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(ShakeTest, StrengthFollowsTheBlendCurveAlongTheEventsLife) {
  // A rising curve: a quarter of the way through its life the event shakes
  // at a quarter of its noise, three quarters through at three quarters.
  ShakeTransform::AddShakeEvent(2.f, 3.f, 1.f, platform::Curve::Linear(0, 0, 1, 1), Target::Position);
  // The reference stays valid because no event is added and this one is still alive at 0.75.
  ShakeTransform::ShakeEvent& e = shake->shakeEvents[0];
  for (float life : {0.25f, 0.75f}) {
    // Steps by the difference to the wanted age: 0.25 first, then 0.75 - 0.25 = 0.5.
    shake->Apply(life - (1.f - e.timeRemaining));
    // Recomputed after Apply, from the offset that call left in the event.
    const glm::vec3 raw = glm::vec3(platform::PerlinNoise(e.noiseOffset.x, 0.f), platform::PerlinNoise(e.noiseOffset.y, 1.f),
                                    platform::PerlinNoise(e.noiseOffset.z, 2.f)) -
                          glm::vec3(0.5f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(e.noise[i], raw[i] * 2.f * life, 1e-5f) << "life " << life << " axis " << i;
  }
}

TEST_F(ShakeTest, NoEventsHoldsTheTransformAtZeroAndTheFrameDrivesIt) {
  shake->GetTransform().SetLocalPosition({1, 2, 3});
  shake->GetTransform().SetLocalEulerAngles({0, 30, 0});
  engine.Frame(0.02f);
  EXPECT_EQ(shake->GetTransform().LocalPosition(), glm::vec3(0.f));
  EXPECT_NEAR(glm::abs(shake->GetTransform().LocalRotation().w), 1.f, 1e-6f);
  ShakeTransform::AddShakeEvent(*Data(Target::Position, 1, 1));
  engine.Frame(0.02f);
  // One frame takes its step off once: 1 - 0.02 = 0.98.
  EXPECT_NEAR(shake->shakeEvents[0].timeRemaining, 0.98f, 1e-5f);
}

TEST_F(ShakeTest, DestroyedSharedDescriptionEndsItsEvent) {
  auto* d = Data(Target::Position, 1, 10);
  ShakeTransform::AddShakeEvent(*d);
  // With 10 s to run and a step of 0.1 s, only the removal can explain the empty list. The pointer
  // must not be used after this.
  engine.Assets().Remove(d);
  shake->Apply(0.1f);
  EXPECT_TRUE(shake->shakeEvents.empty());
  EXPECT_EQ(shake->GetTransform().LocalPosition(), glm::vec3(0.f));
}

TEST(Haptics, RequestsPlayTheirPatternsAtOnceAndNonePlaysNothing) {
  auto& h = platform::Haptics::Global();
  // The record belongs to a global object, so it is cleared before and after to keep tests
  // independent.
  h.ClearRecord();
  using H = SingletonHaptic::HapticTypes;
  SingletonHaptic::ForceHaptic(H::HeavyImpact);
  SingletonHaptic::ForceHaptic(H::HeavyImpact);
  EXPECT_TRUE(SingletonHaptic::ForceHapticGently(H::Warning));
  SingletonHaptic::ForceHaptic(H::None);
  SingletonHaptic::ForceHaptic(H::Selection);
  // Five requests leave four entries: the repeated impact is kept and None adds nothing.
  std::vector<platform::HapticPattern> want{platform::HapticPattern::HeavyImpact, platform::HapticPattern::HeavyImpact,
                                            platform::HapticPattern::Warning, platform::HapticPattern::Selection};
  EXPECT_EQ(h.Played(), want);
  h.ClearRecord();
}

}  // namespace
