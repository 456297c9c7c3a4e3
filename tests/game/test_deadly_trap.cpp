// A hazard breaks the ball on contact whether its collider sits on the
// hazard itself or only on its first child (the shipped hazards' layout),
// and a clone of a woken hazard keeps a single relay.
#include "game/play/deadly_trap.h"
#include "game/play/player_ball.h"
#include "pinata_fixture.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

using namespace game;
using pinata_test::PinataTest;

namespace {

// A hazard at z 4 on the ball's path, its box on itself or on its child "Body".
platform::SceneObject* MakeHazard(platform::Engine& engine, bool boxOnChild) {
  auto* hazard = engine.CreateObject("Trap");
  hazard->SetActive(false);
  hazard->GetTransform().SetPosition({0, 1, 4});
  hazard->AddComponent<DeadlyTrap>();
  auto* body = engine.CreateObject("Body", &hazard->GetTransform());
  (boxOnChild ? body : hazard)->AddComponent<platform::BoxCollider>();
  hazard->SetActive(true);
  return hazard;
}

TEST_F(PinataTest, TheBallRollingIntoAHazardLosesWhereverTheHazardsBoxSits) {
  for (bool boxOnChild : {false, true}) {
    gm->endedLost = false;
    engine.GetTime().SetTimeScale(1);  // the loss before slowed it down
    platform::SceneObject* hazard = MakeHazard(engine, boxOnChild);
    platform::SceneObject* ball = MakeBall({0, 1, 0});
    ball->GetComponent<PlayerBall>()->SetEnabled(false);  // pushed by hand below
    auto* body = ball->GetComponent<platform::Rigidbody>();
    body->SetUseGravity(false);
    body->SetVelocity({0, 0, 6});
    for (int i = 0; i < 60 && !gm->endedLost; ++i) engine.Frame(1.f / 60.f);
    EXPECT_TRUE(gm->endedLost) << (boxOnChild ? "box on the first child" : "box on the hazard");
    engine.Destroy(hazard);
    engine.Destroy(ball);
    engine.Frame(1.f / 60.f);
  }
}

TEST_F(PinataTest, AnotherObjectTouchingAHazardChangesNothingAndACloneKeepsOneRelay) {
  platform::SceneObject* hazard = MakeHazard(engine, true);
  auto* crate = engine.CreateObject("Crate");
  crate->GetTransform().SetPosition({0, 1, 0});
  crate->AddComponent<platform::BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
  auto* body = crate->AddComponent<platform::Rigidbody>();
  body->SetUseGravity(false);
  body->SetVelocity({0, 0, 6});
  for (int i = 0; i < 60; ++i) engine.Frame(1.f / 60.f);
  EXPECT_FALSE(gm->endedLost);

  platform::SceneObject* clone = engine.Instantiate(*hazard, {3, 1, 4}, glm::quat(1, 0, 0, 0), nullptr);
  engine.Frame(1.f / 60.f);
  platform::SceneObject* cloneBody = clone->FindChild("Body");
  ASSERT_NE(cloneBody, nullptr);
  int relays = 0;
  for (platform::Component* c : cloneBody->Components()) relays += c->Type().name == "DeadlyTrapBody";
  EXPECT_EQ(relays, 1);
}

}  // namespace
