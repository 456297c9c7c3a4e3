// Rigid bodies, colliders, materials, joints and contact hooks in small real
// worlds stepped at 50 Hz.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "physics_fixture.h"
#include "platform/base/log.h"

using namespace platform;
using namespace physics_test;

// Builds small scenes from real engine objects, steps them and checks where bodies end up, which
// hooks ran and what was logged. ContactLog, registered here, is the listening component: it
// counts contact and trigger hooks and can run a callback inside one. Most tests share a fixture
// that owns the engine: they create objects, step with Run or Frame, then read poses and counters.
// The settings tests build their own Engine instead, because project.json has to be written before
// the engine is constructed on it.
RS_REGISTER(physics_test::ContactLog);

namespace {

using PhysicsWorldTest = PhysicsTest;

// The hello-world of the layer: a ball falls on the ground and stays there.
TEST_F(PhysicsWorldTest, BallLandsOnGroundAndRests) {
  Ground();
  auto* ball = Ball({0, 3, 0});
  auto* log = ball->AddComponent<ContactLog>();
  Run(3);
  // The ball's radius is 0.5 and the ground's surface is at y = 0, so its centre rests at 0.5.
  EXPECT_NEAR(Pos(ball).y, 0.5f, 0.03f);
  EXPECT_LT(glm::length(Body(ball).Velocity()), 0.05f);
  // One enter and no exit over the whole rest shows that small movements of a settled ball don't
  // break the contact and start it again.
  EXPECT_EQ(log->enter, 1);
  EXPECT_EQ(log->exit, 0);
  EXPECT_EQ(log->others.front(), "Ground");
  EXPECT_GT(log->lastImpulse.y, 0.f) << "impulse on the ball points up, away from the ground";
  EXPECT_GT(log->lastNormal.y, 0.9f);
}

TEST_F(PhysicsWorldTest, PairStartsOnceAndEndsOnce) {
  Ground();
  auto* ball = Ball({0, 1, 0});
  auto* log = ball->AddComponent<ContactLog>();
  // Both sides of the pair listen, since each object must be told of the same contact.
  auto* groundLog = engine.Find("Ground")->AddComponent<ContactLog>();
  Run(2);
  EXPECT_EQ(log->enter, 1);
  EXPECT_EQ(groundLog->enter, 1);
  EXPECT_GT(log->stay, 10);
  // With no gravity and no speed the ball hangs where it is put, so the exit can't be followed by
  // a second enter before it is checked.
  Body(ball).SetUseGravity(false);
  Body(ball).SetVelocity({0, 0, 0});
  Body(ball).SetPosition({0, 5, 0});
  Run(0.2f);
  EXPECT_EQ(log->exit, 1);
  EXPECT_EQ(groundLog->exit, 1);
  // Touching again starts again.
  Body(ball).SetUseGravity(true);
  // The ball still has to fall from y = 5, so the run must be long enough for it to land.
  Run(2);
  EXPECT_EQ(log->enter, 2);
}

TEST_F(PhysicsWorldTest, TriggerReportsEntryOncePerCrossing) {
  auto* zone = Box({0, 0, 0}, {1, 2, 2}, "Zone");
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* zoneLog = zone->AddComponent<ContactLog>();
  auto* ball = Ball({-4, 0, 0}, 0.25f);
  Body(ball).SetUseGravity(false);
  auto* ballLog = ball->AddComponent<ContactLog>();
  // A few steps with the ball at rest outside the zone come first, so the crossing starts from a
  // settled world.
  Run(0.1f);
  Body(ball).SetVelocity({5, 0, 0});
  // At speed 5 the ball covers 8 units, from x = -4 to about 4. It overlaps the zone from -0.75 to
  // 0.75, about 15 steps, which leaves room for stay calls between enter and exit.
  Run(1.6f);
  EXPECT_GT(Pos(ball).x, 2.f);
  EXPECT_EQ(zoneLog->triggerEnter, 1);
  EXPECT_EQ(zoneLog->triggerExit, 1);
  EXPECT_GT(zoneLog->triggerStay, 0);
  EXPECT_EQ(ballLog->triggerEnter, 1);
  EXPECT_EQ(ballLog->enter, 0) << "a trigger is no collision";
  EXPECT_NEAR(Body(ball).Velocity().x, 5.f, 1e-3f) << "a trigger pushes nothing";
  // The way back crosses the zone a second time, so each counter goes up by one more.
  Body(ball).SetVelocity({-5, 0, 0});
  Run(1.6f);
  EXPECT_EQ(zoneLog->triggerEnter, 2);
  EXPECT_EQ(zoneLog->triggerExit, 2);
}

TEST_F(PhysicsWorldTest, CompoundChildMovesWithBodyAndLeavesWhenDeactivated) {
  auto* carrier = engine.CreateObject("Carrier");
  auto* body = carrier->AddComponent<Rigidbody>();
  body->SetIsKinematic(true);
  // The log sits on the body's object and not on the shelf, which is the object that has the
  // collider.
  auto* logOnBody = carrier->AddComponent<ContactLog>();
  auto* shelf = engine.CreateObject("Shelf", &carrier->GetTransform());
  shelf->GetTransform().SetLocalPosition({3, 0, 0});
  auto* shelfBox = shelf->AddComponent<BoxCollider>();
  shelfBox->SetSize({2, 0.2f, 2});
  // The collider knows its body as soon as it is added, before any step.
  EXPECT_EQ(shelfBox->AttachedRigidbody(), body);

  auto* ball = Ball({3, 1, 0}, 0.2f);
  Run(1.5f);
  // The shelf's top is at 0.1 and the ball's radius is 0.2, so it rests at 0.3.
  EXPECT_NEAR(Pos(ball).y, 0.3f, 0.03f) << "rests on the child shape";
  EXPECT_EQ(logOnBody->enter, 1) << "the body's object hears its child's contacts";

  // Move the body: the child shape goes with it.
  body->MovePosition({0, 0, 5});
  Run(0.1f);
  RaycastHit hit;
  ASSERT_TRUE(World().Raycast({3, 5, 5}, {0, -1, 0}, &hit));
  EXPECT_EQ(hit.collider.Get(), shelfBox);
  EXPECT_EQ(hit.rigidbody.Get(), body);
  // Another object may still be under this ray, so a hit is allowed; it fails only if the shelf is
  // found at its old place.
  EXPECT_FALSE(World().Raycast({3, 5, 0}, {0, -1, 0}, &hit, 10, LayerMask(~0u)) && hit.collider.Get() == shelfBox);

  // No step runs between switching the shelf off or on and the rays, so queries must see both
  // changes at once.
  shelf->SetActive(false);
  EXPECT_FALSE(World().Raycast({3, 5, 5}, {0, -1, 0}, &hit) && hit.collider.Get() == shelfBox);
  shelf->SetActive(true);
  EXPECT_TRUE(World().Raycast({3, 5, 5}, {0, -1, 0}, &hit));
}

// Children leaving a body in one frame: the body drops them from its shape
// in place, and the children that stay keep colliding, being hit by queries
// and moving with the body, each still known as itself.
TEST_F(PhysicsWorldTest, ChildrenLeavingABodyTogetherLeaveTheOthersWhole) {
  auto* carrier = engine.CreateObject("Carrier");
  auto* body = carrier->AddComponent<Rigidbody>();
  body->SetIsKinematic(true);
  std::vector<SceneObject*> shelves;
  std::vector<BoxCollider*> boxes;
  std::vector<SceneObject*> balls;
  for (int i = 0; i < 5; ++i) {
    // The shelves stand at x = -4, -2, 0, 2 and 4. At 1.5 wide they leave gaps of 0.5, so a ball
    // has no neighbour to rest on when its own shelf goes.
    const float x = -4.f + 2.f * float(i);
    shelves.push_back(engine.CreateObject("Shelf" + std::to_string(i), &carrier->GetTransform()));
    shelves.back()->GetTransform().SetLocalPosition({x, 0, 0});
    boxes.push_back(shelves.back()->AddComponent<BoxCollider>());
    boxes.back()->SetSize({1.5f, 0.2f, 1.5f});
    balls.push_back(Ball({x, 1, 0}, 0.2f, ("Ball" + std::to_string(i)).c_str()));
  }
  Run(1.5f);
  // The balls must all be resting first, or a later fall would prove nothing about the shelves.
  for (auto* b : balls) ASSERT_NEAR(Pos(b).y, 0.3f, 0.03f);
  // The first and a middle one leave together, so the shape's last child
  // takes a freed place.
  shelves[0]->SetActive(false);
  shelves[2]->SetActive(false);
  Run(0.6f);
  for (int i : {0, 2}) EXPECT_LT(Pos(balls[i]).y, -0.5f) << "ball " << i << " lost its shelf";
  for (int i : {1, 3, 4}) EXPECT_NEAR(Pos(balls[i]).y, 0.3f, 0.03f) << "ball " << i << " still rests";
  RaycastHit hit;
  for (int i = 0; i < 5; ++i) {
    const float x = -4.f + 2.f * float(i);
    const bool gone = i == 0 || i == 2;
    // The ray starts at z = 0.5, beside the balls of radius 0.2 at z = 0 but still over the shelf,
    // which reaches z = 0.75. So it can hit a shelf without hitting its ball.
    const bool any = World().Raycast({x, 0.5f, 0.5f}, {0, -1, 0}, &hit, 2.f);
    EXPECT_EQ(any, !gone) << "shelf " << i;
    if (any && !gone) {
      // Comparing the collider, not just the hit, catches a child that took over a freed place but
      // is still known by the old one.
      EXPECT_EQ(hit.collider.Get(), boxes[size_t(i)]) << "shelf " << i;
    }
  }
  // The others still go with the body...
  body->MovePosition({0, 0, 5});
  Run(0.1f);
  // Shelf 4 is checked because it was the last child, the one that may have changed places.
  ASSERT_TRUE(World().Raycast({4, 5, 5}, {0, -1, 0}, &hit));
  EXPECT_EQ(hit.collider.Get(), boxes[4]);
  // ...and one coming back is part of it again.
  shelves[2]->SetActive(true);
  ASSERT_TRUE(World().Raycast({0, 5, 5}, {0, -1, 0}, &hit));
  EXPECT_EQ(hit.collider.Get(), boxes[2]);
}

TEST_F(PhysicsWorldTest, DeactivatedChildStopsColliding) {
  auto* carrier = engine.CreateObject("Carrier");
  carrier->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* shelf = engine.CreateObject("Shelf", &carrier->GetTransform());
  // This is the body's single shape, so switching it off leaves the body with none.
  shelf->AddComponent<BoxCollider>()->SetSize({2, 0.2f, 2});
  auto* ball = Ball({0, 1, 0}, 0.2f);
  Run(1.5f);
  EXPECT_NEAR(Pos(ball).y, 0.3f, 0.03f);
  shelf->SetActive(false);
  Run(0.5f);
  EXPECT_LT(Pos(ball).y, -0.5f);
}

TEST_F(PhysicsWorldTest, ColliderUnderNewBodyJoinsItAndReturnsWhenBodyGoes) {
  auto* parent = engine.CreateObject("Parent");
  auto* parentBody = parent->AddComponent<Rigidbody>();
  auto* child = engine.CreateObject("Child", &parent->GetTransform());
  auto* box = child->AddComponent<BoxCollider>();
  EXPECT_EQ(box->AttachedRigidbody(), parentBody);
  auto* own = child->AddComponent<Rigidbody>();
  // The nearest body up the hierarchy owns the collider, so the child's own body takes it from the
  // parent's.
  EXPECT_EQ(box->AttachedRigidbody(), own);
  // DestroyImmediate has its effect before it returns; the collider must already be back with the
  // parent's body on the next line.
  engine.DestroyImmediate(own);
  EXPECT_EQ(box->AttachedRigidbody(), parentBody);
  engine.DestroyImmediate(parentBody);
  EXPECT_EQ(box->AttachedRigidbody(), nullptr);
  RaycastHit hit;
  // With no body left the collider still takes part in the world by itself, and queries must find
  // it.
  EXPECT_TRUE(World().Raycast({0, 5, 0}, {0, -1, 0}, &hit));
  EXPECT_EQ(hit.collider.Get(), box);
}

TEST_F(PhysicsWorldTest, LayerMatrixFiltersContacts) {
  Ground(8);
  World().IgnoreLayerCollision(8, 9);
  // Set as (8, 9) and read as (9, 8): the order of the two layers must not matter.
  EXPECT_TRUE(World().GetIgnoreLayerCollision(9, 8));
  auto* ghost = Ball({0, 1, 0}, 0.5f, "Ghost");
  ghost->SetLayer(9);
  // Solid keeps another layer and shows that the ground still holds what isn't filtered.
  auto* solid = Ball({3, 1, 0}, 0.5f, "Solid");
  Run(1.5f);
  EXPECT_LT(Pos(ghost).y, -1.f);
  EXPECT_NEAR(Pos(solid).y, 0.5f, 0.03f);
  // A layer change at run time applies at the next step.
  solid->SetLayer(9);
  Run(1);
  // The ball was already resting, so the new layer must end an existing contact, not just prevent
  // new ones.
  EXPECT_LT(Pos(solid).y, -1.f);
}

TEST_F(PhysicsWorldTest, IgnoredPairPassesThrough) {
  auto* ground = Ground();
  auto* ghost = Ball({0, 1, 0}, 0.5f, "Ghost");
  auto* solid = Ball({3, 1, 0}, 0.5f, "Solid");
  World().IgnoreCollision(*ghost->GetComponent<Collider>(), *ground->GetComponent<Collider>());
  // The pair is asked for in the opposite order to the one it was set in, and must still be found.
  EXPECT_TRUE(World().GetIgnoreCollision(*ground->GetComponent<Collider>(), *ghost->GetComponent<Collider>()));
  Run(1.5f);
  EXPECT_LT(Pos(ghost).y, -1.f);
  EXPECT_NEAR(Pos(solid).y, 0.5f, 0.03f);
}

TEST_F(PhysicsWorldTest, IgnoringAPairAlreadyTouchingSeparatesIt) {
  auto* ground = Ground();
  auto* ball = Ball({0, 0.5f, 0});
  // The ball first rests for a second, so the pair is ignored while its contact already exists.
  Run(1);
  EXPECT_NEAR(Pos(ball).y, 0.5f, 0.03f);
  World().IgnoreCollision(*ball->GetComponent<Collider>(), *ground->GetComponent<Collider>());
  Run(1);
  // Falling through shows that the old contact is dropped and the resting ball moves again without
  // being woken by the test.
  EXPECT_LT(Pos(ball).y, -1.f);
}

TEST_F(PhysicsWorldTest, HangingJointSettlesSwingsAndDropsWhenDestroyed) {
  auto* bob = Ball({0, 0, 0}, 0.2f, "Bob");
  auto& body = Body(bob);
  // The damping takes energy out of the swing, which is what lets the bob come to rest within the
  // later run.
  body.SetDrag(0.5f);
  body.SetAngularDrag(0.5f);
  auto* joint = bob->AddComponent<ConfigurableJoint>();
  // The anchor is in the bob's own space, so the pivot is 1 above its centre and the bob hangs
  // from it at length 1.
  joint->anchor = {0, 1, 0};
  joint->xMotion = joint->yMotion = joint->zMotion = JointMotion::Locked;
  Run(3);
  EXPECT_TRUE(joint->IsActiveInWorld());
  // No body is connected, so the joint fills in the world point it hangs from: here (0, 1, 0).
  EXPECT_NEAR(joint->connectedAnchor.y, 1.f, 1e-4f);
  EXPECT_NEAR(Pos(bob).y, 0.f, 0.02f);
  EXPECT_NEAR(Pos(bob).x, 0.f, 0.02f);

  body.AddForce({2, 0, 0}, ForceMode::Impulse);
  Run(0.25f);
  glm::vec3 p = Pos(bob);
  EXPECT_GT(p.x, 0.2f) << "swings when pushed";
  // The locked axes hold the anchor point but leave the turning free, so the centre keeps its
  // distance of 1 while it moves sideways.
  EXPECT_NEAR(glm::length(p - glm::vec3(0, 1, 0)), 1.f, 0.03f) << "on a circle about the anchor";
  Run(8);
  EXPECT_NEAR(Pos(bob).x, 0.f, 0.05f) << "settles below the anchor again";

  engine.Destroy(joint);
  Run(1);
  EXPECT_LT(Pos(bob).y, -2.f);
  // The count shows that the joint has left the world itself, not just its object.
  EXPECT_EQ(World().JointCount(), 0);
}

TEST_F(PhysicsWorldTest, JointConnectedBodyLocksDistance) {
  auto* top = Box({0, 3, 0}, {0.2f, 0.2f, 0.2f}, "Top");
  top->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* low = Ball({0, 2, 0}, 0.1f, "Low");
  auto* joint = low->AddComponent<ConfigurableJoint>();
  joint->xMotion = joint->yMotion = joint->zMotion = JointMotion::Locked;
  // The connected body is set after the component was added and its axes locked, and must still be
  // used when the world steps.
  joint->connectedBody = top->GetComponent<Rigidbody>();
  Body(low).AddForce({1, 0, 0}, ForceMode::VelocityChange);
  Run(1);
  // Low starts 1 below Top, and the sideways push must not change that distance.
  EXPECT_NEAR(glm::length(Pos(low) - Pos(top)), 1.f, 0.03f);
  EXPECT_TRUE(joint->IsActiveInWorld());
}

// Drops the ball from the given height and returns the highest point its centre reaches after
// landing. A first upward speed marks the landing and the next downward speed the top of the
// bounce. If the ball never moves up within 150 frames the result is 0, which callers read as no
// bounce.
float BounceHeight(PhysicsTest& t, SceneObject* ball, float from) {
  auto& body = PhysicsTest::Body(ball);
  // Position and speed are both reset, so one measurement doesn't carry over into the next.
  body.SetPosition({0, from, 0});
  body.SetVelocity({0, 0, 0});
  bool landed = false;
  float best = 0;
  for (int i = 0; i < 150; ++i) {
    t.engine.Frame(PhysicsTest::kDt);
    float v = body.Velocity().y;
    if (!landed && v > 0) landed = true;
    if (landed) best = std::max(best, PhysicsTest::Pos(ball).y);
    if (landed && v < 0) break;
  }
  return best;
}

TEST_F(PhysicsWorldTest, SharedMaterialChangeChangesBounce) {
  auto* mat = engine.Assets().Create<PhysicsMaterial>("bouncy");
  mat->bounciness = 0.f;
  auto* ground = Ground();
  ground->GetComponent<Collider>()->SetSharedMaterial(mat);
  auto* ball = Ball({0, 3, 0});
  ball->GetComponent<Collider>()->SetSharedMaterial(mat);
  // Lets the ball meet the ground once under the first values, so the later change has to reach
  // colliders already in use.
  Run(1);
  float dead = BounceHeight(*this, ball, 3);
  mat->bounciness = 0.8f;  // the shared values change; no call needed
  float lively = BounceHeight(*this, ball, 3);
  // The centre can't be lower than 0.5 on the ground, so 0.6 allows a bounce of at most 0.1.
  EXPECT_LT(dead, 0.6f);
  // A fall of 2.5 with bounciness 0.8 rises by about 0.64 of that, 1.6, putting the centre near
  // 2.1; 1.5 leaves room for losses.
  EXPECT_GT(lively, 1.5f);
  // Another material on one collider changes that one alone.
  auto* flat = engine.Assets().Create<PhysicsMaterial>("flat");
  // Minimum lets the less bouncy side decide, so the ground's 0.8 can't lift the ball.
  flat->bounceCombine = PhysicsMaterialCombine::Minimum;
  ball->GetComponent<Collider>()->SetSharedMaterial(flat);
  EXPECT_LT(BounceHeight(*this, ball, 3), 0.6f);
  // Giving the ball another material must leave the values of the shared one alone.
  EXPECT_FLOAT_EQ(mat->bounciness, 0.8f);
}

TEST(PhysicsMaterialCombine, HigherPriorityModeWins) {
  using M = PhysicsMaterialCombine;
  // With 0.2 and 0.8, Average gives 0.5, Minimum 0.2, Multiply 0.16 and Maximum 0.8, so each
  // result tells which mode was used. The cases rank them Average, Minimum, Multiply, Maximum,
  // from weakest to strongest, with the stronger mode on either side.
  struct Case {
    M a, b;
    float expected;
  } cases[] = {{M::Average, M::Average, 0.5f}, {M::Minimum, M::Average, 0.2f}, {M::Multiply, M::Minimum, 0.16f},
               {M::Maximum, M::Multiply, 0.8f}, {M::Average, M::Maximum, 0.8f}};
  for (auto& c : cases) EXPECT_NEAR(PhysicsMaterial::Combine(0.2f, c.a, 0.8f, c.b), c.expected, 1e-6f);
}

TEST_F(PhysicsWorldTest, FrozenAxesHoldAndClearAtRunTime) {
  auto* ball = Ball({0, 10, 0});
  auto& body = Body(ball);
  // Y stays free, so gravity still shows that the body is being simulated.
  body.SetConstraints(kFreezePositionX | kFreezePositionZ | kFreezeRotation);
  Run(0.1f);
  // Speed, force and torque are three separate ways to move a body, and the frozen axes must hold
  // against each of them.
  body.SetVelocity({3, 0, 3});
  body.AddForce({50, 0, 50});
  body.AddTorque({5, 5, 5}, ForceMode::Impulse);
  Run(0.5f);
  EXPECT_NEAR(Pos(ball).x, 0.f, 1e-4f);
  EXPECT_NEAR(Pos(ball).z, 0.f, 1e-4f);
  EXPECT_LT(Pos(ball).y, 9.f) << "the free axis still falls";
  EXPECT_LT(glm::length(body.AngularVelocity()), 1e-4f);
  // The ball is falling when the last axis is frozen, so its present speed must be stopped as
  // well.
  body.SetConstraints(kFreezeAll);
  float y = Pos(ball).y;
  Run(0.3f);
  EXPECT_NEAR(Pos(ball).y, y, 1e-4f);
  body.SetConstraints(kConstraintsNone);
  // The body must move again after the constraints are cleared; at speed 3 for 0.3 s it goes about
  // 0.9.
  body.SetVelocity({3, 0, 0});
  Run(0.3f);
  EXPECT_GT(Pos(ball).x, 0.5f);
}

TEST_F(PhysicsWorldTest, KinematicBodyPushesDynamicOne) {
  Ground();
  auto* pusher = Box({-2, 0.5f, 0}, {1, 1, 1}, "Pusher");
  auto* kin = pusher->AddComponent<Rigidbody>();
  kin->SetIsKinematic(true);
  auto* ball = Ball({0, 0.5f, 0});
  Run(0.5f);
  for (int i = 0; i < 100; ++i) {
    // Each target is 0.04 ahead of the present position, so 100 frames carry the pusher 4 units,
    // from x = -2 to 2.
    kin->MovePosition(kin->Position() + glm::vec3(0.04f, 0, 0));
    engine.Frame(kDt);
  }
  EXPECT_NEAR(Pos(pusher).x, 2.f, 0.01f) << "kinematic bodies go where they are moved";
  // The pusher's front ends at x = 2.5, so a ball with its centre beyond 2.4 has been pushed and
  // not passed through.
  EXPECT_GT(Pos(ball).x, 2.4f);
  // Gravity and the ground don't act on a kinematic body, so its height stays put.
  EXPECT_NEAR(Pos(pusher).y, 0.5f, 1e-4f);
}

TEST_F(PhysicsWorldTest, ThinCoinRestsOnGroundNotInIt) {
  Ground();
  auto* coin = engine.CreateObject("Coin");
  coin->GetTransform().SetPosition({0, 0.4f, 0});
  // The coin starts tilted so that it lands on its edge and has to tip over to lie flat.
  coin->GetTransform().SetEulerAngles({20, 0, 10});
  coin->AddComponent<MeshCollider>()->SetDisc(0.15f, 0.04f);
  coin->AddComponent<Rigidbody>()->SetMass(0.02f);
  Run(4);
  float y = Pos(coin).y;
  // The disc is 0.04 thick, so lying flat its centre is at 0.02; the limit allows 0.003 of
  // sinking.
  EXPECT_GT(y, 0.017f) << "not sunk into the ground";
  EXPECT_LT(y, 0.03f) << "lies flat on it";
  glm::vec3 up = coin->GetTransform().Up();
  // Either face may end up on top, hence the absolute value; 0.99 allows a tilt of about 8
  // degrees.
  EXPECT_GT(std::abs(up.y), 0.99f);
}

// Bricks and coins scattered on the ground, as a burst leaves them, come to
// rest and all fall asleep within 10 s (a settled scene costs the step
// little); none sinks into the ground.
TEST_F(PhysicsWorldTest, SmallBurstSettlesAndSleeps) {
  Ground();
  std::vector<SceneObject*> pieces;
  for (int i = 0; i < 12; ++i) {
    // Twelve turns of 0.5236 radians make a full circle, so the pieces start spread around a ring
    // of radius 1.5.
    float a = float(i) * 0.5236f;
    // Each piece starts 0.1 higher than the one before, from 0.6 to 1.7, so they land one after
    // another.
    glm::vec3 p(std::cos(a) * 1.5f, 0.6f + 0.1f * float(i), std::sin(a) * 1.5f);
    SceneObject* o = nullptr;
    if (i % 2) {
      o = engine.CreateObject("Coin");
      o->GetTransform().SetPosition(p);
      o->GetTransform().SetEulerAngles({float(i) * 17.f, 0, float(i) * 7.f});
      o->AddComponent<MeshCollider>()->SetDisc(0.15f, 0.04f);
      o->AddComponent<Rigidbody>()->SetMass(0.05f);
    } else {
      o = Box(p, {0.3f, 0.2f, 0.3f}, "Brick");
      o->GetTransform().SetEulerAngles({0, float(i) * 23.f, 0});
      o->AddComponent<Rigidbody>()->SetMass(0.3f);
    }
    pieces.push_back(o);
  }
  Run(10);
  for (SceneObject* o : pieces) {
    EXPECT_TRUE(Body(o).IsSleeping()) << o->Name() << " at " << Pos(o).y;
    // The limit is set by the coins, whose centre lies at 0.02 when flat; a brick resting on its
    // largest side is at 0.1.
    EXPECT_GT(Pos(o).y, 0.017f) << o->Name() << " not in the ground";
  }
}

TEST_F(PhysicsWorldTest, ScaleChangeGrowsTheShape) {
  Ground();
  auto* ball = Ball({0, 0.5f, 0});
  Run(1);
  // The radius grows from 0.5 to 1 while the ball touches the ground, so the new shape starts half
  // sunk and has to be pushed out until its centre is at 1.
  ball->GetTransform().SetLocalScale(glm::vec3(2));
  Run(1.5f);
  EXPECT_NEAR(Pos(ball).y, 1.f, 0.03f);
}

TEST_F(PhysicsWorldTest, GameCodeMoveOfStaticColliderApplies) {
  auto* wall = Box({0, 0, 0}, {1, 1, 1}, "Wall");
  RaycastHit hit;
  EXPECT_TRUE(World().Raycast({0, 5, 0}, {0, -1, 0}, &hit));
  wall->GetTransform().SetPosition({10, 0, 0});
  // One step lets the world take over the transform that was set directly.
  Run(0.02f);
  // The wall must be gone from its old place too, or queries would find it twice.
  EXPECT_FALSE(World().Raycast({0, 5, 0}, {0, -1, 0}, &hit));
  EXPECT_TRUE(World().Raycast({10, 5, 0}, {0, -1, 0}, &hit));
}

TEST_F(PhysicsWorldTest, BadInputIsRefusedWithOneError) {
  auto* ball = Ball({0, 5, 0});
  auto& body = Body(ball);
  body.SetUseGravity(false);
  body.SetVelocity({1, 0, 0});
  const float nan = std::nanf("");
  const float inf = INFINITY;
  // The text in what must appear in the logged error, so the message has to name the value that
  // was refused.
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"velocity", [&] { body.SetVelocity({nan, 0, 0}); }},
      {"angular velocity", [&] { body.SetAngularVelocity({0, inf, 0}); }},
      {"force", [&] { body.AddForce({0, inf, 0}, ForceMode::Impulse); }},
      {"torque", [&] { body.AddTorque({nan, 0, 0}); }},
      {"position", [&] { body.MovePosition({nan, 0, 0}); }},
      {"position", [&] { body.SetPosition({0, -inf, 0}); }},
      {"mass", [&] { body.SetMass(0); }},
      {"mass", [&] { body.SetMass(-2); }},
      {"mass", [&] { body.SetMass(nan); }},
      {"drag", [&] { body.SetDrag(-1); }},
  };
  for (auto& c : cases) {
    // A new capture for each case keeps its count apart from the errors of the calls before it.
    LogCapture capture;
    c.call();
    EXPECT_EQ(capture.Count(LogKind::Error), 1) << c.what;
    EXPECT_TRUE(capture.Contains(c.what)) << c.what;
  }
  // The refused masses must leave the earlier value in place.
  EXPECT_FLOAT_EQ(body.Mass(), 1.f);
  {
    LogCapture capture;
    ball->GetTransform().SetPosition({nan, 0, 0});
    // The bad pose stays on the transform for several steps but may be reported just once.
    Run(0.1f);
    EXPECT_EQ(capture.Count(LogKind::Error), 1) << "a bad transform pose is reported once";
  }
  EXPECT_TRUE(std::isfinite(body.Position().x));
  // With gravity off nothing changes the speed, so 1 shows that none of the refused calls reached
  // the body.
  EXPECT_NEAR(body.Velocity().x, 1.f, 1e-4f);
  // After a bad pose the transform must be followed again as soon as it holds finite numbers.
  ball->GetTransform().SetPosition({0, 5, 0});
  Run(0.1f);
  EXPECT_NEAR(body.Position().y, 5.f, 1e-3f);
}

