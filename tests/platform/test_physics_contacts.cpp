// Contact tracking across many pairs and steps: pairs that stay known while
// others come and go, a collider that turns trigger while touching, the
// several colliders of one body reported as separate pairs; bodies asleep on
// a collider that goes away wake up and fall; and a hook that splits a body.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "physics_fixture.h"

using namespace platform;
using namespace physics_test;

namespace {

using PhysicsContactTest = PhysicsTest;

// Checks the points of every staying contact it hears.
struct Points : Component {
  RS_OBJECT_NAMED(Points, "PhysicsContactTestPoints", Component)
 public:
  int stays = 0;
  bool pointsOk = true;
  void OnCollisionStay(const Collision& c) override {
    ++stays;
    pointsOk = pointsOk && !c.contacts.empty();
    for (const ContactPoint& p : c.contacts) {
      pointsOk = pointsOk && p.thisCollider == c.thisCollider && p.otherCollider == c.collider;
      // Each point lies under the foot it belongs to.
      glm::vec3 foot = c.thisCollider->GetTransform().Position();
      pointsOk = pointsOk && std::abs(p.point.x - foot.x) < 0.3f && p.normal.y > 0.9f;
    }
  }
};
RS_REGISTER(Points);

// Runs a function on every staying contact it hears.
struct StayHook : Component {
  RS_OBJECT_NAMED(StayHook, "PhysicsContactTestStayHook", Component)
 public:
  std::function<void()> onStay;
  void OnCollisionStay(const Collision&) override {
    if (onStay) onStay();
  }
};
RS_REGISTER(StayHook);

// Enough resting pairs to grow the pair table several times over; when some
// leave, the ones that stay must still be known (no second start), and the
// ones that left end exactly once.
TEST_F(PhysicsContactTest, ManyRestingPairsStartOnceAndSurviveOthersLeaving) {
  Ground();
  auto* groundLog = engine.Find("Ground")->AddComponent<ContactLog>();
  constexpr int kBalls = 40;
  std::vector<SceneObject*> balls;
  std::vector<ContactLog*> logs;
  for (int i = 0; i < kBalls; ++i) {
    balls.push_back(Ball({float(i % 8) * 1.5f - 6, 0.6f + float(i / 8) * 0.05f, float(i / 8) * 1.5f - 3}, 0.5f));
    logs.push_back(balls.back()->AddComponent<ContactLog>());
  }
  Run(1.5f);
  for (int i = 0; i < kBalls; ++i) {
    EXPECT_EQ(logs[size_t(i)]->enter, 1) << "ball " << i;
    EXPECT_EQ(logs[size_t(i)]->exit, 0) << "ball " << i;
  }
  EXPECT_EQ(groundLog->enter, kBalls);
  // Every other ball leaves the world; it does not hear its own exit (it is
  // inactive), the ground hears each once.
  for (int i = 0; i < kBalls; i += 2) balls[size_t(i)]->SetActive(false);
  Run(1);
  EXPECT_EQ(groundLog->exit, kBalls / 2);
  for (int i = 1; i < kBalls; i += 2) {
    EXPECT_EQ(logs[size_t(i)]->enter, 1) << "ball " << i << " still resting";
    EXPECT_EQ(logs[size_t(i)]->exit, 0) << "ball " << i;
  }
  // They come back: each starts again, once.
  for (int i = 0; i < kBalls; i += 2) balls[size_t(i)]->SetActive(true);
  Run(1);
  EXPECT_EQ(groundLog->enter, kBalls + kBalls / 2);
  for (int i = 0; i < kBalls; i += 2) EXPECT_EQ(logs[size_t(i)]->enter, 2) << "ball " << i;
}

// A collider that turns trigger while touching ends the collision and starts
// a trigger contact; turning back does the reverse.
TEST_F(PhysicsContactTest, TurningTriggerWhileTouchingEndsOneKindAndStartsTheOther) {
  auto* slab = Box({0, -0.5f, 0}, {6, 1, 6}, "Slab");
  auto* box = slab->GetComponent<BoxCollider>();
  auto* slabLog = slab->AddComponent<ContactLog>();
  auto* ball = Ball({0, 0.6f, 0}, 0.5f);
  auto* log = ball->AddComponent<ContactLog>();
  Run(1);
  ASSERT_EQ(log->enter, 1);
  box->SetIsTrigger(true);
  Run(0.1f);
  EXPECT_EQ(log->exit, 1) << "the collision ended";
  EXPECT_EQ(log->triggerEnter, 1) << "the trigger contact started";
  EXPECT_EQ(slabLog->exit, 1);
  EXPECT_EQ(slabLog->triggerEnter, 1);
  EXPECT_LT(Pos(ball).y, 0.5f) << "a trigger holds nothing up";
  box->SetIsTrigger(false);
  Run(0.1f);
  EXPECT_EQ(log->triggerExit, 1);
  EXPECT_EQ(log->enter, 2);
}

// Two colliders of one body touch the ground: two pairs, each started once,
// each with its own contact points; the body's object hears both.
TEST_F(PhysicsContactTest, ChildCollidersOfOneBodyAreSeparatePairs) {
  Ground();
  auto* table = engine.CreateObject("Table");
  table->GetTransform().SetPosition({0, 0.6f, 0});
  table->AddComponent<Rigidbody>();
  auto* log = table->AddComponent<ContactLog>();
  for (float x : {-1.f, 1.f}) {
    auto* foot = engine.CreateObject(x < 0 ? "LeftFoot" : "RightFoot", &table->GetTransform());
    foot->GetTransform().SetLocalPosition({x, 0, 0});
    foot->AddComponent<BoxCollider>()->SetSize({0.4f, 1, 0.4f});
  }
  auto* points = table->AddComponent<Points>();
  Run(1.5f);
  EXPECT_EQ(log->enter, 2);
  EXPECT_EQ(log->exit, 0);
  EXPECT_GT(points->stays, 10);
  EXPECT_TRUE(points->pointsOk);
  EXPECT_NEAR(Pos(table).y, 0.5f, 0.03f);
}

// Listeners that a hook adds to other touching objects hear those contacts
// with their points, in the same step or the next, also when the hook
// destroys another touching object at once.
TEST_F(PhysicsContactTest, ListenersAddedByAHookHearContactsWithPoints) {
  for (bool destroyAnother : {false, true}) {
    SCOPED_TRACE(destroyAnother ? "hook destroys another object" : "hook only adds listeners");
    Engine engine(Config());
    auto ball = [&](const glm::vec3& p) {
      auto* o = engine.CreateObject("Ball");
      o->GetTransform().SetPosition(p);
      o->AddComponent<SphereCollider>()->SetRadius(0.5f);
      o->AddComponent<Rigidbody>();
      return o;
    };
    auto* ground = engine.CreateObject("Ground");
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
    auto* hook = ball({-6, 0.6f, 0})->AddComponent<StayHook>();
    auto* doomed = ball({6, 0.6f, 0});
    std::vector<SceneObject*> others;
    for (int i = 0; i < 8; ++i) others.push_back(ball({float(i) * 1.5f - 5, 0.6f, 3}));
    for (int i = 0; i < 25; ++i) engine.Frame(kDt);
    bool done = false;
    std::vector<Points*> added;
    hook->onStay = [&] {
      if (done) return;
      done = true;
      if (destroyAnother) engine.DestroyImmediate(doomed);
      for (SceneObject* o : others) added.push_back(o->AddComponent<Points>());
    };
    for (int i = 0; i < 10; ++i) engine.Frame(kDt);
    ASSERT_TRUE(done);
    ASSERT_EQ(added.size(), others.size());
    for (size_t i = 0; i < added.size(); ++i) {
      EXPECT_GE(added[i]->stays, 9) << "ball " << i;
      EXPECT_TRUE(added[i]->pointsOk) << "ball " << i;
    }
  }
}

// While nobody listens no pair is tracked; a listener added later to an
// object that has long been touching hears Stay from its next step, never
// a late Enter, and one added before a touch hears that touch begin.
TEST_F(PhysicsContactTest, ListenerAddedToATouchingObjectHearsStayNotEnter) {
  Ground();
  auto* resting = Ball({-2, 0.5f, 0}, 0.5f, "Resting");
  Run(0.5f);
  auto* late = resting->AddComponent<ContactLog>();
  auto* falling = Ball({2, 3, 0}, 0.5f, "Falling");
  auto* early = falling->AddComponent<ContactLog>();
  Run(0.3f);
  EXPECT_EQ(late->enter, 0) << "the touch did not begin now";
  EXPECT_GT(late->stay, 5);
  EXPECT_EQ(early->enter, 0) << "still in the air";
  Run(1.5f);
  EXPECT_EQ(early->enter, 1);
  EXPECT_EQ(late->enter, 0);
  EXPECT_EQ(late->exit, 0);
  // Lifted off: the late listener hears the end.
  Body(resting).SetVelocity({0, 6, 0});
  Run(0.3f);
  EXPECT_EQ(late->exit, 1);
}

// Whatever takes the support away, a body asleep on it falls.
TEST_F(PhysicsContactTest, SleepingBodyFallsWhenItsSupportGoes) {
  struct Case {
    const char* what;
    std::function<void(Engine&, SceneObject&)> change;
    float below;  // where the ball's centre ends up below
  };
  const Case cases[] = {
      {"deactivated", [](Engine&, SceneObject& s) { s.SetActive(false); }, 0.f},
      {"collider disabled", [](Engine&, SceneObject& s) { s.GetComponent<BoxCollider>()->SetEnabled(false); }, 0.f},
      {"turned trigger", [](Engine&, SceneObject& s) { s.GetComponent<BoxCollider>()->SetIsTrigger(true); }, 0.f},
      {"moved away", [](Engine&, SceneObject& s) { s.GetTransform().SetPosition({0, -5, 0}); }, 0.f},
      {"shrunk", [](Engine&, SceneObject& s) { s.GetComponent<BoxCollider>()->SetSize({6, 0.1f, 6}); }, 0.06f},  // rests on the thin slab
      {"destroyed", [](Engine& e, SceneObject& s) { e.Destroy(&s); }, 0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine(Config());
    auto* slab = engine.CreateObject("Slab");
    slab->GetTransform().SetPosition({0, -0.5f, 0});
    slab->AddComponent<BoxCollider>()->SetSize({6, 1, 6});
    auto* ball = engine.CreateObject("Ball");
    ball->GetTransform().SetPosition({0, 0.6f, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    auto* body = ball->AddComponent<Rigidbody>();
    for (int i = 0; i < 150; ++i) engine.Frame(kDt);
    ASSERT_TRUE(body->IsSleeping()) << "resting long enough to sleep";
    c.change(engine, *slab);
    for (int i = 0; i < 25; ++i) engine.Frame(kDt);
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_LT(ball->GetTransform().Position().y, c.below);
  }
}

// A ball rolling along a row of one body's child colliders meets each child
// in turn (at the seams it touches two, and hops between them) and leaves
// each behind: the pairs name the children it touched, first met in the
// order it rolled over them, and every one of them ends once it has rolled
// off.
TEST_F(PhysicsContactTest, BallRollingAlongABodysChildrenMeetsAndLeavesEachInTurn) {
  Ground();
  auto* row = engine.CreateObject("Row");
  row->AddComponent<Rigidbody>()->SetIsKinematic(true);
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) {
    names.push_back(std::string("B").append(std::to_string(i)));
    auto* b = engine.CreateObject(names.back(), &row->GetTransform());
    b->GetTransform().SetLocalPosition({float(i), 0.5f, 0});
    b->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
  }
  auto* ball = Ball({0, 1.5f, 0});
  auto* log = ball->AddComponent<ContactLog>();
  Body(ball).SetVelocity({4, 0, 0});
  Run(4.f);
  std::vector<std::string> firstMet;
  int childEnters = 0;
  for (const std::string& n : log->others) {
    if (n == "Ground") continue;
    ++childEnters;
    if (std::find(firstMet.begin(), firstMet.end(), n) == firstMet.end()) firstMet.push_back(n);
  }
  EXPECT_EQ(firstMet, names);
  EXPECT_GT(Pos(ball).x, 10.f) << "rolled off the row's far end";
  EXPECT_EQ(log->exit, childEnters) << "every touch of a child ended, the ground's goes on";
}

}  // namespace

// A hook that takes several colliders off a body and gives each a body of
// its own (a shell shedding pieces when struck): once the step's queued
// changes are applied, the shell's shape holds only the pieces it kept,
// and the pieces that left fall on their own.
TEST_F(PhysicsContactTest, HookSheddingChildrenAsBodiesLeavesTheShellWithTheRest) {
  Ground();
  auto* shell = engine.CreateObject("Shell");
  shell->GetTransform().SetPosition({0, 2, 0});
  shell->AddComponent<Rigidbody>()->SetIsKinematic(true);
  std::vector<SceneObject*> pieces;
  for (int i = 0; i < 6; ++i) {
    auto* p = engine.CreateObject("Piece" + std::to_string(i), &shell->GetTransform());
    p->GetTransform().SetLocalPosition({i - 2.5f, 0, 0});
    p->AddComponent<BoxCollider>()->SetSize({0.9f, 0.9f, 0.9f});
    pieces.push_back(p);
  }
  auto* ball = Ball({-0.5f, 3.2f, 0}, 0.3f);
  auto* log = ball->AddComponent<ContactLog>();
  log->onEnter = [&](ContactLog&) {
    if (log->enter != 1) return;
    for (int i = 0; i < 3; ++i) {
      pieces[i]->GetTransform().SetParent(nullptr, true);
      pieces[i]->AddComponent<Rigidbody>();
    }
  };
  Run(1.5f);
  ASSERT_GE(log->enter, 1);
  EXPECT_EQ(World().BodyCount(), 1 + 3 + 1);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const float x = i - 2.5f;
    RaycastHit hit;
    // Straight down onto where the piece started, beside the ball.
    ASSERT_TRUE(World().Raycast({x, 10, 0.3f}, {0, -1, 0}, &hit));
    if (i < 3) {
      EXPECT_LT(pieces[i]->GetTransform().Position().y, 1.f);  // fell to the ground
      EXPECT_LT(hit.point.y, 1.5f);                            // the shell holds nothing here
    } else {
      EXPECT_NEAR(hit.point.y, 2.45f, 0.05f);
      EXPECT_EQ(hit.object.Get(), pieces[i]);
      EXPECT_EQ(hit.rigidbody.Get(), shell->GetComponent<Rigidbody>());
    }
  }
}

// A hook that shows hidden pieces, each with a collider and usually a body
// of its own (a shell's loose twins, shown when struck): once the queued
// changes are applied each collider sits on the body it belongs to. A
// piece shown with its own body disabled keeps to the next body up (the
// shell), or stays put as a static collider when there is none.
TEST_F(PhysicsContactTest, HookShowingPiecesPutsEachColliderOnItsNearestEnabledBody) {
  struct Case {
    const char* name;
    bool underShell;
    bool ownBodyEnabled;
    bool falls;
    bool onShell;
  };
  const Case cases[] = {
      {"own body, beside the shell", false, true, true, false},
      {"own body, inside the shell", true, true, true, false},
      {"own body disabled, inside the shell", true, false, false, true},
      {"own body disabled, no body above", false, false, false, false},
  };
  Ground();
  auto* shell = engine.CreateObject("Shell");
  shell->GetTransform().SetPosition({0, 2, 0});
  shell->AddComponent<Rigidbody>()->SetIsKinematic(true);
  std::vector<SceneObject*> pieces;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    auto* p = engine.CreateObject(c.name, c.underShell ? &shell->GetTransform() : nullptr);
    p->GetTransform().SetPosition({float(i) * 1.5f - 2.f, 2, 0});
    p->AddComponent<BoxCollider>()->SetSize({0.9f, 0.9f, 0.9f});
    p->AddComponent<Rigidbody>()->SetEnabled(c.ownBodyEnabled);
    p->SetActive(false);
    pieces.push_back(p);
  }
  auto* ball = Ball({-6.f, 0.6f, 3.f}, 0.3f);
  auto* log = ball->AddComponent<ContactLog>();
  log->onEnter = [&](ContactLog&) {
    if (log->enter != 1) return;
    for (SceneObject* p : pieces) p->SetActive(true);
  };
  Run(1.5f);
  ASSERT_GE(log->enter, 1);
  EXPECT_EQ(World().BodyCount(), 1 + 2 + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const float y = pieces[i]->GetTransform().Position().y;
    if (c.falls) EXPECT_LT(y, 1.f);
    else EXPECT_NEAR(y, 2.f, 1e-3f);
    RaycastHit hit;
    ASSERT_TRUE(World().Raycast({float(i) * 1.5f - 2.f, 10, 0}, {0, -1, 0}, &hit));
    EXPECT_EQ(hit.object.Get(), pieces[i]);
    Rigidbody* expected = c.falls ? pieces[i]->GetComponent<Rigidbody>()
                                  : c.onShell ? shell->GetComponent<Rigidbody>() : nullptr;
    EXPECT_EQ(hit.rigidbody.Get(), expected);
  }
}
