// Framework services: DLog lines, singletons and the host, pools, timers
// and cooldowns, helpers, debug drawing and lamps.
#include <cstdlib>

#include "havrik/blocks/cooldown.h"
#include "havrik/blocks/ddraw.h"
#include "havrik/blocks/helper.h"
#include "havrik/blocks/layer_extensions.h"
#include "havrik/blocks/singleton_pools.h"
#include "havrik/blocks/singleton_timer.h"
#include "havrik/core/framework_extensions.h"
#include "havrik/core/lamp.h"
#include "havrik/core/singleton_lamp_updater.h"
#include "platform/audio/audio_source.h"
#include "havrik_fixture.h"

using namespace havrik;
using L = DLog::Level;

namespace {

// The singleton tests call MakeHost before they read an Instance, because a missing singleton can
// only be made when a host exists. The host sits on an ordinary object of engine_, so it belongs
// to that engine and to no second one a test may open.
class ServicesTest : public havrik_test::HavrikTest {
 protected:
  SingletonHost* MakeHost() { return engine_.CreateObject("host")->AddComponent<SingletonHost>(); }
};

// The tail shared by the expected lines, cut off just before the level's name. Each case adds the
// level and the closing quote and brace, so a Normal line ends in kCmd followed by Normal"}.
const char* kCmd = "\nCPAPI:{\"cmd\":\"Filter\" \"name\":\"";

// Each case keeps its DLog call in a closure, so the log can be cleared right before the call and
// holds nothing but its output. An empty sender drops the "#T# " prefix altogether, and a critical
// error carries neither prefix nor command tail.
TEST_F(ServicesTest, DLogLevelsFiltersAndLineText) {
  struct Case {
    const char* name;
    std::function<void()> call;
    // When this is false, kind and text are not compared, so the dropped case can leave them
    // empty.
    bool written;
    platform::LogKind kind;
    std::string text;
  } cases[] = {
      {"verbose dropped at Normal", [] { DLog::Log("m", L::Verbose, "T"); }, false, {}, ""},
      {"None written", [] { DLog::Log("m", L::None, "T"); }, true, platform::LogKind::Info,
       std::string("#T# m") + kCmd + "None\"}"},
      {"critical log is info with command", [] { DLog::Log("m", L::Critical, std::string_view{}); }, true,
       platform::LogKind::Info, std::string("m") + kCmd + "Critical\"}"},
      {"critical error is bare", [] { DLog::Error("boom", L::Critical, "T"); }, true, platform::LogKind::Error, "boom"},
      {"normal error is info", [] { DLog::Error("e", L::Normal, "T"); }, true, platform::LogKind::Info,
       std::string("#T# e") + kCmd + "Normal\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    c.call();
    // An ASSERT rather than an EXPECT, because the lines below read entry 0, which does not exist
    // when nothing was written.
    ASSERT_EQ(log_.Entries().size(), c.written ? 1u : 0u);
    if (c.written) {
      EXPECT_EQ(log_.Entries()[0].kind, c.kind);
      EXPECT_EQ(log_.Entries()[0].message, c.text);
    }
  }
  // One list filters by both level name and sender name: "Verbose" stops line a by its level and
  // "POOL (HV)" stops line b by its sender. The level is opened fully on the next line so that
  // only the filter can be what drops them.
  DLog::ignoreFilter = std::vector<std::string>{"Verbose", "POOL (HV)"};
  DLog::currentLevel = L::UltraVerbose;
  log_.Clear();
  DLog::Log("a", L::Verbose, "X");
  DLog::Log("b", L::Normal, "POOL (HV)");
  DLog::Log("c", L::Normal, "TIMER (HV)");
  ASSERT_EQ(log_.Entries().size(), 1u);
  // The first 14 characters are exactly "#TIMER (HV)# c", which leaves the command tail out of the
  // comparison.
  EXPECT_EQ(log_.Entries()[0].message.substr(0, 14), "#TIMER (HV)# c");
}

TEST_F(ServicesTest, DLogContextAndWatch) {
  platform::SceneObject* o = engine_.CreateObject("Coin");
  DLog::currentLevel = L::UltraVerbose;
  DLog::Log("Spawned Coin", L::UltraVerbose, o, "POOL (HV)");
  DLog::Log(o);  // an engine object is its own context
  DLog::Watch(42, "score");
  ASSERT_EQ(log_.Entries().size(), 3u);
  // The context follows the message in brackets as name and type, and comes before the command
  // tail. The sender stays in front, so one line shows all three parts.
  EXPECT_EQ(log_.Entries()[0].message,
            std::string("#POOL (HV)# Spawned Coin (Coin (SceneObject))") + kCmd + "UltraVerbose\"}");
  EXPECT_EQ(log_.Entries()[1].context, "Coin");
  // A watch line puts the value first and the watched name inside the command, the reverse of a
  // log line, where the command holds the level.
  EXPECT_EQ(log_.Entries()[2].message, "42\nCPAPI:{\"cmd\":\"Watch\" \"name\":\"score\"}");
}

TEST_F(ServicesTest, DLogComponentContextNamesItsObject) {
  auto* c = engine_.CreateObject("Turret")->AddComponent<SingletonHost>();
  DLog::Log("fired", L::Normal, c);
  ASSERT_EQ(log_.Entries().size(), 1u);
  EXPECT_EQ(log_.Entries()[0].message, std::string("fired (Turret (SingletonHost))") + kCmd + "Normal\"}");
  // ToText gives the same wording that the log line puts in its brackets, so the two must change
  // together.
  EXPECT_EQ(DLog::ToText(c), "Turret (SingletonHost)");
}

// The inner braces matter: the second engine is destroyed at the closing one, and the reads after
// it must give the first engine's objects again. A single cache shared by both engines would hand
// back a pointer into the destroyed one.
TEST_F(ServicesTest, SingletonCachesArePerEngine) {
  SingletonHost* host = MakeHost();
  SingletonTimer* first = SingletonTimer::Instance();
  ASSERT_NE(first, nullptr);
  {
    platform::Engine second(MakeConfig());  // the current engine while it lives
    auto* host2 = second.CreateObject("host2")->AddComponent<SingletonHost>();
    EXPECT_EQ(SingletonHost::Instance(), host2);
    SingletonTimer* other = SingletonTimer::Instance();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    // The new timer is attached to the object of the second engine's host, which shows that the
    // lookup went through that host and not the first.
    EXPECT_EQ(&other->Object(), &host2->Object());
  }
  EXPECT_EQ(SingletonHost::Instance(), host);
  EXPECT_EQ(SingletonTimer::Instance(), first);
  // Still the one timer made at the start, so neither the second engine's timer nor the later read
  // was added to this host's list.
  EXPECT_EQ(host->singletons.size(), 1u);
}

// The order of the stages counts. The failing read must come before MakeHost, and the created
// timer must be destroyed before the two placed ones are tried, since a cached instance would be
// returned without a search.
TEST_F(ServicesTest, SingletonFoundCreatedAndDuplicate) {
  // None in the scene, no host: error, none.
  EXPECT_EQ(SingletonTimer::Instance(), nullptr);
  EXPECT_TRUE(log_.Contains("there is no singletonHost"));
  SingletonHost* host = MakeHost();
  SingletonTimer* made = SingletonTimer::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(&made->Object(), &host->Object());
  ASSERT_EQ(host->singletons.size(), 1u);
  EXPECT_EQ(SingletonTimer::Instance(), made);

  // Exactly one in the scene is found without the host.
  auto* placed = engine_.CreateObject("pools")->AddComponent<SingletonPools>();
  EXPECT_EQ(SingletonPools::Instance(), placed);
  // The count stays at one, the timer: a component found in the scene is used where it is and is
  // not entered in the host's list.
  EXPECT_EQ(host->singletons.size(), 1u);

  // Two, none cached: error every read.
  engine_.DestroyImmediate(made);
  engine_.CreateObject("t1")->AddComponent<SingletonTimer>();
  engine_.CreateObject("t2")->AddComponent<SingletonTimer>();
  log_.Clear();
  EXPECT_EQ(SingletonTimer::Instance(), nullptr);
  EXPECT_EQ(SingletonTimer::Instance(), nullptr);
  // Two reads give two errors, so a failed lookup is not remembered and the search is made again
  // on the next read.
  EXPECT_EQ(log_.Count(platform::LogKind::Error), 2);
}

// With a host in the scene, a filter written straight to DLog::ignoreFilter lasts only until the
// host's next frame. The filter test above makes no host, so its own list stays in force.
TEST_F(ServicesTest, HostCopiesIgnoreFilterEveryFrame) {
  SingletonHost* host = MakeHost();
  host->ignoreFilter = {"Havrik"};
  engine_.Frame(1.f / 60);
  // The filter is an optional, so it must be known to hold a list before the next line
  // dereferences it.
  ASSERT_TRUE(DLog::ignoreFilter.has_value());
  EXPECT_EQ(*DLog::ignoreFilter, std::vector<std::string>{"Havrik"});
}

// Counts the pool's calls on each instance. Cooldown and Instantiate tests also use it as a plain
// component, where the counters play no part.
class Poolable : public platform::Component, public IPoolable {
  RS_OBJECT(Poolable, platform::Component)
 public:
  int spawns = 0, despawns = 0;
  void OnSpawn() override { ++spawns; }
  void OnDespawn() override { ++despawns; }
};
RS_REGISTER(Poolable);

// Sleeping objects come back last in, first out. Objects a and b are deleted in that order, so the
// next Create returns b and the one after it returns a, moved to the new position and active
// again.
TEST_F(ServicesTest, PoolsReuseInReverseOrderAndBuildFolders) {
  MakeHost();
  SingletonPools* pools = SingletonPools::Instance();
  ASSERT_NE(pools, nullptr);
  // Reading SingletonPools::Instance above is what builds this tree, so the search must come after
  // it.
  platform::SceneObject* root = engine_.Find("[GENERATED]");
  ASSERT_NE(root, nullptr);
  for (const char* f : {"Projectiles", "Entities", "Decals", "Sounds"}) {
    platform::SceneObject* folder = root->FindChild(f);
    ASSERT_NE(folder, nullptr) << f;
    EXPECT_EQ(folder->GetComponents<PoolWatcher>().size(), 1u);
  }
  platform::SceneObject* proto = engine_.CreateObject("Bullet");
  // The CacheMe on the prototype decides which folder its copies go to; Create itself is given no
  // pool.
  proto->AddComponent<CacheMe>()->pool = Pool::Projectiles;
  proto->AddComponent<Poolable>();
  glm::quat id(1, 0, 0, 0);
  platform::SceneObject* a = SingletonPools::Create(proto, {1, 0, 0}, id);
  platform::SceneObject* b = SingletonPools::Create(proto, {2, 0, 0}, id);
  ASSERT_TRUE(a && b && a != b);
  EXPECT_EQ(a->GetTransform().Parent(), &root->FindChild("Projectiles")->GetTransform());
  SingletonPools::Delete(a);
  SingletonPools::Delete(b);
  EXPECT_FALSE(a->ActiveSelf());
  EXPECT_EQ(a->GetComponent<Poolable>()->despawns, 1);
  EXPECT_EQ(SingletonPools::Create(proto, {5, 0, 0}, id), b);
  platform::SceneObject* again = SingletonPools::Create(proto, {6, 0, 0}, id);
  EXPECT_EQ(again, a);
  EXPECT_TRUE(a->ActiveSelf());
  EXPECT_EQ(a->GetTransform().Position(), glm::vec3(6, 0, 0));
  // One spawn call from the first Create and one from the reuse, so OnSpawn must reset whatever
  // state an earlier life left behind.
  EXPECT_EQ(a->GetComponent<Poolable>()->spawns, 2);
}

// A pooled object can be destroyed by other code while it sleeps. With a below and b on top,
// destroying b leaves a dead entry: the next Create makes a new object instead of handing that
// entry out, and the Create after it still reaches a.
TEST_F(ServicesTest, PoolsSkipADestroyedSleeperAndIgnoreNull) {
  MakeHost();
  SingletonPools::Delete(nullptr);  // nothing to give back
  EXPECT_EQ(SingletonPools::Create(nullptr, {0, 0, 0}, glm::quat(1, 0, 0, 0)), nullptr);
  platform::SceneObject* proto = engine_.CreateObject("Shell");
  proto->AddComponent<CacheMe>()->pool = Pool::Entities;
  glm::quat id(1, 0, 0, 0);
  platform::SceneObject* a = SingletonPools::Create(proto, {1, 0, 0}, id);
  platform::SceneObject* b = SingletonPools::Create(proto, {2, 0, 0}, id);
  SingletonPools::Delete(a);
  SingletonPools::Delete(b);  // b sleeps on top of a
  engine_.DestroyImmediate(b);
  platform::SceneObject* fresh = SingletonPools::Create(proto, {3, 0, 0}, id);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, a);
  EXPECT_TRUE(fresh->ActiveSelf());
  EXPECT_EQ(fresh->GetTransform().Position(), glm::vec3(3, 0, 0));
  EXPECT_EQ(SingletonPools::Create(proto, {4, 0, 0}, id), a) << "the live sleeper is still there";
}

TEST_F(ServicesTest, PoolFoldersArePerEngine) {
  MakeHost();
  platform::SceneObject* root = SingletonPools::GetPoolDefaultParent(Pool::None);
  platform::SceneObject* decals = SingletonPools::GetPoolDefaultParent(Pool::Decals);
  ASSERT_TRUE(root && decals);
  {
    // While this engine lives it is the current one, and the static pool calls work on it.
    // MakeHost would add a host to engine_, so the host here is made by hand.
    platform::Engine second(MakeConfig());
    second.CreateObject("host2")->AddComponent<SingletonHost>();
    for (Pool p : {Pool::None, Pool::Decals}) {
      platform::SceneObject* folder = SingletonPools::GetPoolDefaultParent(p);
      ASSERT_NE(folder, nullptr);
      EXPECT_EQ(&folder->GetEngine(), &second);
    }
    platform::SceneObject* proto = second.CreateObject("Spark");
    proto->AddComponent<CacheMe>()->pool = Pool::Decals;
    platform::SceneObject* spark = SingletonPools::Create(proto, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->GetTransform().Parent(), &SingletonPools::GetPoolDefaultParent(Pool::Decals)->GetTransform());
  }
  // Back in the first engine, the same two folders must be returned, neither rebuilt nor replaced
  // by those of the engine that has just gone.
  EXPECT_EQ(SingletonPools::GetPoolDefaultParent(Pool::None), root);
  EXPECT_EQ(SingletonPools::GetPoolDefaultParent(Pool::Decals), decals);
}

// Covers the two ways around normal reuse: copies made ahead of need, and a prototype whose
// CacheMe is switched off so that its copies are not kept.
TEST_F(ServicesTest, PoolsPreloadAndDisabledCacheMe) {
  MakeHost();
  SingletonPools::Instance();
  platform::SceneObject* proto = engine_.CreateObject("Decal");
  proto->AddComponent<CacheMe>()->pool = Pool::Decals;
  proto->AddComponent<Poolable>();
  SingletonPools::Preload(proto, 3);
  platform::SceneObject* folder = engine_.Find("[GENERATED]")->FindChild("Decals");
  ASSERT_EQ(folder->GetTransform().ChildCount(), 3);
  for (int i = 0; i < 3; ++i) {
    platform::SceneObject& c = folder->GetTransform().GetChild(i)->Object();
    EXPECT_FALSE(c.ActiveSelf());
    // A preloaded copy has already been put to sleep once, so OnDespawn runs on it before any
    // OnSpawn and must cope with that.
    EXPECT_EQ(c.GetComponent<Poolable>()->despawns, 1);
  }
  platform::SceneObject* plain = engine_.CreateObject("Plain");
  plain->AddComponent<CacheMe>()->pool = Pool::Decals;
  // With CacheMe disabled the copy is still placed in the pool's folder, but Delete marks it for
  // destruction instead of keeping it. Its pointer can still be read below because the destruction
  // is only pending.
  plain->GetComponent<CacheMe>()->SetEnabled(false);
  platform::SceneObject* x = SingletonPools::Create(plain, {0, 0, 0}, glm::quat(1, 0, 0, 0));
  platform::SceneObject* y = SingletonPools::Create(plain, {0, 0, 0}, glm::quat(1, 0, 0, 0));
  EXPECT_NE(x, y);
  EXPECT_EQ(x->GetTransform().Parent(), &folder->GetTransform());
  SingletonPools::Delete(x);
  EXPECT_TRUE(x->DestroyPending());
  platform::SceneObject* bare = engine_.CreateObject("NoCache");
  SingletonPools::Instance()->pools[Pool::Decals]->Preload(*bare);
  EXPECT_TRUE(log_.Contains("You preloading an object without CacheMe!"));
}

// Timers run actions that are bound to an object, so the tests need a member function to call and
// an instance to count on.
struct Fired {
  int n = 0;
  void Fire() { ++n; }
};

TEST_F(ServicesTest, TimerFiringFramesLoopAndSlotReuse) {
  MakeHost();
  SingletonTimer* timers = SingletonTimer::Instance();
  Fired f, g;
  // Opens every level so that the timer's own "has ended" and "has looped" messages are not
  // dropped before the log is searched.
  DLog::currentLevel = L::UltraVerbose;
  auto t = timers->_AddTimer(1, Action::Bind<&Fired::Fire>(&f), false, 0, nullptr);
  timers->Step(0.4f);
  timers->Step(0.4f);
  EXPECT_EQ(f.n, 0);
  timers->Step(0.4f);  // 1.2 > 1
  EXPECT_EQ(f.n, 1);
  EXPECT_TRUE(t->finished);
  EXPECT_FLOAT_EQ(t->timer, 0);
  EXPECT_TRUE(log_.Contains("has ended."));
  auto loop = timers->_AddTimer(0.5f, Action::Bind<&Fired::Fire>(&g), true, 0, nullptr);
  EXPECT_EQ(timers->timers.size(), 1u) << "the finished slot is reused";
  // Four steps of 0.3 s pass the 0.5 s period twice: 0.3, 0.6 fires, then two more steps fire
  // again. The count is two whether or not the 0.1 s left over is carried on, so this does not
  // settle that point.
  for (int i = 0; i < 4; ++i) timers->Step(0.3f);
  EXPECT_EQ(g.n, 2);
  EXPECT_FALSE(loop->finished);
  EXPECT_TRUE(log_.Contains("has looped."));
  // A free function is bound to no object and never runs.
  static int freeCalls = 0;
  // The delay is zero, so the single step is already past it and only the missing object keeps the
  // action from running. The unary plus turns the lambda into a function pointer, which allows no
  // captures, hence the static counter.
  timers->_AddTimer(0, Action::Function(+[] { ++freeCalls; }), false, 0, nullptr);
  timers->Step(0.1f);
  EXPECT_EQ(freeCalls, 0);
}

// Thirty frames of 1/60 s make half a second, ten times the delay, yet the timer stays at zero
// because it counts scaled time. Once the scale is back at 1, five frames give about 0.083 s,
// which is enough.
TEST_F(ServicesTest, TimersStandStillAtTimeScaleZero) {
  MakeHost();
  Fired f;
  SingletonTimer::AddTimer(0.05f, Action::Bind<&Fired::Fire>(&f));
  engine_.GetTime().SetTimeScale(0);
  for (int i = 0; i < 30; ++i) engine_.Frame(1.f / 60);
  EXPECT_EQ(f.n, 0);
  EXPECT_FLOAT_EQ(SingletonTimer::Instance()->timers[0]->timer, 0);
  engine_.GetTime().SetTimeScale(1);
  for (int i = 0; i < 5; ++i) engine_.Frame(1.f / 60);
  EXPECT_EQ(f.n, 1);
}

// A cooldown and its timer can end in either order, and neither may touch the other once it is
// gone. The owner's destruction must not stop the timer from making the cooldown ready.
TEST_F(ServicesTest, CooldownBecomesReadyAfterItsOwnerIsDestroyed) {
  MakeHost();
  SingletonTimer* timers = SingletonTimer::Instance();
  auto* owner = engine_.CreateObject("gun")->AddComponent<Poolable>();
  Cooldown cd(1, owner, false);
  EXPECT_FALSE(cd.Ready());
  engine_.DestroyImmediate(&owner->Object());
  timers->Step(1.1f);
  EXPECT_TRUE(cd.Ready());
  EXPECT_EQ(cd._timer, nullptr);

  // A cooldown gone before its timer fires is never written to.
  auto* gone = new Cooldown(1, nullptr, false);
  auto timer = gone->_timer;
  delete gone;
  timers->Step(1.1f);
  EXPECT_TRUE(timer->finished);
}

// Readiness is the elapsed share of the time: 0.5 s of 1 s gives 0.5. Calling Set while the
// cooldown runs puts the same timer back to zero instead of starting another.
TEST_F(ServicesTest, CooldownSetRestartCancel) {
  MakeHost();
  SingletonTimer* timers = SingletonTimer::Instance();
  Cooldown cd;
  cd.time = 1;
  EXPECT_TRUE(cd.Ready());
  cd.Set();
  auto first = cd._timer;
  timers->Step(0.5f);
  EXPECT_FLOAT_EQ(cd.GetReadiness(), 0.5f);
  cd.Set();
  EXPECT_EQ(cd._timer, first) << "restarted, not a second timer";
  EXPECT_FLOAT_EQ(cd.GetReadiness(), 0);
  timers->Step(1.1f);
  EXPECT_TRUE(cd.Ready());
  cd.Set();
  cd.Cancel();
  // Cancel does not make the cooldown ready. Ready stays false while GetReadiness gives 1, so the
  // one cannot stand in for the other.
  EXPECT_FALSE(cd.Ready());
  EXPECT_FLOAT_EQ(cd.GetReadiness(), 1);
}

TEST_F(ServicesTest, MathHelpers) {
  // The result lies from -180 up to but not including 180. So 190 becomes -170, while both 180 and
  // 540 land on -180.
  struct AngleCase { float in, out; } to180[] = {{190, -170}, {-190, 170}, {180, -180}, {540, -180}, {10, 10}};
  for (auto c : to180) EXPECT_FLOAT_EQ(FrameworkExtensions::To180Deg(c.in), c.out) << c.in;
  // The angle is brought into the signed range before it is clamped: 350 becomes -10 and passes,
  // and 200 becomes -160 and is raised to -30.
  struct Clamp { float a, mn, mx, out; } clamps[] = {
      {350, -30, 30, -10}, {200, -30, 30, -30}, {20, -30, 30, 20}, {-5, 10, 80, 10}, {100, 10, 80, 80}};
  for (auto c : clamps) EXPECT_FLOAT_EQ(FrameworkExtensions::ClampAngle(c.a, c.mn, c.mx), c.out) << c.a;
  // The turn takes the short way round and stops at the target. From 10 to 350 it goes down by 5,
  // from 10 to 20 a step of 15 ends at 20, and -10 plus 5 is given as 355, so results are kept
  // within 0 to 360.
  struct Rot { float ang, tar, delta, out; } rots[] = {{10, 20, 15, 20}, {10, 350, 5, 5}, {-10, 10, 5, 355}, {100, 120, 5, 105}};
  for (auto c : rots) {
    float a = c.ang;
    Helper::RotToTar(a, c.tar, c.delta);
    EXPECT_FLOAT_EQ(a, c.out) << c.ang << "->" << c.tar;
  }
  // Half of 255 is 127.5 and the fraction is cut off, giving 7F; rounding would give 80.
  EXPECT_EQ(FrameworkExtensions::ToHex({1, 0.5f, 0, 1}), "FF7F00FF");
  EXPECT_EQ(FrameworkExtensions::ToHex({1, 1, 1, 1}), "FFFFFFFF");
  // Both helpers cut towards zero, so -2.7 splits into -2 and -0.7. A floor would give -3 and 0.3
  // instead.
  EXPECT_FLOAT_EQ(FrameworkExtensions::Fraction(-2.7f), -0.7f);
  EXPECT_FLOAT_EQ(FrameworkExtensions::Whole(-2.7f), -2);
  // A vector this short has no dependable direction and is returned as it came, not stretched to
  // the length asked for.
  EXPECT_EQ(FrameworkExtensions::SetLength(glm::vec3(0.000001f, 0, 0), 5), glm::vec3(0.000001f, 0, 0));
  EXPECT_FLOAT_EQ(glm::length(FrameworkExtensions::SetLength(glm::vec3(3, 4, 0), -2)), 2);
}

struct Weighted : IRandom {
  float w;
  explicit Weighted(float x) : w(x) {}
  float ReturnChance() const override { return w; }
};

TEST_F(ServicesTest, WeightedPicksAndArrays) {
  FrameworkExtensions::SeedRandom(1);
  Weighted z1(0), z2(0), heavy(1);
  std::vector<Weighted*> zeros{&z1, &z2};
  // Starts at a value no result would have, which proves that the call writes the index. When all
  // weights are zero it still returns the first item, but reports -1 as its index.
  int idx = 5;
  EXPECT_EQ(FrameworkExtensions::GetRandom(zeros, idx), &z1);
  EXPECT_EQ(idx, -1);
  std::vector<Weighted*> one{&z1, &heavy, &z2};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(FrameworkExtensions::GetRandom(one), &heavy);
  // The list of plain weights gives back an index: -1 for an empty list, but 0 when all weights
  // are zero, unlike the index reported for objects above.
  EXPECT_EQ(FrameworkExtensions::GetRandom(std::vector<float>{}), -1);
  EXPECT_EQ(FrameworkExtensions::GetRandom(std::vector<float>{0, 0}), 0);

  int a = 1, b = 2, c = 3;
  std::vector<int*> full{&a, &b, &c};
  auto grown = FrameworkExtensions::AddOrPopulate(full, &a);
  // Three items plus the default ten new slots make 13, with the value in the first new one. Index
  // 4 is then the first free slot, so it is filled before index 5.
  EXPECT_EQ(grown.size(), 13u);
  EXPECT_EQ(grown[3], &a);
  grown[5] = nullptr;
  EXPECT_EQ(FrameworkExtensions::AddOrPopulate(grown, &b)[4], &b);
  EXPECT_EQ(FrameworkExtensions::Remove(full, static_cast<int*>(nullptr)), full);
  // The value goes in after the given index, not at it: index 0 puts c behind a. An index past the
  // end gives a list that ends in null.
  auto at = FrameworkExtensions::AddAt(full, &c, 0);
  EXPECT_EQ(at, (std::vector<int*>{&a, &c, &b, &c}));
  EXPECT_EQ(FrameworkExtensions::AddAt(full, &c, 9).back(), nullptr);
}

// Despite the name, any ancestor counts: root matches leaf although mid lies between them. The
// relation has a direction, so leaf is no parent of root.
TEST_F(ServicesTest, IsDirectParentIncludesTheObjectItself) {
  platform::SceneObject* root = engine_.CreateObject("root");
  platform::SceneObject* mid = engine_.CreateObject("mid", &root->GetTransform());
  platform::SceneObject* leaf = engine_.CreateObject("leaf", &mid->GetTransform());
  platform::SceneObject* other = engine_.CreateObject("other");
  struct Case { platform::SceneObject *a, *b; bool expected; } cases[] = {
      {leaf, leaf, true}, {root, leaf, true}, {mid, leaf, true}, {leaf, root, false}, {other, leaf, false}};
  for (const Case& c : cases)
    EXPECT_EQ(Helper::isDirectParent(*c.a, *c.b), c.expected) << c.a->Name() << " of " << c.b->Name();
}

TEST_F(ServicesTest, InstantiateAComponentGivesItsCounterpartOnTheClone) {
  platform::SceneObject* src = engine_.CreateObject("Crate");
  src->AddComponent<Poolable>();
  auto* cache = src->AddComponent<CacheMe>();
  cache->pool = Pool::Decals;
  CacheMe* seen = nullptr;
  // Starts as the opposite of the expected value, so a callback that never ran would fail the
  // check.
  bool activeInCallback = true;
  CacheMe* clone = FrameworkExtensions::Instantiate(*cache, [&](CacheMe& c) {
    seen = &c;
    activeInCallback = c.Object().ActiveSelf();
  });
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, cache);
  EXPECT_NE(&clone->Object(), src);
  EXPECT_EQ(seen, clone);
  EXPECT_FALSE(activeInCallback) << "prepared before it wakes";
  EXPECT_EQ(clone->pool, Pool::Decals);
  EXPECT_TRUE(clone->Object().ActiveSelf());
  EXPECT_TRUE(src->ActiveSelf());
}