TEST_F(PhysicsWorldTest, HooksSkipObjectsDeactivatedOrDestroyedEarlierInTheDispatch) {
  Ground();
  auto* ball = Ball({0, 1, 0});
  auto* first = ball->AddComponent<ContactLog>();
  auto* second = ball->AddComponent<ContactLog>();
  // Switching the object off inside the first hook must keep the second component from hearing the
  // same contact.
  first->onEnter = [&](ContactLog& self) { self.Object().SetActive(false); };
  auto* other = Ball({3, 1, 0}, 0.5f, "Other");
  auto* a = other->AddComponent<ContactLog>();
  auto* b = other->AddComponent<ContactLog>();
  // The object is destroyed from inside its own hook, while the contact is still being handed out.
  a->onEnter = [&](ContactLog& self) { engine.Destroy(&self.Object()); };
  Run(1.5f);
  EXPECT_EQ(first->enter, 1);
  EXPECT_EQ(second->enter, 0);
  EXPECT_FALSE(ball->ActiveSelf());
  EXPECT_EQ(engine.Find("Other"), nullptr);
  (void)b;
  // One body is inactive and the other destroyed, so neither may be left; the ground has no
  // Rigidbody and doesn't count.
  EXPECT_EQ(World().BodyCount(), 0);
}

