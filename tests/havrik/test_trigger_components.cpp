// Trigger components: sources (collision, keys, timer), sinks (destroy,
// pause, push, restart, shoot) and the two relays, driven through frames.
#include <cmath>

#include "havrik/blocks/singleton_timer.h"
#include "havrik/blocks/trigger_on_button.h"
#include "havrik/blocks/trigger_on_collision.h"
#include "havrik/blocks/trigger_on_timer.h"
#include "havrik/blocks/trigger_to_destroy.h"
#include "havrik/blocks/trigger_to_pause.h"
#include "havrik/blocks/trigger_to_push_body.h"
#include "havrik/blocks/trigger_to_restart_scene.h"
#include "havrik/blocks/trigger_to_shoot.h"
#include "havrik/blocks/trigger_to_triggers.h"
#include "havrik/blocks/triggers_to_trigger.h"
#include "havrik_fixture.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/physics/rigidbody.h"
#include "platform/object/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/object/scene_object.h"
#include "platform/object/transform.h"

using namespace havrik;
using havrik_test::Counter;

namespace {

// Most tests here set a component's fields first and then run one frame, because the component
// subscribes to its trigger in Start. A raise before that frame would reach nobody.
class TriggerComponentsTest : public havrik_test::HavrikTest {
 protected:
  // A counter subscribed to `t`.
  Counter* Listen(Trigger* t) {
    // Every counter gets its own object and is both the owner of the callback and its target, so
    // several listeners on one trigger count separately.
    auto* c = engine_.CreateObject("listener")->AddComponent<Counter>();
    t->AddCallback(c, Action::Bind<&Counter::Hit>(c));
    return c;
  }
  void Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) engine_.Frame(dt);
  }
  static FloatReference Constant(float v) {
    // Sets the constant and nothing else, so it relies on a default reference reading its constant
    // and not a variable.
    FloatReference r;
    r.constantValue = v;
    return r;
  }
};

// --- TriggerOnTimer ---------------------------------------------------------------

struct TimerCase {
  bool loop;
  std::vector<int> firingFrames;  // 1-based frames of 0.25 s in which the trigger fires
};

class TimerFiring : public TriggerComponentsTest, public ::testing::WithParamInterface<TimerCase> {};

// Four frames add up to exactly 1.0 s, which does not yet fire; the fifth does. A looping timer
// fires next in frame 10, which shows that it restarts from zero: keeping the extra 0.25 s would
// bring it to frame 9. Steps of 0.25 add without rounding, so the comparison at 1.0 is exact.
TEST_P(TimerFiring, FiresInTheFirstFrameThePeriodIsExceeded) {
  auto* st = engine_.Assets().Create<SimpleTrigger>();
  Counter* c = Listen(st);
  TriggerOnTimer* timer = TriggerOnTimer::CreateNew(st, 1.f, GetParam().loop);
  EXPECT_EQ(timer->Object().Name(), "TA_" + st->Name());
  std::vector<int> fired;
  for (int frame = 1; frame <= 12; ++frame) {
    // Comparing the count before and after a frame records in which frame the trigger fired, which
    // a total at the end could not show.
    const int before = c->calls;
    engine_.Frame(0.25f);
    if (c->calls != before) fired.push_back(frame);
  }
  // 1.0 s is not beyond the period; 1.25 s is.
  EXPECT_EQ(fired, GetParam().firingFrames);
  // A timer that runs once switches itself off after firing, while a looping one stays on.
  EXPECT_EQ(timer->activated, GetParam().loop);
}

INSTANTIATE_TEST_SUITE_P(LoopOrOnce, TimerFiring,
                         ::testing::Values(TimerCase{false, {5}}, TimerCase{true, {5, 10}}));

TEST_F(TriggerComponentsTest, TimerResetRunsAStoppedTimerAgain) {
  auto* st = engine_.Assets().Create<SimpleTrigger>();
  Counter* c = Listen(st);
  TriggerOnTimer* timer = TriggerOnTimer::CreateNew(st, 0.5f, false);
  // The sum passes 0.5 s in the third frame, at 0.75 s. The fourth frame shows that the stopped
  // timer stays silent.
  Frames(4, 0.25f);
  EXPECT_EQ(c->calls, 1);
  EXPECT_FALSE(timer->activated);
  // Resetting both clears the elapsed time and switches the timer on again, so the next three
  // frames are a full new run.
  timer->ResetTimer();
  EXPECT_EQ(timer->timer.Value(), 0.f);
  Frames(3, 0.25f);
  EXPECT_EQ(c->calls, 2);
}

