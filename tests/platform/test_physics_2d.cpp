// 2D physics on small real worlds: a body landing and resting, ray casts
// with masks, collision and trigger reports per crossing, hooks that destroy
// or add objects mid-dispatch, child colliders, and refused bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/collision2d.h"
#include "platform/physics/physics_world_2d.h"
#include "platform/physics/rigidbody2d.h"

using namespace platform;

namespace {

class ContactLog2D : public Component {
  RS_OBJECT(ContactLog2D, Component)

 public:
  int enter = 0, stay = 0, exit = 0;
  int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
  std::vector<ContactPoint2D> enterContacts;
  std::vector<std::string> others;
  std::function<void(SceneObject& other)> onEnter;
  void OnCollisionEnter2D(const Collision2D& c) override {
    ++enter;
    enterContacts = c.contacts;
    others.push_back(c.Object().Name());
    if (onEnter) onEnter(c.Object());
  }
  void OnCollisionStay2D(const Collision2D&) override { ++stay; }
  void OnCollisionExit2D(const Collision2D&) override { ++exit; }
  void OnTriggerEnter2D(Collider2D& other) override {
    ++triggerEnter;
    others.push_back(other.Object().Name());
    if (onEnter) onEnter(other.Object());
  }
  void OnTriggerStay2D(Collider2D&) override { ++triggerStay; }
  void OnTriggerExit2D(Collider2D&) override { ++triggerExit; }
};
RS_REGISTER(ContactLog2D);

struct Physics2DTest : ::testing::Test {
  static EngineConfig Config() {
    EngineConfig cfg;
    cfg.loadContent = false;
    return cfg;
  }
  Engine engine{Config()};
  static constexpr float kDt = 0.02f;

  void Run(float seconds) {
    const int frames = int(seconds / kDt + 0.5f);
    for (int i = 0; i < frames; ++i) engine.Frame(kDt);
  }
  PhysicsWorld2D& World() { return engine.System<PhysicsWorld2D>(); }

  // Top surface at y = 0.
  SceneObject* Ground(int layer = 0) {
    auto* g = engine.CreateObject("Ground");
    g->SetLayer(layer);
    g->GetTransform().SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider2D>()->SetSize({40, 1});
    return g;
  }
  SceneObject* Box(const char* name, const glm::vec2& pos, const glm::vec2& size = {1, 1}, int layer = 0) {
    auto* o = engine.CreateObject(name);
    o->SetLayer(layer);
    o->GetTransform().SetPosition({pos.x, pos.y, 0});
    o->AddComponent<BoxCollider2D>()->SetSize(size);
    return o;
  }
  SceneObject* Ball(const char* name, const glm::vec2& pos, float radius = 0.5f) {
    auto* o = engine.CreateObject(name);
    o->GetTransform().SetPosition({pos.x, pos.y, 0});
    o->AddComponent<CircleCollider2D>()->SetRadius(radius);
    o->AddComponent<Rigidbody2D>();
    return o;
  }
  static Rigidbody2D& Body(SceneObject* o) { return *o->GetComponent<Rigidbody2D>(); }
  static glm::vec3 Pos(SceneObject* o) { return o->GetTransform().Position(); }
};

}  // namespace

// Hello world: the world comes with the first 2D collider; a ball lands on
// the ground, comes to rest on it, and its transform follows the body.
TEST_F(Physics2DTest, BallLandsAndRestsOnGround) {
  EXPECT_EQ(engine.FindSystem<PhysicsWorld2D>(), nullptr);
  Ground();
  ASSERT_NE(engine.FindSystem<PhysicsWorld2D>(), nullptr);
  SceneObject* ball = Ball("Ball", {0, 3});
  ball->GetTransform().SetPosition({0, 3, 7});  // z is the object's own
  Run(3);
  EXPECT_NEAR(Pos(ball).y, 0.5f, 0.03f);
  EXPECT_FLOAT_EQ(Pos(ball).z, 7.f);
  EXPECT_NEAR(Body(ball).Velocity().y, 0.f, 0.05f);
  EXPECT_NEAR(Body(ball).Position().y, Pos(ball).y, 1e-5f);
}

