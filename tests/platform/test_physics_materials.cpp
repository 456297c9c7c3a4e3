// Friction of touching colliders as their materials combine it, whether the
// pair is combined by the library's own product (colliders sharing the most
// common material, or all multiplying) or by the contact callback (the
// others), and after a shared material changes at run time.
#include <cmath>
#include <vector>

#include "physics_fixture.h"
#include "platform/physics/physics_material.h"

using namespace platform;
using namespace physics_test;

namespace {

using PhysicsMaterialTest = PhysicsTest;
using M = PhysicsMaterialCombine;

constexpr float kPush = 5.f;  // m/s along x
constexpr float kGravity = 9.81f;

// A box pushed along the ground slides v² / (2 μ g) before it stops.
float ExpectedSlide(float mu) { return kPush * kPush / (2 * mu * kGravity); }

PhysicsMaterial* Material(Engine& engine, const char* id, float friction, M mode) {
  auto* m = engine.Assets().Create<PhysicsMaterial>(id);
  m->dynamicFriction = m->staticFriction = friction;
  m->frictionCombine = mode;
  return m;
}

struct Slider {
  SceneObject* box;
  float startX;
  float mu;  // combined friction expected with the ground
};

// Boxes with their own materials slide side by side on one ground; each
// must stop where its combined friction says.
TEST_F(PhysicsMaterialTest, BoxesSlideAsTheirCombinedFrictionSays) {
  struct Case {
    const char* name;
    float friction;  // the box's material; < 0: none (the default, 0.6 averaging)
    M mode;
    float mu;
  } cases[] = {
      {"default on default", -1, M::Average, 0.6f},
      {"average with the default", 0.2f, M::Average, 0.4f},
      {"multiply wins over average", 0.5f, M::Multiply, 0.3f},
      {"minimum wins over average", 0.3f, M::Minimum, 0.3f},
      {"maximum wins", 0.9f, M::Maximum, 0.9f},
  };
  Ground();
  std::vector<Slider> sliders;
  float z = -8;
  for (const Case& c : cases) {
    auto* box = Box({-15, 0.25f, z}, {0.5f, 0.5f, 0.5f}, c.name);
    if (c.friction >= 0) box->GetComponent<Collider>()->SetSharedMaterial(Material(engine, c.name, c.friction, c.mode));
    box->AddComponent<Rigidbody>();
    sliders.push_back({box, -15, c.mu});
    z += 3;
  }
  Run(0.5f);
  for (Slider& s : sliders) Body(s.box).SetVelocity({kPush, 0, 0});
  Run(3);
  for (const Slider& s : sliders) {
    SCOPED_TRACE(s.box->Name());
    float slid = Pos(s.box).x - s.startX;
    EXPECT_NEAR(slid, ExpectedSlide(s.mu), 0.15f * ExpectedSlide(s.mu));
  }
}

// Every collider shares one material (the library's product does all the
// combining); changing its friction at run time changes every slide.
TEST_F(PhysicsMaterialTest, SharedMaterialFrictionChangeReachesEveryPair) {
  for (M mode : {M::Average, M::Multiply}) {
    SCOPED_TRACE(mode == M::Average ? "averaging" : "multiplying");
    Engine engine(Config());
    auto* mat = Material(engine, "shared", 0.6f, mode);
    auto* ground = engine.CreateObject("Ground");
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    auto* g = ground->AddComponent<BoxCollider>();
    g->SetSize({40, 1, 40});
    g->SetSharedMaterial(mat);
    auto slide = [&](float z) {
      auto* box = engine.CreateObject("Box");
      box->GetTransform().SetPosition({-15, 0.25f, z});
      auto* c = box->AddComponent<BoxCollider>();
      c->SetSize({0.5f, 0.5f, 0.5f});
      c->SetSharedMaterial(mat);
      auto* body = box->AddComponent<Rigidbody>();
      for (int i = 0; i < 25; ++i) engine.Frame(kDt);
      body->SetVelocity({kPush, 0, 0});
      for (int i = 0; i < 200; ++i) engine.Frame(kDt);
      return box->GetTransform().Position().x + 15;
    };
    float mu1 = mode == M::Average ? 0.6f : 0.36f;
    EXPECT_NEAR(slide(-3), ExpectedSlide(mu1), 0.15f * ExpectedSlide(mu1));
    mat->dynamicFriction = 0.9f;  // the shared values change; no call needed
    float mu2 = mode == M::Average ? 0.9f : 0.81f;
    EXPECT_NEAR(slide(3), ExpectedSlide(mu2), 0.15f * ExpectedSlide(mu2));
  }
}

}  // namespace