TEST_F(TriggerComponentsTest, DisabledTimerAuthorDoesNotRaise) {
  auto* st = engine_.Assets().Create<SimpleTrigger>();
  Counter* c = Listen(st);
  // The period is shorter than a frame, so an active timer would fire in each of the later frames.
  // The silence after SetActive(false) therefore cannot be mere waiting.
  TriggerOnTimer* timer = TriggerOnTimer::CreateNew(st, 0.1f, true);
  engine_.Frame(0.25f);
  EXPECT_EQ(c->calls, 1);
  timer->Object().SetActive(false);
  Frames(3, 0.25f);
  EXPECT_EQ(c->calls, 1);
}

// --- TriggerToDestroy -------------------------------------------------------------

struct DestroyCase {
  const char* name;
  bool onStart;
  // The two delays count from different moments: the first from the component's start, the second
  // from the raise. The first has no effect when onStart is false.
  float delayFromStart, delayFromTrigger;
  float raiseAt;     // seconds after start; negative: never raised
  float destroyAt;   // expected seconds after start
};

class DestroyDeadline : public TriggerComponentsTest, public ::testing::WithParamInterface<DestroyCase> {};

// Both deadlines may be pending at once and the earlier one destroys the object. A raise can bring
// the end forward but cannot put it off.
TEST_P(DestroyDeadline, EarliestDeadlineWins) {
  const DestroyCase& p = GetParam();
  auto* st = engine_.Assets().Create<SimpleTrigger>();
  platform::SceneObject* victim = engine_.CreateObject("victim");
  auto* d = victim->AddComponent<TriggerToDestroy>();
  d->triggerToDestroy.Reset(st);
  d->onStart = p.onStart;
  d->delayFromStart = Constant(p.delayFromStart);
  d->delayFromTrigger = Constant(p.delayFromTrigger);
  platform::Ref<platform::SceneObject> handle(victim);
  const float dt = 0.05f;
  float gone = -1;
  bool raised = false;
  // The limit of 200 frames is 10 s, well past the latest expected time of 5 s. If the object is
  // never destroyed, gone stays at -1 and the check at the end fails.
  for (int frame = 0; frame < 200 && gone < 0; ++frame) {
    const float t = static_cast<float>(frame) * dt;
    // The small allowance keeps rounding in frame times 0.05 from moving the raise to the next
    // frame.
    if (!raised && p.raiseAt >= 0 && t >= p.raiseAt - 1e-4f) {
      st->Raise();
      raised = true;
    }
    engine_.Frame(dt);
    // The object went during this frame, so the time is that of the frame's end, hence frame + 1.
    if (!handle) gone = static_cast<float>(frame + 1) * dt;
  }
  // Within two frames: one for the deadline, one for the 0.02 s destroy delay.
  EXPECT_NEAR(gone, p.destroyAt, 2 * dt + 1e-3f);
}