TEST_F(PhysicsWorldTest, HooksMayAddAndRemoveBodies) {
  Ground();
  auto* ball = Ball({0, 1, 0});
  auto* log = ball->AddComponent<ContactLog>();
  SceneObject* spawned = nullptr;
  // The hook creates one body and disables another while the contact is being handed out, so the
  // world must bear changes to its bodies at that moment.
  log->onEnter = [&](ContactLog&) {
    spawned = Ball({5, 2, 0}, 0.5f, "Spawned");
    Body(spawned).SetVelocity({0, 3, 0});
    engine.Find("Ball")->GetComponent<Rigidbody>()->SetEnabled(false);
  };
  Run(2);
  ASSERT_NE(spawned, nullptr);
  EXPECT_NEAR(Pos(spawned).y, 0.5f, 0.03f);
  // The disabled ball is out of the world, which leaves the spawned one.
  EXPECT_EQ(World().BodyCount(), 1);
}

TEST_F(PhysicsWorldTest, SleepAndWake) {
  auto* ball = Ball({0, 5, 0});
  auto& body = Body(ball);
  Run(0.04f);
  // The body is put to sleep in mid-air with gravity on, so it would fall if sleeping didn't hold
  // it.
  body.Sleep();
  EXPECT_TRUE(body.IsSleeping());
  Run(0.5f);
  EXPECT_NEAR(Pos(ball).y, 5.f, 0.05f);
  body.WakeUp();
  EXPECT_FALSE(body.IsSleeping());
  Run(0.5f);
  EXPECT_LT(Pos(ball).y, 4.f);
}

