// Lifecycle order: which callbacks run, in which order, across activation,
// enabling, parents and children, mid-frame additions and destruction.
#include <functional>

#include <gtest/gtest.h>

#include "recorder.h"

using namespace platform;
using testing_support::Journal;
using testing_support::Recorder;

namespace {

// Adds a recorder named "late" to its own object during its first Update.
class AdderOnUpdate : public Component {
  RS_OBJECT(AdderOnUpdate, Component)
 public:
  bool done = false;
  // Adds the component while the engine is in the middle of its updates. Without the flag, every
  // further frame would add another Recorder.
  void Update() override {
    if (done) return;
    done = true;
    Object().AddComponent<Recorder>();
  }
};
RS_REGISTER(AdderOnUpdate);

struct Fixture {
  Engine engine{[] {
    EngineConfig c;
    c.loadContent = false;
    return c;
  }()};
  Fixture() {
    // Matches the 0.02 s frames that the cases run, so each of them gets one FixedUpdate. With
    // another step a frame could get none or several, and the expected lists would no longer fit.
    engine.GetTime().SetFixedDeltaTime(0.02f);
    Journal().clear();
  }
  // Callbacks are journalled under the object's name: Awake runs inside
  // AddComponent, before any field could be set.
  Recorder* Add(SceneObject* o, const std::string& name) {
    // Catches a case that expects callbacks under a name other than the one the object was created
    // with.
    EXPECT_EQ(o->Name(), name);
    return o->AddComponent<Recorder>();
  }
  // One frame of exactly one fixed step.
  std::vector<std::string> Frame() {
    Journal().clear();
    engine.Frame(0.02f);
    return Take();
  }
  std::vector<std::string> Take() {
    auto j = Journal();
    Journal().clear();
    return j;
  }
};

using Steps = std::vector<std::pair<std::function<void(Fixture&)>, std::vector<std::string>>>;

// One row of the table. build only returns the steps, each an action paired with the callbacks it
// must journal; the actions run later, in order, from the test body.
struct LifecycleCase {
  const char* name;
  std::function<Steps(Fixture&)> build;
};

const std::vector<std::string> kTicksA = {"A.FixedUpdate", "A.Update", "A.LateUpdate"};

// Takes the first list by value, so it can be extended without changing shared lists such as
// kTicksA.
std::vector<std::string> Cat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const LifecycleCase kCases[] = {
    {"active object wakes at once and starts before its first tick",
     [](Fixture&) {
       // Static because the actions run after build has returned, when an ordinary local would be
       // gone. The first action sets it before the later ones use it.
       static SceneObject* o;
       return Steps{
           {[](Fixture& f) { o = f.engine.CreateObject("A"); f.Add(o, "A"); }, {"A.Awake", "A.OnEnable"}},
           {[](Fixture& f) { f.engine.Frame(0.02f); }, Cat({"A.Start"}, kTicksA)},
           {[](Fixture& f) { f.engine.Frame(0.02f); }, kTicksA},
       };
     }},
    {"inactive object runs nothing until activated",
     [](Fixture&) {
       // While the object is inactive, adding a component doesn't even run Awake. Activation runs
       // Awake and OnEnable at once, but Start still waits for the next frame.
       static SceneObject* o;
       return Steps{
           {[](Fixture& f) { o = f.engine.CreateObject("A"); o->SetActive(false); f.Add(o, "A"); }, {}},
           {[](Fixture& f) { f.engine.Frame(0.02f); }, {}},
           {[](Fixture&) { o->SetActive(true); }, {"A.Awake", "A.OnEnable"}},
           {[](Fixture& f) { f.engine.Frame(0.02f); }, Cat({"A.Start"}, kTicksA)},
       };
     }},
    {"disabled component wakes but neither starts nor ticks until enabled",
     [](Fixture&) {
       static Recorder* r;
       return Steps{
           {[](Fixture& f) {
              // The object is made inactive first so that the component can be disabled before it
              // wakes. Awake needs only an active object, while OnEnable and Start also need an
              // enabled component.
              auto* o = f.engine.CreateObject("A");
              o->SetActive(false);
              r = f.Add(o, "A");
              r->SetEnabled(false);
              o->SetActive(true);
            },
            {"A.Awake"}},
           {[](Fixture& f) { f.engine.Frame(0.02f); }, {}},
           {[](Fixture&) { r->SetEnabled(true); }, {"A.OnEnable"}},
           {[](Fixture& f) { f.engine.Frame(0.02f); }, Cat({"A.Start"}, kTicksA)},
           {[](Fixture&) { r->SetEnabled(false); }, {"A.OnDisable"}},
           {[](Fixture& f) { f.engine.Frame(0.02f); }, {}},
       };
     }},
    {"deactivating a parent stops the subtree; reactivating does not start again",
     [](Fixture&) {
       // Callbacks go phase by phase, not object by object: both objects get Start before either
       // gets FixedUpdate, with the parent first each time. Awake and Start happen once, so
       // reactivation brings back only OnEnable and the ticks.
       static SceneObject* p;
       return Steps{
           {[](Fixture& f) {
              p = f.engine.CreateObject("P");
              auto* c = f.engine.CreateObject("C", &p->GetTransform());
              f.Add(p, "P");
              f.Add(c, "C");
            },
            {"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable"}},
           {[](Fixture& f) { f.engine.Frame(0.02f); },
            {"P.Start", "C.Start", "P.FixedUpdate", "C.FixedUpdate", "P.Update", "C.Update", "P.LateUpdate", "C.LateUpdate"}},
           {[](Fixture&) { p->SetActive(false); }, {"P.OnDisable", "C.OnDisable"}},
           {[](Fixture& f) { f.engine.Frame(0.02f); }, {}},
           {[](Fixture&) { p->SetActive(true); }, {"P.OnEnable", "C.OnEnable"}},
           {[](Fixture& f) { f.engine.Frame(0.02f); },
            {"P.FixedUpdate", "C.FixedUpdate", "P.Update", "C.Update", "P.LateUpdate", "C.LateUpdate"}},
       };
     }},
    {"activating an inactive parent wakes parent then the active children, not the inactive ones",
     [](Fixture&) {
       static SceneObject *p, *off;
       return Steps{
           {[](Fixture& f) {
              p = f.engine.CreateObject("P");
              p->SetActive(false);
              auto* c = f.engine.CreateObject("C", &p->GetTransform());
              off = f.engine.CreateObject("X", &p->GetTransform());
              // X is switched off itself, so activating its parent passes it by. It wakes only
              // when it is activated in its own right.
              off->SetActive(false);
              f.Add(p, "P");
              f.Add(c, "C");
              f.Add(off, "X");
            },
            {}},
           {[](Fixture&) { p->SetActive(true); }, {"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable"}},
           {[](Fixture&) { off->SetActive(true); }, {"X.Awake", "X.OnEnable"}},
       };
     }},
    {"a component added mid-frame starts at the next frame, before its first tick",
     [](Fixture&) {
       return Steps{
           {[](Fixture& f) {
              // The object has to be called "late", since the Recorder added to it journals under
              // that name. In the first frame the new component only wakes; although it was added
              // during Update, it gets no LateUpdate until it has started in the next frame.
              auto* o = f.engine.CreateObject("late");
              o->AddComponent<AdderOnUpdate>();
            },
            {}},
           {[](Fixture& f) { f.engine.Frame(0.02f); }, {"late.Awake", "late.OnEnable"}},
           {[](Fixture& f) { f.engine.Frame(0.02f); }, {"late.Start", "late.FixedUpdate", "late.Update", "late.LateUpdate"}},
       };
     }},
    {"destroy waits for the end of the frame, skips the ticks, then disables and destroys",
     [](Fixture&) {
       static SceneObject* o;
       return Steps{
           {[](Fixture& f) {
              o = f.engine.CreateObject("A");
              f.Add(o, "A");
              // One frame is run and the journal cleared, so Start and the first ticks are out of
              // the way and the next step shows only what Destroy causes.
              f.engine.Frame(0.02f);
              Journal().clear();
              f.engine.Destroy(o);
            },
            {}},
           {[](Fixture& f) { f.engine.Frame(0.02f); }, {"A.OnDisable", "A.OnDestroy"}},
       };
     }},
    {"destroying a parent destroys the children; objects that never woke get no OnDestroy",
     [](Fixture&) {
       return Steps{
           {[](Fixture& f) {
              auto* p = f.engine.CreateObject("P");
              auto* c = f.engine.CreateObject("C", &p->GetTransform());
              auto* sleeping = f.engine.CreateObject("S", &p->GetTransform());
              sleeping->SetActive(false);
              f.Add(p, "P");
              f.Add(c, "C");
              f.Add(sleeping, "S");
              Journal().clear();
              // Runs the callbacks within the call instead of at the end of a frame. Every
              // OnDisable comes before the first OnDestroy, so both objects have been disabled by
              // the time either is destroyed. S was never active and journals nothing.
              f.engine.DestroyImmediate(p);
            },
            {"P.OnDisable", "C.OnDisable", "P.OnDestroy", "C.OnDestroy"}},
       };
     }},
    {"destroying one component leaves the others ticking",
     [](Fixture&) {
       static Recorder* b;
       return Steps{
           {[](Fixture& f) {
              auto* o = f.engine.CreateObject("A");
              f.Add(o, "A");
              b = o->AddComponent<Recorder>();
              // Set after AddComponent has returned, so the Awake of this Recorder was still
              // journalled as "A"; clearing the journal below removes it. With its ticks left out,
              // the list shows those of A, then the two callbacks of B at the end of the frame.
              b->label = "B";
              b->recordTicks = false;
              f.engine.Frame(0.02f);
              Journal().clear();
              f.engine.Destroy(b);
            },
            {}},
           {[](Fixture& f) { f.engine.Frame(0.02f); }, Cat(kTicksA, {"B.OnDisable", "B.OnDestroy"})},
           {[](Fixture& f) { f.engine.Frame(0.02f); }, kTicksA},
       };
     }},
};

class Lifecycle : public ::testing::TestWithParam<LifecycleCase> {};

// Each case gets an engine of its own. The journal is shared by all of them, so it is cleared
// before every action and then holds only what that action caused. EXPECT lets the later steps run
// after a mismatch, and the message gives the step.
TEST_P(Lifecycle, CallbackOrder) {
  Fixture f;
  Steps steps = GetParam().build(f);
  for (size_t i = 0; i < steps.size(); ++i) {
    Journal().clear();
    steps[i].first(f);
    EXPECT_EQ(Journal(), steps[i].second) << "step " << i;
  }
}

// Named by index because gtest allows only letters, digits and underscores in these names, and the
// descriptions in the table contain spaces.
INSTANTIATE_TEST_SUITE_P(Table, Lifecycle, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A Ref turns false once its target is destroyed, and that holds for the component as well as for
// its object. Two handles to the same dead object still compare as the same target, so the
// identity outlives the object.
TEST(LifecycleHandles, DestroyedObjectReadsAsNone) {
  Fixture f;
  SceneObject* o = f.engine.CreateObject("A");
  Ref<SceneObject> ref(o);
  Ref<Recorder> comp(f.Add(o, "A"));
  Ref<SceneObject> copy = ref;
  f.engine.Destroy(o);
  EXPECT_TRUE(ref) << "destroy is deferred to the end of the frame";
  EXPECT_TRUE(ref->DestroyPending());
  f.engine.Frame(0.02f);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(comp);
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_TRUE(ref.SameTarget(copy));
  // A new object never compares as the old target, even if memory is reused.
  SceneObject* fresh = f.engine.CreateObject("fresh");
  Ref<SceneObject> freshRef(fresh);
  EXPECT_FALSE(freshRef.SameTarget(ref));
}

TEST(LifecycleDestroy, DelayIsInScaledGameTime) {
  Fixture f;
  SceneObject* o = f.engine.CreateObject("o");
  Ref<SceneObject> ref(o);
  f.engine.GetTime().SetTimeScale(0.5f);
  f.engine.Destroy(o, 0.1f);  // 0.2 s of real time at half speed
  // At half speed a 0.02 s frame adds 0.01 s of game time, so nine frames reach 0.09 of the 0.1 s
  // delay. The tenth lands on 0.1 give or take rounding, and the eleventh is past it either way.
  for (int i = 0; i < 9; ++i) f.engine.Frame(0.02f);
  EXPECT_TRUE(ref) << "0.18 s real = 0.09 s game time";
  f.engine.Frame(0.02f);
  f.engine.Frame(0.02f);
  EXPECT_FALSE(ref);
}

TEST(LifecycleFixedSteps, CountFollowsScaledTimeAndIsCapped) {
  struct Row {
    float scale;
    float frame;
    int frames;
    int expectedSteps;
  };
  // The steps follow from scale * frame * frames / 0.02: at double speed 2 * 0.02 * 10 / 0.02
  // gives 20, and at scale 0 no time passes, so there are none. In the last row 1/3 s would give
  // 16 steps, and the cap leaves 8.
  const Row rows[] = {
      {1.f, 0.02f, 10, 10},
      {2.f, 0.02f, 10, 20},
      {0.f, 0.02f, 10, 0},
      {1.f, 0.01f, 10, 5},
      {1.f, 1.0f, 1, 8},  // clamped to 1/3 s, then capped at 8 steps
  };
  for (const Row& row : rows) {
    Fixture f;
    auto* o = f.engine.CreateObject("A");
    f.Add(o, "A");
    f.engine.GetTime().SetTimeScale(row.scale);
    Journal().clear();
    for (int i = 0; i < row.frames; ++i) f.engine.Frame(row.frame);
    // The journal also holds Start, Update and LateUpdate, so only the FixedUpdate entries are
    // counted.
    int steps = static_cast<int>(std::count(Journal().begin(), Journal().end(), "A.FixedUpdate"));
    EXPECT_EQ(steps, row.expectedSteps) << "scale " << row.scale << " frame " << row.frame;
  }
}

}  // namespace