// Raised at 1 with a delay of 2, the object goes at 3, before the start deadline of 5. With a
// delay of 10 the raise would mean 11, so 5 stands. Without onStart, 0.5 + 1 gives 1.5, and with
// no raise at all the start delay of 2 decides.
INSTANTIATE_TEST_SUITE_P(
    Deadlines, DestroyDeadline,
    ::testing::Values(DestroyCase{"TriggerBringsItForward", true, 5, 2, 1, 3},
                      DestroyCase{"LaterTriggerDoesNotPostpone", true, 5, 10, 1, 5},
                      DestroyCase{"TriggerOnly", false, 5, 1, 0.5f, 1.5f},
                      DestroyCase{"StartOnly", true, 2, 10, -1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// With no delay, the raise itself sets the flag and reports the destruction before it returns. The
// target leaves only in the frames that follow, which is why references to it can still be taken
// after the raises.
TEST_F(TriggerComponentsTest, ZeroDelayDestroysOnTheRaiseAndOnlyOnce) {
  auto* st = engine_.Assets().Create<SimpleTrigger>();
  auto* onDone = engine_.Assets().Create<SimpleTrigger>();
  Counter* done = Listen(onDone);
  platform::SceneObject* owner = engine_.CreateObject("owner");
  platform::SceneObject* target = engine_.CreateObject("target");
  auto* d = owner->AddComponent<TriggerToDestroy>();
  d->triggerToDestroy.Reset(st);
  d->triggerOnDestruction.Reset(onDone);
  d->target.Reset(target);
  engine_.Frame(0.02f);  // Start subscribes
  st->Raise();
  EXPECT_TRUE(d->destructed);
  EXPECT_EQ(done->calls, 1);
  // The second raise finds the work already done, so listeners are not told twice about one
  // destruction.
  st->Raise();
  EXPECT_EQ(done->calls, 1);
  platform::Ref<platform::SceneObject> t(target), o(owner);
  Frames(3, 0.02f);
  EXPECT_FALSE(t);
  EXPECT_TRUE(o) << "the target is destroyed, not the owner";
}

// --- TriggerToPause ---------------------------------------------------------------

TEST_F(TriggerComponentsTest, PauseTwiceRestoresTheTimeScale) {
  auto* st = engine_.Assets().Create<SimpleTrigger>();
  auto* p = engine_.CreateObject("pause")->AddComponent<TriggerToPause>();
  p->trigger.Reset(st);
  engine_.Frame(0.02f);
  // A scale other than 1 tells a true restore from a plain reset to normal speed. It is set just
  // before the first raise because that is when the pause stores the scale in time0.
  engine_.GetTime().SetTimeScale(0.7f);
  st->Raise();
  EXPECT_EQ(engine_.GetTime().TimeScale(), 0.f);
  EXPECT_TRUE(p->paused);
  EXPECT_FLOAT_EQ(p->time0, 0.7f);
  st->Raise();
  EXPECT_FLOAT_EQ(engine_.GetTime().TimeScale(), 0.7f);
  EXPECT_FALSE(p->paused);
  // After resuming, the stored scale goes back to 1, so an old value is not left over for the next
  // pause.
  EXPECT_EQ(p->time0, 1.f);
}

// --- TriggerToPushBody ------------------------------------------------------------

struct PushCase {
  const char* name;
  glm::vec2 p;
  float aspect;
  glm::vec3 expected;
};

class PushVector : public TriggerComponentsTest, public ::testing::WithParamInterface<PushCase> {};

// The push runs from the centre, which is (0.5, 0.5 / aspect), here (0.5, 0.25), and the point's y
// becomes world z. The aspect is passed in, so the sum can be checked without a camera.
TEST_P(PushVector, ScaledToTheMinimumThenByThePower) {
  auto* push = engine_.CreateObject("push")->AddComponent<TriggerToPushBody>();  // power 5, minimum 3
  const glm::vec3 v = push->PushFor(GetParam().p, GetParam().aspect);
  EXPECT_NEAR(v.x, GetParam().expected.x, 1e-4f);
  EXPECT_EQ(v.y, 0.f);
  EXPECT_NEAR(v.z, GetParam().expected.z, 1e-4f);
  EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.z));
}

// An offset of 0.1 is lengthened to the minimum 3 and times power 5 gives 15. An offset of 4 is
// already long enough and gives 20. The exact centre has no direction, so it must stay zero and
// not be lengthened.
INSTANTIATE_TEST_SUITE_P(
    Pushes, PushVector,
    ::testing::Values(PushCase{"CentreIsZero", {0.5f, 0.25f}, 2.f, {0, 0, 0}},
                      PushCase{"ShortIsLengthened", {0.6f, 0.25f}, 2.f, {15, 0, 0}},
                      PushCase{"LongKeepsItsLength", {0.5f, 4.25f}, 2.f, {0, 0, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

// The test makes no camera, so the raise cannot be turned into a push. It must end in a logged
// error and go no further.
TEST_F(TriggerComponentsTest, PushWithoutACameraIsSkippedWithAnError) {
  auto* v2 = engine_.Assets().Create<Vector2Trigger>();
  auto* push = engine_.CreateObject("push")->AddComponent<TriggerToPushBody>();
  push->pushTrigger.Reset(v2);
  engine_.Frame(0.02f);
  v2->Raise(nullptr, {1, 1});
  EXPECT_TRUE(log_.Contains("no main camera"));
}

// --- TriggerToShoot ---------------------------------------------------------------

TEST_F(TriggerComponentsTest, ShootWaitsForTheCooldown) {
  // The reload cooldown needs a SingletonTimer to count it down. One placed in the scene is found
  // directly, so no host is needed.
  engine_.CreateObject("timers")->AddComponent<SingletonTimer>();
  auto* onShoot = engine_.Assets().Create<SimpleTrigger>();
  Counter* shots = Listen(onShoot);
  platform::SceneObject* bullet = engine_.CreateObject("bullet");
  // The bullet is a pattern for copies, so it is switched off and takes no part in the scene
  // itself.
  bullet->SetActive(false);
  auto* gun = engine_.CreateObject("gun")->AddComponent<TriggerToShoot>();
  gun->bullet.Reset(bullet);
  gun->triggerOnShoot.Reset(onShoot);
  gun->reloadCD.time = 0.5f;
  engine_.Frame(0.02f);

  platform::SceneObject* first = gun->Shoot({0, 3});
  ASSERT_NE(first, nullptr);
  // The bullet's local x axis is its front. The target lies straight up from the gun at the
  // origin, so the turned axis must point along y.
  const glm::vec3 forward = first->GetTransform().Rotation() * glm::vec3(1, 0, 0);
  EXPECT_NEAR(forward.y, 1.f, 1e-4f) << "turned about z towards the target";
  EXPECT_EQ(gun->Shoot({0, 3}), nullptr) << "reloading";
  EXPECT_EQ(shots->calls, 1);
  // Thirty frames of 0.02 s make 0.6 s, past the reload time of 0.5 s. The refused shot in between
  // raised nothing, so the count goes from one to two.
  Frames(30, 0.02f);
  EXPECT_NE(gun->Shoot({3, 0}), nullptr);
  EXPECT_EQ(shots->calls, 2);
}

TEST_F(TriggerComponentsTest, ShootWithoutABulletLogsAndReturnsNone) {
  // The level is lowered so that the message about the absent bullet is not dropped before the log
  // is searched.
  DLog::currentLevel = DLog::Level::Verbose;
  auto* gun = engine_.CreateObject("gun")->AddComponent<TriggerToShoot>();
  engine_.Frame(0.02f);
  EXPECT_EQ(gun->Shoot({1, 0}), nullptr);
  EXPECT_TRUE(log_.Contains("There is no bullet for gun"));
}

// --- TriggerOnCollision -----------------------------------------------------------

class CollisionMarker : public platform::Component {
  // The filter names its component as text, so it needs a class that can be found by name. The
  // marker has no behaviour of its own and only has to be present on the other object.
  RS_OBJECT(CollisionMarker, platform::Component)
};
RS_REGISTER(CollisionMarker);

struct FilterCase {
  const char* name;
  const char* otherName;
  int otherLayer;
  bool marked;
  const char* lookForName;
  const char* lookForComponent;
  bool pass;
  const char* ending;
};

class CollisionFilter : public TriggerComponentsTest, public ::testing::WithParamInterface<FilterCase> {};

// CheckPrerequisites is called directly, so no collider, physics step or started component is
// needed. It logs one line whether it accepts or refuses, and the ending names the first test that
// failed.
TEST_P(CollisionFilter, LayerThenNameThenComponent) {
  const FilterCase& p = GetParam();
  DLog::currentLevel = DLog::Level::UltraVerbose;
  auto* toc = engine_.CreateObject("sensor")->AddComponent<TriggerOnCollision>();
  // The filter is a mask while the object holds a layer number: bit 3 of the mask admits layer 3,
  // so the case with layer 2 is refused.
  toc->collisionLayer = platform::LayerMask(1u << 3);
  toc->lookForName = p.lookForName;
  toc->lookForComponent = p.lookForComponent;
  platform::SceneObject* other = engine_.CreateObject(p.otherName);
  other->SetLayer(p.otherLayer);
  if (p.marked) other->AddComponent<CollisionMarker>();
  EXPECT_EQ(toc->CheckPrerequisites(TriggerOnCollision::PhysicsType::Trigger3D, *other), p.pass);
  EXPECT_TRUE(log_.Contains(std::string("sensor collided with ") + p.otherName + p.ending));
}

// An empty name or component filter accepts anything. A class name that is not known refuses even
// an object that carries the marker, so a misspelt filter does not silently let everything
// through.
INSTANTIATE_TEST_SUITE_P(
    Filters, CollisionFilter,
    ::testing::Values(FilterCase{"NoFiltersAcceptAnyone", "ball", 3, false, "", "", true, "!"},
                      FilterCase{"WrongLayer", "ball", 2, true, "ball", "CollisionMarker", false, ", but it has a wrong layer"},
                      FilterCase{"WrongName", "rock", 3, true, "ball", "", false, ", but it has a wrong name"},
                      FilterCase{"MissingComponent", "ball", 3, false, "ball", "CollisionMarker", false,
                                 ", but it has a wrong tags"},
                      FilterCase{"UnknownClassRefused", "ball", 3, true, "", "NoSuchClass", false,
                                 ", but it has a wrong tags"},
                      FilterCase{"AllMatch", "ball", 3, true, "ball", "CollisionMarker", true, "!"}),
    [](const auto& info) { return std::string(info.param.name); });

// The type is worked out when the component starts, so the collider must be in place, with its
// trigger flag set, before the first frame. Without a collider the type is None and an error names
// the object.
TEST_F(TriggerComponentsTest, CollisionTypeFromTheCollider) {
  auto* none = engine_.CreateObject("bare")->AddComponent<TriggerOnCollision>();
  platform::SceneObject* volume = engine_.CreateObject("volume");
  volume->AddComponent<platform::BoxCollider>()->SetIsTrigger(true);
  auto* trig = volume->AddComponent<TriggerOnCollision>();
  engine_.Frame(0.02f);
  EXPECT_EQ(none->physicsType, TriggerOnCollision::PhysicsType::None);
  EXPECT_TRUE(log_.Contains("No colliders in bare!"));
  EXPECT_EQ(trig->physicsType, TriggerOnCollision::PhysicsType::Trigger3D);
}

TEST_F(TriggerComponentsTest, TriggerVolumeRaisesWithTargetAndOffset) {
  auto* enter = engine_.Assets().Create<CollisionTrigger>();
  Counter* c = Listen(enter);
  platform::SceneObject* volume = engine_.CreateObject("volume");
  volume->AddComponent<platform::BoxCollider>()->SetIsTrigger(true);
  auto* toc = volume->AddComponent<TriggerOnCollision>();
  toc->onEnter.Reset(enter);
  platform::SceneObject* ball = engine_.CreateObject("ball");
  ball->GetTransform().SetPosition({0.3f, 0, 0});
  ball->AddComponent<platform::BoxCollider>();
  // A kinematic body does not fall, so the ball keeps its 0.3 offset until the check. A trigger
  // volume gives no contact impulse, so Normal carries the other object's offset from the volume
  // instead.
  ball->AddComponent<platform::Rigidbody>()->SetIsKinematic(true);
  Frames(3, 0.02f);
  ASSERT_GE(c->calls, 1);
  EXPECT_EQ(enter->Target(), ball);
  EXPECT_NEAR(enter->Normal.x, 0.3f, 1e-4f);
  EXPECT_EQ(enter->AuthorMono(), toc);
}

TEST_F(TriggerComponentsTest, Collision2DRaisesWithTheFirstPointsImpulse) {
  auto* enter = engine_.Assets().Create<CollisionTrigger>();
  Counter* c = Listen(enter);
  platform::SceneObject* ground = engine_.CreateObject("ground");
  ground->AddComponent<platform::BoxCollider2D>()->SetSize({10, 1});
  auto* toc = ground->AddComponent<TriggerOnCollision>();
  toc->onEnter.Reset(enter);
  platform::SceneObject* ball = engine_.CreateObject("ball");
  // The ground's top is at 0.5 and the ball's radius is 0.5, so they touch once the centre has
  // fallen from 1.2 to 1.0.
  ball->GetTransform().SetPosition({0, 1.2f, 0});
  ball->AddComponent<platform::CircleCollider2D>()->SetRadius(0.5f);
  ball->AddComponent<platform::Rigidbody2D>();
  // Stops at the first raise, so the count must be exactly one and Normal still belongs to the
  // first contact. The limit of 100 frames, 2 s, keeps a lost contact from hanging the test.
  for (int i = 0; i < 100 && c->calls == 0; ++i) engine_.Frame(0.02f);
  EXPECT_EQ(toc->physicsType, TriggerOnCollision::PhysicsType::Collision2D);
  ASSERT_EQ(c->calls, 1);
  EXPECT_EQ(enter->Target(), ball);
  // A 2D contact has no depth, so z must be exactly zero and not merely close to it.
  EXPECT_EQ(enter->Normal.z, 0.f);
  EXPECT_LT(enter->Normal.y, 0.f) << "the ball pushes the ground down";
}

TEST_F(TriggerComponentsTest, Collision3DRaisesWithTheContactsTotalImpulse) {
  auto* enter = engine_.Assets().Create<CollisionTrigger>();
  Counter* c = Listen(enter);
  platform::SceneObject* ground = engine_.CreateObject("ground");
  ground->AddComponent<platform::BoxCollider>()->SetSize({10, 1, 10});
  auto* toc = ground->AddComponent<TriggerOnCollision>();
  toc->onEnter.Reset(enter);
  platform::SceneObject* ball = engine_.CreateObject("ball");
  ball->GetTransform().SetPosition({0, 1.5f, 0});
  ball->AddComponent<platform::SphereCollider>()->SetRadius(0.5f);
  auto* body = ball->AddComponent<platform::Rigidbody>();
  // The impulse grows with the mass, so a mass other than 1 helps tell an impulse from a bare
  // speed or offset.
  body->SetMass(2);
  for (int i = 0; i < 100 && c->calls == 0; ++i) engine_.Frame(0.02f);
  EXPECT_EQ(toc->physicsType, TriggerOnCollision::PhysicsType::Collision3D);
  ASSERT_EQ(c->calls, 1);
  EXPECT_EQ(enter->Target(), ball);
  // The falling ball pushes the ground down, with about the momentum it
  // brought (2 kg after a fall of 1 m: about 8.9 N s), not its offset.
  EXPECT_LT(enter->Normal.y, -0.25f * 2 * std::sqrt(2 * 9.81f * 1.f));
  // The ball drops straight onto a level surface, so there is next to no sideways impulse; the
  // tolerance only takes up rounding in the solver.
  EXPECT_NEAR(enter->Normal.x, 0.f, 1e-3f);
  EXPECT_NEAR(enter->Normal.z, 0.f, 1e-3f);
}

// --- TriggerOnButton --------------------------------------------------------------

TEST_F(TriggerComponentsTest, KeysRaiseByPressType) {
  platform::ScriptedInput script;
  engine_.SetInputSource(&script);
  auto* press = engine_.Assets().Create<SimpleTrigger>();
  auto* hold = engine_.Assets().Create<SimpleTrigger>();
  auto* release = engine_.Assets().Create<SimpleTrigger>();
  auto* notHold = engine_.Assets().Create<SimpleTrigger>();
  Counter* cPress = Listen(press);
  Counter* cHold = Listen(hold);
  Counter* cRelease = Listen(release);
  Counter* cNotHold = Listen(notHold);
  auto* b = engine_.CreateObject("keys")->AddComponent<TriggerOnButton>();
  using P = TriggerOnButton::PressType;
  // The three lists are read together by index, so entry 1 is OnHold, hold and space. The fifth
  // pairs the press trigger with an unknown key, so a press count of one also shows that this
  // entry never fires.
  b->pTypes = {P::OnPress, P::OnHold, P::OnRelease, P::OnNotHold, P::OnPress};
  b->triggers = {press, hold, release, notHold, press};
  b->buttons = {"space", "space", "space", "space", "no such key"};
  engine_.Frame(0.02f);  // start (the bad name is reported), nothing held
  EXPECT_TRUE(log_.Contains("unknown key 'no such key'"));
  script.PushNextFrame({platform::InputEvent::KeyDown(platform::Key::Space)});
  // An empty entry still takes up one frame of the script, which leaves the key in its last state
  // for that frame.
  script.PushNextFrame({});
  script.PushNextFrame({platform::InputEvent::KeyUp(platform::Key::Space)});
  script.PushNextFrame({});
  Frames(4, 0.02f);
  // The script is a local variable that the engine has been given by address, so it is detached
  // before it goes out of scope.
  engine_.SetInputSource(nullptr);
  EXPECT_EQ(cPress->calls, 1);
  EXPECT_EQ(cHold->calls, 2);
  EXPECT_EQ(cRelease->calls, 1);
  EXPECT_EQ(cNotHold->calls, 3);  // the first frame, the release frame and the one after
}

// --- relays -----------------------------------------------------------------------

TEST_F(TriggerComponentsTest, RelaysFanOutInOrderAndGatherIn) {
  auto* in = engine_.Assets().Create<SimpleTrigger>();
  auto* a = engine_.Assets().Create<SimpleTrigger>();
  auto* b = engine_.Assets().Create<SimpleTrigger>();
  auto* gathered = engine_.Assets().Create<SimpleTrigger>();
  std::vector<std::string> order;
  auto mark = [&](Trigger* t, const std::string& tag) {
    Counter* c = Listen(t);
    c->tag = tag;
    c->order = &order;
    return c;
  };
  mark(a, "a");
  mark(b, "b");
  Counter* g = mark(gathered, "gathered");
  auto* fan = engine_.CreateObject("fan")->AddComponent<TriggerToTriggers>();
  fan->input.Reset(in);
  // Listed in the reverse of the order in which they were created, so the result shows that the
  // list decides the order.
  fan->output = {b, a};
  auto* gather = engine_.CreateObject("gather")->AddComponent<TriggersToTrigger>();
  gather->input = {a, b};
  gather->output.Reset(gathered);
  engine_.Frame(0.02f);
  in->Raise();
  EXPECT_EQ(order, (std::vector<std::string>{"b", "gathered", "a", "gathered"}));
  EXPECT_EQ(g->calls, 2);
}

// --- TriggerToRestartScene --------------------------------------------------------

TEST_F(TriggerComponentsTest, RestartReloadsTheActiveSceneByName) {
  // The test gives this trigger to no component. Only its name ties it to the restarter in the
  // loaded scene, so the name must match the one used there.
  auto* onRestart = engine_.Assets().Create<SimpleTrigger>("onRestart");
  engine_.Scenes().SetSceneFolder(std::string(RS_TEST_DATA) + "/havrik/data/scenes");
  ASSERT_TRUE(engine_.Scenes().LoadSceneNow("Restart"));
  const platform::Scene* first = engine_.Scenes().ActiveScene();
  ASSERT_NE(first, nullptr);
  uint64_t firstLoad = 0, loads = 0;
  // Subscribed after the first load, so loads counts only the restarts. Name and load id together
  // prove a real reload: the name stays the same while the id must change.
  engine_.Scenes().SubscribeActiveSceneChanged([&](const platform::SceneRef& o, const platform::SceneRef& n) {
    firstLoad = o.loadId;
    ++loads;
    EXPECT_EQ(n.name, "Restart");
    EXPECT_NE(n.loadId, o.loadId);
  });
  // Gives the scene's restarter a frame to start and subscribe. The raise is then followed by
  // another frame, in which the scene is changed.
  engine_.Frame(0.02f);
  onRestart->Raise();
  engine_.Frame(0.02f);
  EXPECT_EQ(loads, 1u);
  EXPECT_NE(firstLoad, 0u);
  EXPECT_TRUE(log_.Contains("Scene restarted by trigger!"));
  // The new scene's restarter listens again once it has started.
  engine_.Frame(0.02f);
  // The same trigger asset outlives the reload, so this raise must reach the restarter of the new
  // scene, and only once, for the count to be exactly two.
  onRestart->Raise();
  engine_.Frame(0.02f);
  EXPECT_EQ(loads, 2u);
}

}  // namespace