TEST_F(PhysicsWorldTest, MassChangeAtRunTimeChangesImpulseResponse) {
  auto* ball = Ball({0, 5, 0});
  auto& body = Body(ball);
  body.SetUseGravity(false);
  Run(0.04f);
  body.AddForce({2, 0, 0}, ForceMode::Impulse);
  // The impulse shows in the velocity at once, with no step between: 2 divided by mass 1.
  EXPECT_NEAR(body.Velocity().x, 2.f, 1e-4f);
  body.SetMass(4);
  body.SetVelocity({0, 0, 0});
  body.AddForce({2, 0, 0}, ForceMode::Impulse);
  // The same impulse on mass 4 gives 2 / 4 = 0.5, so the new mass is in use without a step.
  EXPECT_NEAR(body.Velocity().x, 0.5f, 1e-4f);
  body.AddForce({1, 0, 0}, ForceMode::VelocityChange);
  // VelocityChange ignores mass: 1 is added to 0.5 whole, where an impulse would have added 0.25.
  EXPECT_NEAR(body.Velocity().x, 1.5f, 1e-4f);
}

TEST_F(PhysicsWorldTest, InterpolatedPoseLiesBetweenStepsAndDoesNotDisturbTheSimulation) {
  auto* a = Ball({0, 10, 0}, 0.5f, "A");
  auto* b = Ball({5, 10, 0}, 0.5f, "B");
  Body(a).SetInterpolation(RigidbodyInterpolation::Interpolate);
  // Frames of 0.013 don't line up with steps of 0.02, so after 0.39 s the last frame falls between
  // two steps and the shown pose has something to blend.
  for (int i = 0; i < 30; ++i) engine.Frame(0.013f);
  // B isn't interpolated; equal heights show that showing a blended pose for A doesn't feed back
  // into its motion.
  EXPECT_NEAR(Body(a).Position().y, Body(b).Position().y, 1e-5f);
  float shown = Pos(a).y;
  float sim = Body(a).Position().y;
  // The ball is falling, so a pose that lags behind is higher than the simulated one, by less than
  // one step's fall.
  EXPECT_GE(shown, sim - 1e-5f) << "the shown pose trails the simulated one";
  EXPECT_LT(shown - sim, 0.1f);
}

