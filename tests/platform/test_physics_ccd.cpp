// Continuous collision for fast thin bodies: a burst of coins fired at up to
// 18 m/s onto a ground slab, a stand and a road passes through none of them
// with continuous collision, while discrete collision loses some; the
// static-only mode ignores bodies that the dynamic mode stops at; and coins
// and bricks with continuous collision still settle and fall asleep.
#include <cmath>
#include <string>
#include <vector>

#include "physics_fixture.h"
#include "platform/base/log.h"
#include "platform/scene/json_fields.h"

using namespace platform;
using namespace physics_test;

namespace {

using PhysicsCcdTest = PhysicsTest;
using Mode = CollisionDetectionMode;

constexpr float kCoinRadius = 0.15f, kCoinThickness = 0.04f;

SceneObject* Coin(Engine& engine, const glm::vec3& pos, const glm::vec3& euler, Mode mode) {
  auto* coin = engine.CreateObject("Coin");
  coin->GetTransform().SetPosition(pos);
  coin->GetTransform().SetEulerAngles(euler);
  coin->AddComponent<MeshCollider>()->SetDisc(kCoinRadius, kCoinThickness);
  auto* body = coin->AddComponent<Rigidbody>();
  body->SetMass(0.05f);
  body->SetCollisionDetection(mode);
  return coin;
}

struct Obstacle {
  const char* name;
  glm::vec3 size;  // a static box whose top is at y = 0
};

// 150 coins, 3 m above the obstacle's top, fired down at 10..18 m/s with
// tilts and spins as a strike flings them. Returns how many end up under
// it.
int FireBurst(const Obstacle& obstacle, Mode mode) {
  EngineConfig cfg;
  cfg.loadContent = false;
  Engine engine(cfg);
  auto* slab = engine.CreateObject(obstacle.name);
  slab->GetTransform().SetPosition({0, -obstacle.size.y * 0.5f, 0});
  slab->AddComponent<BoxCollider>()->SetSize(obstacle.size);
  std::vector<SceneObject*> coins;
  for (int i = 0; i < 150; ++i) {
    float u = float(i % 15) / 14.f, w = float(i / 15) / 9.f;
    glm::vec3 pos((u - 0.5f) * (obstacle.size.x - 0.6f), 3.f + 0.05f * float(i % 7),
                  (w - 0.5f) * (obstacle.size.z - 0.6f));
    auto* coin = Coin(engine, pos, {float(i * 37 % 180), float(i * 11 % 360), float(i * 23 % 90)}, mode);
    auto& body = *coin->GetComponent<Rigidbody>();
    float speed = 10.f + 8.f * float(i % 9) / 8.f;
    body.SetVelocity({0.5f * std::sin(float(i)), -speed, 0.5f * std::cos(float(i))});
    body.SetAngularVelocity({float(i % 5) * 3.f, float(i % 3), float(i % 4) * 2.f});
    coins.push_back(coin);
  }
  for (int i = 0; i < 100; ++i) engine.Frame(PhysicsTest::kDt);
  // Through it, not off its edge: under its footprint.
  int lost = 0;
  for (SceneObject* c : coins) {
    glm::vec3 p = c->GetTransform().Position();
    bool under = std::abs(p.x) < obstacle.size.x * 0.5f && std::abs(p.z) < obstacle.size.z * 0.5f;
    lost += under && p.y < -obstacle.size.y ? 1 : 0;
  }
  return lost;
}

TEST(PhysicsCcd, FastCoinsNeverPassThroughSlabStandOrRoad) {
  const Obstacle obstacles[] = {
      {"Ground", {12, 1, 12}},
      {"Stand", {6, 0.3f, 6}},
      {"Road", {8, 0.1f, 20}},
  };
  int lostDiscrete = 0;
  for (const Obstacle& o : obstacles) {
    SCOPED_TRACE(o.name);
    EXPECT_EQ(FireBurst(o, Mode::Continuous), 0);
    EXPECT_EQ(FireBurst(o, Mode::ContinuousDynamic), 0);
    lostDiscrete += FireBurst(o, Mode::Discrete);
  }
  EXPECT_GT(lostDiscrete, 0) << "the burst is fast enough to show what continuous collision prevents";
}

// A plate that is a body of its own, lying on the static ground: the
// static-only mode sweeps past it (a coin may step over it into the plate
// or under it), the dynamic mode stops at it.
TEST_F(PhysicsCcdTest, OnlyTheDynamicModeSweepsAgainstBodies) {
  auto fire = [](Mode mode) {
    EngineConfig cfg;
    cfg.loadContent = false;
    Engine engine(cfg);
    auto* ground = engine.CreateObject("Ground");
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
    auto* plate = engine.CreateObject("Plate");
    plate->GetTransform().SetPosition({0, 0.1f, 0});
    plate->AddComponent<BoxCollider>()->SetSize({10, 0.2f, 10});
    plate->AddComponent<Rigidbody>()->SetMass(50);
    std::vector<SceneObject*> coins;
    for (int i = 0; i < 20; ++i) {
      auto* coin = Coin(engine, {float(i % 5) - 2, 2.2f + 0.07f * float(i), float(i / 5) - 1.5f}, {0, 0, 0}, mode);
      coin->GetComponent<Rigidbody>()->SetVelocity({0, -18, 0});
      coins.push_back(coin);
    }
    for (int i = 0; i < 50; ++i) engine.Frame(PhysicsTest::kDt);
    float top = plate->GetTransform().Position().y + 0.1f;
    int into = 0;
    for (SceneObject* c : coins) into += c->GetTransform().Position().y < top - 0.05f ? 1 : 0;
    return into;
  };
  EXPECT_EQ(fire(Mode::ContinuousDynamic), 0);
  EXPECT_GT(fire(Mode::Continuous), 0);
}

// The library predicts contacts for fast bodies and keeps them until its
// next step; a body leaving the world in between (a coin collected) must
// not leave them behind. The shared material changes every frame, so the
// next step's pass over the existing contacts reads every one of them: under
// AddressSanitizer a contact left pointing at the removed coin's shape fails.
TEST_F(PhysicsCcdTest, AFastBodyLeavingTheWorldLeavesNoPredictedContactBehind) {
  auto* mat = engine.Assets().Create<PhysicsMaterial>("coinMat");
  auto* ground = engine.CreateObject("Ground");
  ground->GetTransform().SetPosition({0, -0.5f, 0});
  auto* groundBox = ground->AddComponent<BoxCollider>();
  groundBox->SetSize({20, 1, 20});
  groundBox->SetSharedMaterial(mat);
  std::vector<SceneObject*> coins;
  for (int i = 0; i < 40; ++i) {
    auto* coin = Coin(engine, {float(i % 8) - 3.5f, 0.6f + 0.02f * float(i), float(i / 8) - 2.f}, {0, 0, 0},
                      Mode::ContinuousDynamic);
    coin->GetComponent<MeshCollider>()->SetSharedMaterial(mat);
    coin->GetComponent<Rigidbody>()->SetVelocity({0, -18, 0});
    coins.push_back(coin);
  }
  for (int frame = 0; frame < 40; ++frame) {
    engine.Frame(kDt);
    // Between steps: one coin goes, and the material moves on.
    if (frame < int(coins.size())) coins[frame]->SetActive(false);
    mat->dynamicFriction = mat->staticFriction = 0.2f + 0.01f * float(frame % 20);
    mat->bounciness = 0.01f * float(frame % 10);
  }
  for (int i = 0; i < 40; ++i) engine.Frame(kDt);
  for (SceneObject* c : coins) {
    if (c->ActiveSelf()) {
      EXPECT_GT(c->GetTransform().Position().y, -0.1f) << "a coin passed into the ground";
    }
  }
}

// The static-only sweeps find what they may stop at in a tree of the static
// and kinematic colliders kept beside the library's own: a thin road that
// moved, is a kinematic body, or joined the world after the burst was fired
// stops every coin; one that left the world stops none (and leaves nothing
// behind in that tree).
TEST(PhysicsCcd, StaticOnlySweepsFollowTheRoadsHistory) {
  enum class History { Moved, Kinematic, AddedLate, Removed };
  struct Case {
    const char* name;
    History history;
  } cases[] = {
      {"moved into place", History::Moved},
      {"a kinematic body", History::Kinematic},
      {"added after the burst was fired", History::AddedLate},
      {"removed before the coins arrive", History::Removed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineConfig cfg;
    cfg.loadContent = false;
    Engine engine(cfg);
    auto makeRoad = [&] {
      auto* road = engine.CreateObject("Road");
      road->GetTransform().SetPosition(c.history == History::Moved ? glm::vec3(30, 5, 0) : glm::vec3(0, -0.05f, 0));
      road->AddComponent<BoxCollider>()->SetSize({8, 0.1f, 8});
      if (c.history == History::Kinematic) road->AddComponent<Rigidbody>()->SetIsKinematic(true);
      return road;
    };
    SceneObject* road = c.history == History::AddedLate ? nullptr : makeRoad();
    // Bodies falling all the way, so that the sweeps have bodies to pass.
    for (int i = 0; i < 30; ++i) {
      auto* brick = engine.CreateObject("Brick");
      brick->GetTransform().SetPosition({float(i % 6) - 2.5f, 1.f + 0.4f * float(i / 6), 3.5f});
      brick->AddComponent<BoxCollider>()->SetSize({0.3f, 0.3f, 0.3f});
      brick->AddComponent<Rigidbody>();
    }
    std::vector<SceneObject*> coins;
    for (int i = 0; i < 30; ++i) {
      auto* coin = Coin(engine, {float(i % 6) - 2.5f, 2.5f + 0.05f * float(i), float(i / 6) - 2.f},
                        {float(i * 37 % 180), 0, float(i * 23 % 90)}, Mode::Continuous);
      coin->GetComponent<Rigidbody>()->SetVelocity({0, -18, 0});
      coins.push_back(coin);
    }
    engine.Frame(PhysicsTest::kDt);
    if (c.history == History::Moved) road->GetTransform().SetPosition({0, -0.05f, 0});
    if (c.history == History::AddedLate) road = makeRoad();
    if (c.history == History::Removed) engine.DestroyImmediate(road);
    for (int i = 0; i < 60; ++i) engine.Frame(PhysicsTest::kDt);
    int under = 0;
    for (SceneObject* coin : coins) under += coin->GetTransform().Position().y < -0.1f ? 1 : 0;
    if (c.history == History::Removed)
      EXPECT_EQ(under, int(coins.size()));
    else
      EXPECT_EQ(under, 0);
  }
}

// Coins and bricks with continuous collision dropped as a burst come to
// rest on the ground, lie in it no deeper than a discrete coin, and all
// fall asleep: the sweeps add no jitter.
TEST_F(PhysicsCcdTest, ContinuousCoinsAndBricksSettleAndSleep) {
  for (Mode mode : {Mode::Continuous, Mode::ContinuousDynamic}) {
    SCOPED_TRACE(int(mode));
    EngineConfig cfg;
    cfg.loadContent = false;
    Engine engine(cfg);
    auto* ground = engine.CreateObject("Ground");
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
    std::vector<SceneObject*> pieces;
    for (int i = 0; i < 24; ++i) {
      float a = float(i) * 0.2618f;
      glm::vec3 p(std::cos(a) * 2.f, 0.8f + 0.15f * float(i), std::sin(a) * 2.f);
      SceneObject* o = nullptr;
      if (i % 2) {
        o = Coin(engine, p, {float(i) * 17.f, 0, float(i) * 7.f}, mode);
      } else {
        o = engine.CreateObject("Brick");
        o->GetTransform().SetPosition(p);
        o->GetTransform().SetEulerAngles({0, float(i) * 23.f, 0});
        o->AddComponent<BoxCollider>()->SetSize({0.3f, 0.2f, 0.3f});
        auto* body = o->AddComponent<Rigidbody>();
        body->SetMass(0.3f);
        body->SetCollisionDetection(mode);
      }
      o->GetComponent<Rigidbody>()->SetVelocity({0, -8, 0});
      pieces.push_back(o);
    }
    for (int i = 0; i < 500; ++i) engine.Frame(kDt);
    for (SceneObject* o : pieces) {
      EXPECT_TRUE(o->GetComponent<Rigidbody>()->IsSleeping()) << o->Name() << " at " << o->GetTransform().Position().y;
      EXPECT_GT(o->GetTransform().Position().y, 0.017f) << o->Name() << " not in the ground";
    }
  }
}

// Designers set the mode in scene data, by name; an unknown name is an error
// and the body stays discrete.
TEST_F(PhysicsCcdTest, ModeIsReadFromSceneData) {
  struct Case {
    const char* json;
    Mode expected;
    bool ok;
  } cases[] = {
      {R"({"collisionDetection": "Continuous"})", Mode::Continuous, true},
      {R"({"collisionDetection": "ContinuousDynamic"})", Mode::ContinuousDynamic, true},
      {R"({"collisionDetection": "Sideways"})", Mode::Discrete, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto* o = engine.CreateObject("Coin");
    o->SetActive(false);
    auto* body = o->AddComponent<Rigidbody>();
    JsonFieldReader reader(engine.Settings());
    EXPECT_EQ(reader.ReadFields(nlohmann::json::parse(c.json), *body, "test"), c.ok);
    EXPECT_EQ(body->CollisionDetection(), c.expected);
  }
}

TEST_F(PhysicsCcdTest, UnknownModeIsRefused) {
  auto* ball = Ball({0, 1, 0});
  auto& body = Body(ball);
  body.SetCollisionDetection(Mode::ContinuousDynamic);
  LogCapture log;  // the refusal is this test's to see, not the terminal's
  body.SetCollisionDetection(Mode(7));
  EXPECT_EQ(body.CollisionDetection(), Mode::ContinuousDynamic);
  EXPECT_EQ(log.Count(LogKind::Error), 1);
  EXPECT_TRUE(log.Contains("unknown collision detection mode 7"));
}

}  // namespace