TEST_F(Physics2DTest, BoxTurnsAboutZAndTransformFollows) {
  SceneObject* box = Box("Spinner", {0, 0});
  box->AddComponent<Rigidbody2D>()->SetGravityScale(0);
  Body(box).SetAngularDrag(0);
  Body(box).SetAngularVelocity(90);  // degrees per second, counter-clockwise
  Run(1);
  EXPECT_NEAR(Body(box).Rotation(), 90.f, 1.f);
  const glm::vec3 right = box->GetTransform().Right();
  EXPECT_NEAR(right.x, 0.f, 0.02f);
  EXPECT_NEAR(right.y, 1.f, 0.02f);
}

// Three boxes along +X on layers 0, 1, 2 (one a dynamic body, one a
// trigger), cast from the origin.
TEST_F(Physics2DTest, RaycastFirstAndAllHitsWithMasks) {
  Box("A", {2, 0}, {1, 1}, 0);
  SceneObject* b = Box("B", {4, 0}, {1, 1}, 1);
  b->AddComponent<Rigidbody2D>()->SetGravityScale(0);
  Box("C", {6, 0}, {1, 1}, 2)->GetComponent<BoxCollider2D>()->SetIsTrigger(true);
  PhysicsWorld2D& w = World();
  const float inf = std::numeric_limits<float>::infinity();

  struct Case {
    const char* what;
    glm::vec2 dir;
    float maxDistance;
    uint32_t mask;
    bool hitTriggers;
    std::vector<std::string> all;  // nearest first
  };
  const Case cases[] = {
      {"every layer", {1, 0}, inf, 0xFFFFFFFFu, true, {"A", "B", "C"}},
      {"direction need not be unit", {5, 0}, inf, 0xFFFFFFFFu, true, {"A", "B", "C"}},
      {"layers 1 and 2 only", {1, 0}, inf, 0b110u, true, {"B", "C"}},
      {"layer 2 only", {1, 0}, inf, 0b100u, true, {"C"}},
      {"short ray stops before B", {1, 0}, 3.f, 0xFFFFFFFFu, true, {"A"}},
      {"triggers ignored", {1, 0}, inf, 0xFFFFFFFFu, false, {"A", "B"}},
      {"other way: nothing", {-1, 0}, inf, 0xFFFFFFFFu, true, {}},
      {"no layer", {1, 0}, inf, 0u, true, {}},
      {"zero direction", {0, 0}, inf, 0xFFFFFFFFu, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.SetQueriesHitTriggers(c.hitTriggers);
    std::vector<RaycastHit2D> all = w.RaycastAll({0, 0}, c.dir, c.maxDistance, LayerMask{c.mask});
    std::vector<std::string> names;
    for (auto& h : all) names.push_back(h.object->Name());
    EXPECT_EQ(names, c.all);
    RaycastHit2D first = w.Raycast({0, 0}, c.dir, c.maxDistance, LayerMask{c.mask});
    ASSERT_EQ(static_cast<bool>(first), !c.all.empty());
    if (first) {
      EXPECT_EQ(first.object->Name(), c.all.front());
    }
  }
  w.SetQueriesHitTriggers(true);
  RaycastHit2D first = w.Raycast({0, 0}, {1, 0});
  EXPECT_NEAR(first.distance, 1.5f, 0.02f);  // A's face at x = 1.5
  EXPECT_NEAR(first.point.x, 1.5f, 0.02f);
  EXPECT_NEAR(first.normal.x, -1.f, 1e-4f);
  EXPECT_FALSE(first.rigidbody);
  std::vector<RaycastHit2D> all = w.RaycastAll({0, 0}, {1, 0});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_NEAR(all[1].distance, 3.5f, 0.02f);
  EXPECT_EQ(all[1].rigidbody.Get(), &Body(b));
  // A ray that starts inside a shape does not hit it.
  EXPECT_EQ(w.Raycast({2, 0}, {1, 0}).object->Name(), "B");
}

TEST_F(Physics2DTest, QueriesSkipDisabledAndSeeMovedColliders) {
  SceneObject* a = Box("A", {2, 0});
  PhysicsWorld2D& w = World();
  a->GetComponent<BoxCollider2D>()->SetEnabled(false);
  EXPECT_FALSE(w.Raycast({0, 0}, {1, 0}));
  a->GetComponent<BoxCollider2D>()->SetEnabled(true);
  EXPECT_TRUE(w.Raycast({0, 0}, {1, 0}));
  // A static collider moved by game code is found where it now is.
  a->GetTransform().SetPosition({0, 5, 0});
  engine.Frame(kDt);
  EXPECT_FALSE(w.Raycast({0, 0}, {1, 0}));
  EXPECT_TRUE(w.Raycast({0, 0}, {0, 1}));
  // Scale changes the shape: 3 wide now reaches from x = -1.5.
  a->GetTransform().SetLocalScale({3, 1, 1});
  engine.Frame(kDt);
  EXPECT_NEAR(w.Raycast({-5, 5}, {1, 0}).distance, 3.5f, 0.02f);
  a->SetActive(false);
  EXPECT_FALSE(w.Raycast({-5, 5}, {1, 0}));
}

// A ball dropped on the ground: one Enter on each side with contact points
// on the surface, normals pointing out of the other collider and a push
// impulse; Stay while resting; one Exit when lifted away.
TEST_F(Physics2DTest, CollisionEnterStayExitOncePerTouch) {
  SceneObject* ground = Ground();
  SceneObject* ball = Ball("Ball", {0, 2});
  auto* gl = ground->AddComponent<ContactLog2D>();
  auto* bl = ball->AddComponent<ContactLog2D>();
  Run(2);
  EXPECT_EQ(bl->enter, 1);
  EXPECT_EQ(gl->enter, 1);
  EXPECT_EQ(bl->others, std::vector<std::string>{"Ground"});
  EXPECT_EQ(gl->others, std::vector<std::string>{"Ball"});
  EXPECT_GT(bl->stay, 5);
  EXPECT_EQ(bl->exit, 0);
  ASSERT_FALSE(bl->enterContacts.empty());
  const ContactPoint2D& bc = bl->enterContacts.front();
  EXPECT_NEAR(bc.point.y, 0.f, 0.05f);
  EXPECT_NEAR(bc.normal.y, 1.f, 1e-3f);  // the ball is pushed up
  EXPECT_GT(bc.normalImpulse, 0.f);
  EXPECT_EQ(bc.thisCollider, ball->GetComponent<Collider2D>());
  EXPECT_EQ(bc.otherCollider, ground->GetComponent<Collider2D>());
  ASSERT_FALSE(gl->enterContacts.empty());
  EXPECT_NEAR(gl->enterContacts.front().normal.y, -1.f, 1e-3f);
  EXPECT_FLOAT_EQ(gl->enterContacts.front().normalImpulse, bc.normalImpulse);

  Body(ball).SetPosition({0, 5});
  Run(0.1f);
  EXPECT_EQ(bl->exit, 1);
  EXPECT_EQ(gl->exit, 1);
  Run(2);  // falls and lands again: a new touch
  EXPECT_EQ(bl->enter, 2);
  EXPECT_EQ(bl->exit, 1);
}

// A body sliding through a trigger volume, there and back.
TEST_F(Physics2DTest, TriggerEnterStayExitPerCrossing) {
  SceneObject* zone = Box("Zone", {0, 0}, {2, 2});
  zone->GetComponent<BoxCollider2D>()->SetIsTrigger(true);
  auto* zl = zone->AddComponent<ContactLog2D>();
  SceneObject* ball = Ball("Runner", {-4, 0}, 0.25f);
  Body(ball).SetGravityScale(0);
  auto* bl = ball->AddComponent<ContactLog2D>();
  Body(ball).SetVelocity({4, 0});
  Run(2);  // crosses from x = -4 to x = 4
  EXPECT_EQ(zl->triggerEnter, 1);
  EXPECT_EQ(zl->triggerExit, 1);
  EXPECT_GT(zl->triggerStay, 3);
  EXPECT_EQ(bl->triggerEnter, 1);
  EXPECT_EQ(bl->triggerExit, 1);
  EXPECT_EQ(zl->enter + bl->enter, 0) << "a trigger reports no collision";
  EXPECT_NEAR(Body(ball).Velocity().x, 4.f, 1e-3f) << "a trigger pushes nothing";
  Body(ball).SetVelocity({-4, 0});
  Run(2);
  EXPECT_EQ(zl->triggerEnter, 2);
  EXPECT_EQ(zl->triggerExit, 2);
  EXPECT_EQ(zl->others, (std::vector<std::string>{"Runner", "Runner"}));
}

// The ground's hook destroys the ball: the ball's side of the same report
// is skipped, nothing is reported for the ball later, and the world drops
// it at the end of the frame.
TEST_F(Physics2DTest, HookThatDestroysTheOtherObject) {
  SceneObject* ground = Ground();  // first collider: its side is delivered first
  SceneObject* ball = Ball("Ball", {0, 1});
  auto* gl = ground->AddComponent<ContactLog2D>();
  auto* bl = ball->AddComponent<ContactLog2D>();
  Ref<ContactLog2D> ballLog(bl);
  gl->onEnter = [&](SceneObject& other) { engine.Destroy(&other); };
  Run(1);
  EXPECT_EQ(gl->enter, 1);
  EXPECT_FALSE(ballLog);
  EXPECT_EQ(gl->exit, 0) << "no report about a destroyed collider";
  EXPECT_EQ(World().ColliderCount(), 1);
  EXPECT_EQ(World().BodyCount(), 1);
}

// Hooks that deactivate their own object, or add a new collider, change
// the world only after the dispatch; the new collider is then in it.
TEST_F(Physics2DTest, HooksThatDeactivateOrAddColliders) {
  SceneObject* ground = Ground();
  SceneObject* ball = Ball("Ball", {0, 1});
  auto* gl = ground->AddComponent<ContactLog2D>();
  auto* bl = ball->AddComponent<ContactLog2D>();
  SceneObject* added = nullptr;
  gl->onEnter = [&](SceneObject&) {
    ground->SetActive(false);
    EXPECT_TRUE(World().Dispatching());
    added = Box("Added", {10, 0});
  };
  Run(1);
  EXPECT_EQ(gl->enter, 1);
  EXPECT_EQ(bl->enter, 1) << "the ball still hears of the touch";
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(World().Raycast({8, 0}, {1, 0}).object.Get(), added);
  EXPECT_LT(Pos(ball).y, 0.f) << "the ground is gone; the ball falls";
  EXPECT_EQ(bl->exit, 1);
  EXPECT_EQ(gl->exit, 0) << "an inactive object hears nothing";
}

// A collider on a child object is part of its parent's body and moves with
// it; reports go to the child's and the body's objects.
TEST_F(Physics2DTest, ChildColliderMovesWithItsBody) {
  Ground();
  SceneObject* body = engine.CreateObject("Cart");
  body->GetTransform().SetPosition({0, 3, 0});
  auto* bodyLog = body->AddComponent<ContactLog2D>();
  SceneObject* wheel = engine.CreateObject("Wheel", &body->GetTransform());
  wheel->GetTransform().SetLocalPosition({2, 0, 0});
  auto* wheelLog = wheel->AddComponent<ContactLog2D>();
  wheel->AddComponent<CircleCollider2D>()->SetRadius(0.5f);
  body->AddComponent<Rigidbody2D>()->SetFreezeRotation(true);
  EXPECT_EQ(wheel->GetComponent<Collider2D>()->AttachedRigidbody(), &Body(body));
  EXPECT_EQ(World().BodyCount(), 2) << "the ground and the cart; the wheel has no body of its own";
  Run(2);
  EXPECT_NEAR(Pos(body).y, 0.5f, 0.05f);
  EXPECT_NEAR(Pos(wheel).x, 2.f, 1e-3f);
  EXPECT_EQ(wheelLog->enter, 1);
  EXPECT_EQ(bodyLog->enter, 1);
  RaycastHit2D hit = World().Raycast({2, 5}, {0, -1});
  EXPECT_EQ(hit.object.Get(), wheel);
  EXPECT_EQ(hit.rigidbody.Get(), &Body(body));
  // Without its body the wheel is static where it stands.
  Body(body).SetEnabled(false);
  EXPECT_EQ(wheel->GetComponent<Collider2D>()->AttachedRigidbody(), nullptr);
  EXPECT_EQ(World().Raycast({2, 5}, {0, -1}).object.Get(), wheel);
}

TEST_F(Physics2DTest, KinematicBodyPushesDynamicOne) {
  SceneObject* pusher = Box("Pusher", {-2, 0});
  pusher->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
  Body(pusher).SetVelocity({2, 0});
  SceneObject* ball = Ball("Ball", {0, 0});
  Body(ball).SetGravityScale(0);
  Run(1.5f);
  EXPECT_NEAR(Pos(pusher).x, 1.f, 0.02f);
  EXPECT_GT(Pos(ball).x, 1.4f);
}

// Each bad value is refused with exactly one logged error and the body
// stays finite.
TEST_F(Physics2DTest, NonFiniteInputRefusedWithOneError) {
  Ground();
  SceneObject* ball = Ball("Ball", {0, 2});
  Rigidbody2D& body = Body(ball);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"velocity", [&] { body.SetVelocity({nan, 0}); }},
      {"angular velocity", [&] { body.SetAngularVelocity(inf); }},
      {"force", [&] { body.AddForce({0, inf}, ForceMode2D::Impulse); }},
      {"torque", [&] { body.AddTorque(nan); }},
      {"position", [&] { body.SetPosition({nan, 1}); }},
      {"rotation", [&] { body.SetRotation(nan); }},
      {"mass", [&] { body.SetMass(0); }},
      {"mass", [&] { body.SetMass(-1); }},
      {"gravity scale", [&] { body.SetGravityScale(nan); }},
      {"drag", [&] { body.SetDrag(-1); }},
      {"size", [&] { ball->GetComponent<CircleCollider2D>()->SetRadius(nan); }},
      {"offset", [&] { ball->GetComponent<CircleCollider2D>()->SetOffset({inf, 0}); }},
      {"ray cast", [&] { EXPECT_FALSE(World().Raycast({nan, 0}, {1, 0})); }},
      {"ray cast all", [&] { EXPECT_TRUE(World().RaycastAll({0, 0}, {1, 0}, nan).empty()); }},
      {"gravity", [&] { World().SetGravity({0, nan}); }},
      {"transform pose", [&] { ball->GetTransform().SetPosition({nan, 0, 0}); }},
  };
  for (const Case& c : cases) {
    LogCapture capture;
    c.call();
    Run(0.1f);
    EXPECT_EQ(capture.Count(LogKind::Error), 1) << c.what;
  }
  EXPECT_FLOAT_EQ(body.Mass(), 1.f);
  EXPECT_EQ(World().Gravity(), glm::vec2(0, -9.81f));
  Run(2);
  EXPECT_TRUE(std::isfinite(body.Position().x) && std::isfinite(body.Position().y));
  EXPECT_TRUE(std::isfinite(Pos(ball).x));
  EXPECT_NEAR(Pos(ball).y, 0.5f, 0.05f);
}

// The designer's mass holds whatever the shape's size: the same impulse
// gives the same speed to a big and a small ball of mass 2.
TEST_F(Physics2DTest, MassIsTheBodysWholeMass) {
  SceneObject* small = Ball("Small", {0, 0}, 0.2f);
  SceneObject* big = Ball("Big", {5, 0}, 2.f);
  for (SceneObject* o : {small, big}) {
    Body(o).SetGravityScale(0);
    Body(o).SetMass(2);
    Body(o).AddForce({4, 0}, ForceMode2D::Impulse);
  }
  engine.Frame(kDt);
  EXPECT_NEAR(Body(small).Velocity().x, 2.f, 1e-4f);
  EXPECT_NEAR(Body(big).Velocity().x, 2.f, 1e-4f);
}