TEST_F(PhysicsWorldTest, DragSlowsBodies) {
  auto* ball = Ball({0, 5, 0});
  Body(ball).SetUseGravity(false);
  Body(ball).SetDrag(2);
  Run(0.02f);
  Body(ball).SetVelocity({10, 0, 0});
  Run(1);
  // v(t) ~ v0 / (1 + drag dt)^(t/dt)
  float expected = 10.f * std::pow(1.f / (1.f + 2.f * kDt), 50.f);
  EXPECT_NEAR(Body(ball).Velocity().x, expected, 0.1f);
}

// An empty fixture: each test needs its own content root, so it creates the engine itself.
struct SettingsTest : ::testing::Test {};

TEST_F(SettingsTest, PhysicsSectionOfProjectFile) {
  // The capture starts before the engine, so that errors from reading the settings are caught.
  LogCapture capture;
  EngineConfig cfg;
  cfg.contentRoot = std::string(RS_TEST_DATA) + "/platform/data/physics";
  Engine engine(cfg);
  auto& world = engine.System<PhysicsWorld>();
  EXPECT_EQ(world.Gravity(), glm::vec3(0, -4, 0));
  // A layer may be paired with itself, which stops objects on it from colliding with one another.
  EXPECT_TRUE(world.GetIgnoreLayerCollision(9, 9));
  EXPECT_FALSE(world.GetIgnoreLayerCollision(8, 9));
  EXPECT_FALSE(world.QueriesHitTriggers());
  // The message gives the index of the bad entry, and that entry doesn't keep the valid pair above
  // from being applied.
  EXPECT_TRUE(capture.Contains("physics.ignoreLayerPairs[1]: unknown layer \"NoSuchLayer\""));
}

