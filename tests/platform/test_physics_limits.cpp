// Values the library cannot take: finite but absurd sizes, scales, masses,
// speeds and forces are refused with one error; a non-finite pose set by
// game code names the object and keeps the last good pose; a pose the
// library itself breaks is put back, at rest, with one error.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "physics_fixture.h"
#include "platform/base/log.h"

using namespace platform;
using namespace physics_test;

namespace {

using PhysicsLimitsTest = PhysicsTest;

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Each absurd value is refused by its setter with one error, and the body
// it was meant for still rests on the ground afterwards.
TEST_F(PhysicsLimitsTest, AbsurdValuesAreRefusedWithOneError) {
  struct Case {
    const char* name;
    std::function<void(SceneObject*)> apply;
    std::function<bool(SceneObject*)> unchanged;
  } cases[] = {
      {"velocity 3e38", [](SceneObject* o) { Body(o).SetVelocity({0, -3e38f, 0}); },
       [](SceneObject* o) { return glm::length(Body(o).Velocity()) < 10; }},
      {"angular velocity 3e38", [](SceneObject* o) { Body(o).SetAngularVelocity({3e38f, 0, 0}); },
       [](SceneObject* o) { return glm::length(Body(o).AngularVelocity()) < 10; }},
      {"impulse 3e38", [](SceneObject* o) { Body(o).AddForce({0, -3e38f, 0}, ForceMode::Impulse); },
       [](SceneObject* o) { return glm::length(Body(o).Velocity()) < 10; }},
      {"torque 3e38", [](SceneObject* o) { Body(o).AddTorque({3e38f, 0, 0}, ForceMode::Impulse); },
       [](SceneObject* o) { return glm::length(Body(o).AngularVelocity()) < 10; }},
      {"mass 1e12", [](SceneObject* o) { Body(o).SetMass(1e12f); },
       [](SceneObject* o) { return Body(o).Mass() == 1.f; }},
      {"sphere radius 1e30", [](SceneObject* o) { o->GetComponent<SphereCollider>()->SetRadius(1e30f); },
       [](SceneObject* o) { return o->GetComponent<SphereCollider>()->Radius() == 0.5f; }},
      {"sphere radius 3e7", [](SceneObject* o) { o->GetComponent<SphereCollider>()->SetRadius(3e7f); },
       [](SceneObject* o) { return o->GetComponent<SphereCollider>()->Radius() == 0.5f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine(Config());
    auto* ground = engine.CreateObject("Ground");
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
    auto* ball = engine.CreateObject("Ball");
    ball->GetTransform().SetPosition({0, 0.5f, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    ball->AddComponent<Rigidbody>();
    for (int i = 0; i < 10; ++i) engine.Frame(kDt);
    LogCapture log;
    c.apply(ball);
    for (int i = 0; i < 50; ++i) engine.Frame(kDt);
    EXPECT_EQ(log.Count(LogKind::Error), 1);
    EXPECT_TRUE(log.Contains("Ball"));
    EXPECT_TRUE(c.unchanged(ball));
    EXPECT_NEAR(ball->GetTransform().Position().y, 0.5f, 0.05f) << "still resting on the ground";
  }
}

// Sizes that only become absurd with the transform's scale, or that come
// from data: the collider stands in as a small sphere (nothing huge enters
// the library) with one error; a scale that turns absurd later keeps the
// last good shape.
TEST_F(PhysicsLimitsTest, AbsurdScaledSizesAreRefusedWithOneError) {
  {
    LogCapture log;
    auto* slab = Box({0, -0.5f, 0}, {3e38f, 1, 3e38f}, "HugeSlab");  // refused by the setter
    EXPECT_EQ(slab->GetComponent<BoxCollider>()->Size(), glm::vec3(1));
    EXPECT_EQ(log.Count(LogKind::Error), 1);
  }
  Ground();
  auto* ball = Ball({0, 0.5f, 0});
  Run(0.5f);
  {
    LogCapture log;
    ball->GetTransform().SetLocalScale(glm::vec3(1e30f));
    Run(1);
    EXPECT_EQ(log.Count(LogKind::Error), 1);
    EXPECT_TRUE(log.Contains("Ball"));
    EXPECT_NEAR(Pos(ball).y, 0.5f, 0.05f) << "keeps its last good shape on the ground";
  }
  {
    LogCapture log;
    auto* big = engine.CreateObject("BigFromData");
    big->GetTransform().SetPosition({5, 3, 0});
    big->GetTransform().SetLocalScale(glm::vec3(1e30f));
    big->AddComponent<BoxCollider>();
    Run(0.2f);
    EXPECT_EQ(log.Count(LogKind::Error), 1);
    EXPECT_TRUE(log.Contains("BigFromData"));
    EXPECT_NEAR(Pos(ball).y, 0.5f, 0.05f);
  }
}

// Game code puts NaN into a body's transform: one error naming the object,
// the transform gets its last good pose back and the body keeps simulating.
TEST_F(PhysicsLimitsTest, NonFinitePoseOnABodyNamesItAndKeepsTheLastGoodPose) {
  Ground();
  auto* ball = Ball({0, 2, 0}, 0.5f, "Falling");
  Run(0.2f);
  float before = Pos(ball).y;
  LogCapture log;
  ball->GetTransform().SetPosition({std::numeric_limits<float>::quiet_NaN(), 0, 0});
  engine.Frame(kDt);
  EXPECT_EQ(log.Count(LogKind::Error), 1);
  EXPECT_TRUE(log.Contains("'Falling'"));
  EXPECT_TRUE(Finite(Pos(ball)));
  EXPECT_LT(Pos(ball).y, before) << "still falling";
  Run(2);
  EXPECT_NEAR(Pos(ball).y, 0.5f, 0.05f) << "lands as if nothing happened";
  EXPECT_EQ(log.Count(LogKind::Error), 1);
}

// Extreme mass ratios break the library's step; the broken bodies go back
// to their last good pose at rest with one error each, and no transform
// ever holds NaN.
TEST_F(PhysicsLimitsTest, BodiesTheLibraryBreaksAreRecovered) {
  Ground();
  auto* light = Box({0, 0.5f, 0}, {1, 1, 1}, "Light");
  light->AddComponent<Rigidbody>()->SetMass(1e-38f);
  auto* heavy = Box({0, 1.6f, 0}, {1, 1, 1}, "Heavy");
  heavy->AddComponent<Rigidbody>()->SetMass(1e6f);
  LogCapture log;
  bool allFinite = true;
  for (int i = 0; i < 100; ++i) {
    engine.Frame(kDt);
    allFinite = allFinite && Finite(Pos(light)) && Finite(Pos(heavy));
  }
  EXPECT_TRUE(allFinite);
  EXPECT_GE(log.Count(LogKind::Error), 1);
  EXPECT_LE(log.Count(LogKind::Error), 2) << "one per broken body";
  EXPECT_TRUE(Finite(Body(light).Velocity()));
  EXPECT_TRUE(Finite(Body(heavy).Velocity()));
}

}  // namespace