TEST_F(ServicesTest, AddOrPopulateFillsTheCallersArrayInPlace) {
  int a = 1, b = 2;
  std::vector<int*> holes{&a, nullptr, nullptr};
  auto same = FrameworkExtensions::AddOrPopulate(holes, &b);
  EXPECT_EQ(holes, (std::vector<int*>{&a, &b, nullptr})) << "the caller's array took the value";
  EXPECT_EQ(same, holes);
  std::vector<int*> full{&a};
  // A full list grows by the given two slots into a new list of three. The caller must use the
  // returned list, because its own array changes only when it has a free slot.
  auto grown = FrameworkExtensions::AddOrPopulate(full, &b, 2);
  EXPECT_EQ(full, (std::vector<int*>{&a})) << "a full array is left as it was";
  EXPECT_EQ(grown, (std::vector<int*>{&a, &b, nullptr}));
}

// Activate, Toggle and Deactivate take bit masks, but Includes takes a layer number. Activating 3
// sets bits 0 and 1, so layer 1 is included and layer 3, whose bit is worth 8, is not. Toggling 1
// then leaves 2, and clearing 2 leaves 0.
TEST_F(ServicesTest, LayerMasksAndVector2z) {
  platform::LayerMask m;
  LayerExtensions::Activate(m, 3);
  EXPECT_EQ(m.value, 3u);
  EXPECT_FALSE(LayerExtensions::Includes(m, 3));
  EXPECT_TRUE(LayerExtensions::Includes(m, 1));
  LayerExtensions::Toggle(m, 1);
  EXPECT_EQ(m.value, 2u);
  LayerExtensions::Deactivate(m, 2);
  EXPECT_EQ(m.value, 0u);

  Vector2z v(3, 4);
  EXPECT_FLOAT_EQ(v.magnitude(), 5);
  EXPECT_EQ(v + Vector2z(1, 1), Vector2z(4, 5));
  EXPECT_EQ(-v, Vector2z(-3, -4));
  EXPECT_EQ(2.f * v, Vector2z(6, 8));
  EXPECT_EQ(v / Vector2z(3, 2), Vector2z(1, 2));
  // The factor is not limited to the range 0 to 1, so 2 goes twice the distance.
  EXPECT_EQ(Vector2z::Lerp({0, 0}, {10, 10}, 2), Vector2z(20, 20));
  EXPECT_FLOAT_EQ(Vector2z::Dot(v, {1, 2}), 11);
  // The second component stands for z: y is dropped on the way in and comes back as 0 in
  // ToVector3.
  EXPECT_EQ(Vector2z(glm::vec3(1, 9, 2)), Vector2z(1, 2));
  EXPECT_EQ(v.ToVector3(), glm::vec3(3, 0, 4));
  EXPECT_EQ(v.ToString(), "(3.0, 4.0)");
  // Normalizing the zero vector gives no finite result, so a caller that may hold one must check
  // first.
  EXPECT_FALSE(std::isfinite(Vector2z::zero().normalized().x));
}