// Out-of-range or mistyped solver and sleep settings are named in the log
// and the defaults stay: a body still falls asleep after resting.
TEST_F(SettingsTest, BadSleepAndSolverSettingsAreLoggedAndIgnored) {
  std::string dir = ::testing::TempDir() + "/physics_bad_settings";
  std::filesystem::create_directories(dir);
  {
    // The inner block closes the stream, so the file is fully written before the engine reads it.
    std::ofstream f(dir + "/project.json");
    f << R"({"physics": {"sleepTime": -1, "solverTolerance": "tight", "sleepAngularThreshold": 1e9}})";
  }
  LogCapture capture;
  EngineConfig cfg;
  cfg.contentRoot = dir;
  Engine engine(cfg);
  engine.System<PhysicsWorld>();
  EXPECT_TRUE(capture.Contains("physics.sleepTime: expected a number"));
  EXPECT_TRUE(capture.Contains("physics.solverTolerance: expected a number"));
  // 1e9 is a number but out of range; it gets the same message as a value of the wrong type.
  EXPECT_TRUE(capture.Contains("physics.sleepAngularThreshold: expected a number"));
  auto* ground = engine.CreateObject("Ground");
  ground->GetTransform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->SetSize({10, 1, 10});
  auto* box = engine.CreateObject("Box");
  // The box is 0.2 high, so it starts 0.1 above the ground and soon comes to rest.
  box->GetTransform().SetPosition({0, 0.2f, 0});
  box->AddComponent<BoxCollider>()->SetSize({0.3f, 0.2f, 0.3f});
  auto* body = box->AddComponent<Rigidbody>();
  // 150 frames of 0.02 give 3 s for landing and falling asleep under the default settings.
  for (int i = 0; i < 150; ++i) engine.Frame(0.02f);
  EXPECT_TRUE(body->IsSleeping());
}

// A pile of bodies at one point: the pairs past physics.maxContactPairs wait
// (one error naming the setting) instead of taking memory without end; a
// gravity no game plays is refused by name.
TEST_F(SettingsTest, ContactPairsAreBoundedAndAbsurdGravityIsRefused) {
  struct Case {
    const char* physics;
    bool pairError, gravityError;
  } cases[] = {
      {R"({"maxContactPairs": 20})", true, false},
      {R"({})", false, false},
      {R"({"gravity": [0, -4.3e9, 0]})", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.physics);
    std::string dir = ::testing::TempDir() + "/physics_pairs";
    std::filesystem::create_directories(dir);
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // engine starts. Each case overwrites the file of the one before.
    std::ofstream(dir + "/project.json") << std::string(R"({"physics": )") + c.physics + "}";
    LogCapture capture;
    EngineConfig cfg;
    cfg.contentRoot = dir;
    Engine engine(cfg);
    PhysicsWorld& world = engine.System<PhysicsWorld>();
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 40; ++i) {
      auto* b = engine.CreateObject("B" + std::to_string(i));
      // The 40 centres lie within 0.039 of each other and the radius is 0.5, so all 40 * 39 / 2 =
      // 780 pairs overlap, far more than the limit of 20.
      b->GetTransform().SetPosition({0.001f * i, 0, 0});
      b->AddComponent<SphereCollider>()->SetRadius(0.5f);
      bodies.push_back(b->AddComponent<Rigidbody>());
      bodies.back()->SetUseGravity(false);
    }
    for (int i = 0; i < 5; ++i) engine.Frame(0.02f);
    EXPECT_EQ(capture.Contains("physics.maxContactPairs"), c.pairError);
    int pairErrors = 0;
    for (const LogEntry& e : capture.Entries()) pairErrors += e.message.find("maxContactPairs") != std::string::npos;
    // The limit is exceeded for several frames, yet the error may be logged once at most.
    EXPECT_LE(pairErrors, 1);
    EXPECT_EQ(capture.Contains("physics.gravity"), c.gravityError);
    // The refused gravity must not be in force; any ordinary value passes here.
    EXPECT_LT(std::fabs(world.Gravity().y), 100.f);
    // Bodies piled at nearly one point push hard on each other, and their positions must stay
    // finite even when some pairs wait.
    for (Rigidbody* b : bodies) EXPECT_TRUE(std::isfinite(b->Object().GetTransform().Position().x));
  }
}