TEST_F(ServicesTest, DDrawShapeLifetimes) {
  MakeHost();
  auto& store = engine_.System<DebugLineStore>();
  DDraw::DrawLine(glm::vec3(0), glm::vec3(1, 0, 0));  // one frame
  platform::SceneObject* anchor = engine_.CreateObject("anchor");
  DDraw::DrawPoint(DDraw::End(anchor), {}, 100.f);
  DDraw::DrawArrow(glm::vec3(0), glm::vec3(0, 0, 5), {}, 100.f);
  engine_.Frame(1.f / 60);
  // One line for the segment, 15 for the point and 9 for the arrow. A one-frame shape is still
  // there after its own frame and leaves in the next.
  EXPECT_EQ(store.Lines().size(), 1u + 15u + 9u);
  engine_.DestroyImmediate(anchor);
  engine_.Frame(1.f / 60);
  EXPECT_EQ(store.Lines().size(), 9u) << "the one-frame line and the orphaned point are gone";
  size_t live = 0;
  // Objects are optional slots that may stay in the list empty after a shape has ended, so the
  // filled ones are counted instead of taking the size.
  for (auto& o : DDraw::Instance()->objects) live += o.has_value();
  EXPECT_EQ(live, 1u);
}

// Only the direction of the vector counts, not its length: 5 and 1 both draw 2 units. A quarter
// turn about y takes z to x, so local axes end at x = 1 + 2 = 3, while world axes end at z = 2.
TEST_F(ServicesTest, DrawDirectionFromAnObjectInLocalOrWorldAxes) {
  MakeHost();
  auto& store = engine_.System<DebugLineStore>();
  platform::SceneObject* turned = engine_.CreateObject("turned");
  turned->GetTransform().SetPosition({1, 0, 0});
  turned->GetTransform().SetRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0)));
  struct Case { const char* name; bool local; glm::vec3 end; } cases[] = {
      {"local axes", true, {3, 0, 0}}, {"world axes", false, {1, 0, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DDraw::DrawDirection(glm::vec3(0, 0, 5), DDraw::End(turned), c.local);
    engine_.Frame(1.f / 60);
    ASSERT_EQ(store.Lines().size(), 9u);
    EXPECT_NEAR(glm::length(store.Lines()[0].from - glm::vec3(1, 0, 0)), 0, 1e-5);
    EXPECT_NEAR(glm::length(store.Lines()[0].to - c.end), 0, 1e-5);
    engine_.Frame(1.f / 60);  // the one-frame shape leaves
  }
  // The short form from an object uses its local axes.
  DDraw::DrawDirection(glm::vec3(0, 0, 1), DDraw::End(turned));
  engine_.Frame(1.f / 60);
  ASSERT_EQ(store.Lines().size(), 9u);
  EXPECT_NEAR(glm::length(store.Lines()[0].to - glm::vec3(3, 0, 0)), 0, 1e-5);
}

// The flash fades evenly over 2 seconds: after one second the colour is halfway to neutral, after
// the second it has arrived.
TEST_F(ServicesTest, LampFlashAndFade) {
  Lamp lamp;
  lamp.StartFlash(0);
  const platform::Color hue = Lamp::HueColor(lamp.Hue());
  EXPECT_EQ(lamp.GetColor(), hue);
  lamp.UpdateLights(1);
  platform::Color half = lamp.GetColor();
  EXPECT_NEAR(half.r, (hue.r + Lamp::neutral.r) / 2, 1e-5);
  lamp.UpdateLights(1);
  EXPECT_EQ(lamp.GetColor(), Lamp::neutral);
  Lamp h;
  h.StartFlash(1.0f);  // u = 1 moves the hue by 0.9
  EXPECT_NEAR(h.Hue(), 0.9f, 1e-6);
  h.StartFlash(1.0f);
  // The hue wraps at 1: 0.9 plus another 0.9 is 1.8, which is kept as 0.8.
  EXPECT_NEAR(h.Hue(), 0.8f, 1e-5);
}

TEST_F(ServicesTest, LampRegistryHasNoDuplicatesAndTheStaticAddTakesNoAction) {
  SingletonHost* host = MakeHost();
  Lamp lamp;
  SingletonLampUpdater::AddLamp(&lamp);
  EXPECT_TRUE(host->singletons.empty()) << "no updater is made for it";
  EXPECT_TRUE(engine_.FindObjectsOfType<SingletonLampUpdater>().empty());
  SingletonLampUpdater* updater = SingletonLampUpdater::Instance();
  ASSERT_NE(updater, nullptr);
  updater->_AddLamp(&lamp);
  updater->_AddLamp(&lamp);
  EXPECT_EQ(updater->lamps.size(), 1u);
}

// --- sound helpers --------------------------------------------------------------------

class SoundHelperTest : public ServicesTest {
 protected:
  // SDL reads this variable when it opens audio, so it must be set before a test plays anything.
  // The dummy driver lets the tests run on a machine without a sound device.
  SoundHelperTest() { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
  ~SoundHelperTest() override { platform::Audio::Shutdown(); }
  // A quarter second of a quiet tone's worth of samples.
  static platform::AudioClip Clip() {
    // Half the sample rate lasts a quarter second because each moment takes two samples, one per
    // channel. The expiry check in the test below depends on this length.
    return platform::AudioClip::FromSamples(std::vector<float>(platform::AudioClip::kSampleRate / 2, 0.1f));
  }
};

TEST_F(SoundHelperTest, PlaySoundGivesTheObjectThatCarriesAndControlsTheSound) {
  // Nothing but its name marks this object as the camera. The sound becomes its child at local
  // zero and so is heard from where the camera is.
  platform::SceneObject* cam = engine_.CreateObject("MainCamera");
  cam->GetTransform().SetPosition({0, 5, 0});
  const platform::AudioClip clip = Clip();
  platform::SceneObject* snd = Helper::PlaySound(clip, 0.4f);
  ASSERT_NE(snd, nullptr);
  EXPECT_EQ(snd->Name(), "snd");
  EXPECT_EQ(snd->GetTransform().Parent(), &cam->GetTransform());
  EXPECT_EQ(snd->GetTransform().LocalPosition(), glm::vec3(0));
  auto* source = snd->GetComponent<platform::AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->clip.Samples(), clip.Samples());
  EXPECT_FLOAT_EQ(source->Volume(), 0.4f);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(platform::Audio::ActiveVoices(), 1);
  Helper::StopSound(snd);
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(platform::Audio::ActiveVoices(), 0);
  Helper::StopSound(nullptr);  // harmless

  // The object goes away once the clip's length and 0.1 s have passed.
  platform::Ref<platform::SceneObject> held(Helper::PlaySound(clip, 1));
  // Twenty frames are 0.33 s, just short of the 0.25 s clip plus 0.1 s, and three more reach 0.38
  // s. The reference turns false when its object is destroyed, so it can be tested without
  // touching a dead pointer.
  for (int i = 0; i < 20; ++i) engine_.Frame(1.f / 60);  // 0.33 s
  EXPECT_TRUE(held);
  for (int i = 0; i < 3; ++i) engine_.Frame(1.f / 60);  // past 0.35 s
  EXPECT_FALSE(held);
  EXPECT_EQ(platform::Audio::ActiveVoices(), 0) << "destroying the object stops its sound";
}

}  // namespace