// One object's colliders all overlap one another: past
// physics.maxCollidersPerObject the rest stay out of the world, with one
// error naming the object and the setting; other objects keep theirs, and a
// removed collider makes room again.
TEST_F(SettingsTest, CollidersOfOneObjectAreBounded) {
  struct Case {
    const char* physics;
    // The number of this object's eight colliders expected in the world; a limit of exactly eight
    // is still no error.
    int inWorld;
    bool error;
  } cases[] = {
      {R"({"maxCollidersPerObject": 5})", 5, true},
      {R"({"maxCollidersPerObject": 8})", 8, false},
      {R"({})", 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.physics);
    std::string dir = ::testing::TempDir() + "/physics_colliders";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/project.json") << std::string(R"({"physics": )") + c.physics + "}";
    LogCapture capture;
    EngineConfig cfg;
    cfg.contentRoot = dir;
    Engine engine(cfg);
    PhysicsWorld& world = engine.System<PhysicsWorld>();
    auto* many = engine.CreateObject("Many");
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < 8; ++i) boxes.push_back(many->AddComponent<BoxCollider>());
    engine.CreateObject("Other")->AddComponent<SphereCollider>();
    engine.Frame(0.02f);
    // The extra one is the collider of Other, which the limit on Many must not touch.
    EXPECT_EQ(world.ColliderCount(), c.inWorld + 1);
    int errors = 0;
    for (const LogEntry& e : capture.Entries())
      errors += e.message.find("physics.maxCollidersPerObject") != std::string::npos &&
                e.message.find("'Many'") != std::string::npos;
    // Counts entries that name both the setting and the object, so three colliders over the limit
    // still make one error.
    EXPECT_EQ(errors, c.error ? 1 : 0);
    // One collider goes and one is added, so the count must return to what it was. With a limit of
    // 5 this means a place was freed and filled again, not lost.
    engine.DestroyImmediate(boxes[0]);
    many->AddComponent<BoxCollider>();
    engine.Frame(0.02f);
    EXPECT_EQ(world.ColliderCount(), c.inWorld + 1) << "a removed collider's place is taken again";
  }
}

}  // namespace
