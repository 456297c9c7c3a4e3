// Triggers: subscription identity, the live raise walk, owner and author
// checks, payloads; instant variables and approximators.
#include "havrik/blocks/approximators.h"
#include "havrik/blocks/collision_trigger.h"
#include "havrik/blocks/instant_variables.h"
#include "havrik/blocks/simple_trigger.h"
#include "havrik/blocks/vector2_trigger.h"
#include "havrik_fixture.h"

using namespace havrik;
using havrik_test::Counter;

namespace havrik_test {
// A trigger with no author bookkeeping, raised directly.
class PlainTrigger : public Trigger {
  RS_OBJECT(PlainTrigger, Trigger)
 public:
  // Exposes the inherited walk and adds no check or state, so a test that calls Fire sees the base
  // Trigger's own behaviour.
  void Fire() { _Raise(nullptr); }
};
RS_REGISTER(PlainTrigger);
}  // namespace havrik_test

namespace {

using havrik_test::PlainTrigger;

class TriggersTest : public havrik_test::HavrikTest {
 protected:
  // Each counter gets its own scene object, so a test can deactivate or destroy one owner without
  // touching the others. The counter keeps the raw order pointer, so the vector has to outlive the
  // raises; tests that look only at calls pass null.
  Counter* MakeCounter(const std::string& tag, std::vector<std::string>* order) {
    auto* c = engine_.CreateObject(tag)->AddComponent<Counter>();
    c->tag = tag;
    c->order = order;
    return c;
  }
  // Builds a new Action on each call. Two built for the same counter must compare equal, or
  // subscribing a second time would add an entry instead of moving the old one.
  static Action Hit(Counter* c) { return Action::Bind<&Counter::Hit>(c); }
};

TEST_F(TriggersTest, SubscribingTwiceRunsOnceAtTheEnd) {
  auto* t = engine_.Assets().Create<SimpleTrigger>();
  std::vector<std::string> order;
  Counter* a = MakeCounter("a", &order);
  Counter* b = MakeCounter("b", &order);
  t->AddCallback(a, Hit(a));
  t->AddCallback(b, Hit(b));
  // The repeat removes the earlier entry and appends a new one: [a, b] becomes [b, a]. That gives
  // the order b, a and a count of 2 rather than 3.
  t->AddCallback(a, Hit(a));
  t->Raise();
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(t->SubscriberCount(), 2u);
}

TEST_F(TriggersTest, ClearingMidRaiseStopsTheWalk) {
  auto* t = engine_.Assets().Create<SimpleTrigger>();
  std::vector<std::string> order;
  Counter* a = MakeCounter("a", &order);
  Counter* c = MakeCounter("c", &order);
  t->AddCallback(a, Hit(a));
  Counter* clearer = MakeCounter("clearer", nullptr);
  // This entry sits at index 1, between a and c. Once it empties the list there is no index 2 left
  // to visit, so c never runs even though it was subscribed when the raise began.
  t->AddCallback(clearer, Action::Lambda([t] { t->ClearAllCallbacks(); }));
  t->AddCallback(c, Hit(c));
  t->Raise();
  EXPECT_EQ(order, (std::vector<std::string>{"a"}));
}

TEST_F(TriggersTest, ResubscribingMidRaiseShiftsLaterEntries) {
  auto* t = engine_.Assets().Create<SimpleTrigger>();
  std::vector<std::string> order;
  Counter* a = MakeCounter("a", &order);
  Counter* b = MakeCounter("b", &order);
  Counter* c = MakeCounter("c", &order);
  Action self;
  // The lambda captures self by reference, so self is declared first and assigned afterwards. By
  // the time the lambda runs it passes its own action, which matches the existing entry and moves
  // it. Traced: [a, b, c] turns into [b, c, a] at index 0, c runs at index 1 and a at index 2.
  // That second run takes a off the end and puts it back at index 2, so index 3 is past the end
  // and the walk stops; b is skipped.
  self = Action::Lambda([&, t] { order.push_back("a"); t->AddCallback(a, self); });
  t->AddCallback(a, self);
  t->AddCallback(b, Hit(b));
  t->AddCallback(c, Hit(c));
  t->Raise();
  // a's re-subscription moves b to index 0: the walk continues at index 1 (c),
  // then reaches the new a at the end.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "a"}));
}

TEST_F(TriggersTest, InactiveDisabledAndDestroyedOwnersAreSkippedNotRemoved) {
  auto* t = engine_.Assets().Create<SimpleTrigger>();
  Counter* inactive = MakeCounter("i", nullptr);
  Counter* disabled = MakeCounter("d", nullptr);
  Counter* dead = MakeCounter("x", nullptr);
  Counter* live = MakeCounter("l", nullptr);
  for (Counter* c : {inactive, disabled, dead, live}) t->AddCallback(c, Hit(c));
  inactive->Object().SetActive(false);
  disabled->SetEnabled(false);
  // The component is gone from here on, so dead is not read again; its subscription shows only in
  // the count of 4 below.
  engine_.DestroyImmediate(&dead->Object());
  t->Raise();
  EXPECT_EQ(inactive->calls, 0);
  EXPECT_EQ(disabled->calls, 0);
  EXPECT_EQ(live->calls, 1);
  EXPECT_EQ(t->SubscriberCount(), 4u);
  // Reactivating the object is enough for the old entry to run again, because owner state is
  // tested at each raise and not when subscribing.
  inactive->Object().SetActive(true);
  t->Raise();
  EXPECT_EQ(inactive->calls, 1);
}

TEST_F(TriggersTest, SubscriptionWithoutOwnerNeverRuns) {
  auto* t = engine_.Assets().Create<SimpleTrigger>();
  int ownerless = 0;
  // The owner is what a raise tests before running an entry, so a null owner counts as not live,
  // even though the action itself could be called.
  t->AddCallback(nullptr, Action::Lambda([&] { ++ownerless; }));
  Counter* live = MakeCounter("l", nullptr);
  t->AddCallback(live, Hit(live));
  t->Raise();
  EXPECT_EQ(ownerless, 0);
  EXPECT_EQ(live->calls, 1);
  EXPECT_EQ(t->SubscriberCount(), 2u) << "skipped, still subscribed";
}

TEST_F(TriggersTest, RaiseFromInsideACallbackRunsToItsEndFirst) {
  auto* t = engine_.Assets().Create<SimpleTrigger>();
  auto* other = engine_.Assets().Create<SimpleTrigger>();
  std::vector<std::string> order;
  Counter* a = MakeCounter("a", &order);
  Counter* b = MakeCounter("b", &order);
  Counter* c = MakeCounter("c", &order);
  Counter* d = MakeCounter("d", &order);
  bool nested = false;
  // a raises the same trigger once more, and another trigger, from inside the walk.
  t->AddCallback(a, Action::Lambda([&, t, other] {
    order.push_back(nested ? "a'" : "a");
    if (nested) return;
    nested = true;
    t->Raise(d);
    other->Raise();
  }));
  t->AddCallback(b, Hit(b));
  other->AddCallback(c, Hit(c));
  t->Raise();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "a'", "b", "c", "b"}));
  // This also fixes when the author is stored: before the walk. If it were stored afterwards, the
  // outer raise would finish last and overwrite d.
  EXPECT_EQ(t->AuthorMono(), d) << "the inner raise was the last one";
}

TEST_F(TriggersTest, PlainTriggerKeepsSubscribersAcrossSceneChanges) {
  auto* t = engine_.Assets().Create<PlainTrigger>();
  Counter* old = MakeCounter("old", nullptr);
  t->AddCallback(old, Hit(old));
  engine_.Scenes().SetSceneFolder(std::string(RS_TEST_DATA) + "/havrik/data/scenes");
  ASSERT_TRUE(engine_.Scenes().LoadSceneNow("Empty"));
  t->OnEnable();  // enabling a plain trigger drops nothing
  EXPECT_EQ(t->SubscriberCount(), 1u) << "the dead owner's entry stays";
  Counter* fresh = MakeCounter("fresh", nullptr);
  t->AddCallback(fresh, Hit(fresh));
  // The second load takes fresh's owner away as well, so the raise below has to pass two dead
  // entries before it reaches newest.
  ASSERT_TRUE(engine_.Scenes().LoadSceneNow("Empty"));
  Counter* newest = MakeCounter("newest", nullptr);
  t->AddCallback(newest, Hit(newest));
  t->Fire();
  EXPECT_EQ(newest->calls, 1);
  EXPECT_EQ(t->SubscriberCount(), 3u);
}

TEST_F(TriggersTest, SimpleTriggerAuthorRule) {
  auto* t = engine_.Assets().Create<SimpleTrigger>();
  Counter* sub = MakeCounter("s", nullptr);
  Counter* author = MakeCounter("author", nullptr);
  t->AddCallback(sub, Hit(sub));
  t->Raise(author);
  EXPECT_EQ(t->AuthorMono(), author);
  EXPECT_EQ(t->AuthorGO(), &author->Object());
  Counter* off = MakeCounter("off", nullptr);
  // Disabling the component alone is enough for the trigger to refuse it as an author; its object
  // stays active.
  off->SetEnabled(false);
  t->Raise(off);
  EXPECT_EQ(sub->calls, 1);
  EXPECT_EQ(t->AuthorMono(), author) << "a refused raise records nothing";
  // A null author is accepted, unlike a disabled one: the subscriber runs and the recorded author
  // is cleared. The check applies only when an author is given.
  t->Raise(nullptr);
  EXPECT_EQ(sub->calls, 2);
  EXPECT_EQ(t->AuthorMono(), nullptr);
  EXPECT_NE(t->StateToString().find("   name=null"), std::string::npos);
}

TEST_F(TriggersTest, PayloadTriggersIgnoreAuthorStateAndExposePayload) {
  auto* v = engine_.Assets().Create<Vector2Trigger>();
  auto* c = engine_.Assets().Create<CollisionTrigger>();
  Counter* off = MakeCounter("off", nullptr);
  off->SetEnabled(false);
  glm::vec2 seen{0};
  platform::SceneObject* seenTarget = nullptr;
  Counter* sub = MakeCounter("sub", nullptr);
  // Callbacks take no arguments and read the payload from the trigger, so the trigger has to store
  // it before it starts the walk.
  v->AddCallback(sub, Action::Lambda([&] { seen = v->Position; }));
  c->AddCallback(sub, Action::Lambda([&] { seenTarget = c->Target(); }));
  // The author is disabled, yet the raise goes through and records it, where a SimpleTrigger would
  // have refused.
  v->Raise(off, {3, 4});
  c->Raise(off, &sub->Object(), {0, 1, 0});
  EXPECT_EQ(seen, glm::vec2(3, 4));
  EXPECT_EQ(seenTarget, &sub->Object());
  EXPECT_EQ(v->AuthorMono(), off);
  EXPECT_NE(c->StateToString().find("  sub  (0.00, 1.00, 0.00)"), std::string::npos);
}

TEST_F(TriggersTest, EnablingDropsSubscribers) {
  auto* t = engine_.Assets().Create<SimpleTrigger>();
  Counter* a = MakeCounter("a", nullptr);
  t->AddCallback(a, Hit(a));
  // Called by hand to stand for the asset being enabled. SimpleTrigger empties its list here,
  // whereas PlainTrigger above keeps its entries.
  t->OnEnable();
  t->Raise();
  EXPECT_EQ(a->calls, 0);
}

// --- instant variables and approximators -----------------------------------------

struct Mods {
  // Adding one and doubling give different results when swapped, so a chain of both reveals its
  // order: (0 + 1) * 2 is 2, while 0 * 2 + 1 is 1.
  float AddOne(float v) { return v + 1; }
  float Double(float v) { return v * 2; }
  float Source() { return 0; }
  platform::Color Red() { return {1, 0, 0, 1}; }
};

TEST_F(TriggersTest, InstantChains) {
  auto* f = engine_.Assets().Create<FloatInstantVariable>();
  f->SetValue(7);
  EXPECT_FLOAT_EQ(f->Value(), 7) << "unused template reads the stored value";
  Mods m;
  // From the first modifier on, the stored 7 is ignored: the chain starts at 0 and yields 1, not
  // 8.
  f->instant.AddModFunction(Delegate<float(float)>::Bind<&Mods::AddOne>(&m));
  EXPECT_FLOAT_EQ(f->Value(), 1) << "modifiers alone start from zero";
  f->instant.AddModFunction(Delegate<float(float)>::Bind<&Mods::Double>(&m));
  f->instant.SetSource(Delegate<float()>::Bind<&Mods::Source>(&m));
  EXPECT_FLOAT_EQ(f->Value(), 2);
  // Removal works by equality, so a newly bound delegate with the same method and object finds the
  // stored one. Double is left, and 0 * 2 gives 0.
  f->instant.RemoveModFunction(Delegate<float(float)>::Bind<&Mods::AddOne>(&m));
  EXPECT_FLOAT_EQ(f->Value(), 0);
  f->instant.RemoveModFunction(Delegate<float(float)>::Bind<&Mods::AddOne>(&m));  // absent: no change
  EXPECT_EQ(f->instant._mfs.size(), 1u);
}

TEST_F(TriggersTest, ColorInstantKeepsLastComputedValueFloatDoesNot) {
  Mods m;
  auto* c = engine_.Assets().Create<ColorInstantVariable>();
  c->instant.SetSource(Delegate<platform::Color()>::Bind<&Mods::Red>(&m));
  EXPECT_EQ(c->Value(), platform::Color(1, 0, 0, 1));
  // An empty delegate clears the source. The colour keeps red because computing a value also
  // stored it; the float below goes back to the 3 from SetValue, since its computed 9 was never
  // stored.
  c->instant.SetSource({});
  EXPECT_EQ(c->Value(), platform::Color(1, 0, 0, 1));
  auto* f = engine_.Assets().Create<FloatInstantVariable>();
  f->SetValue(3);
  f->instant.SetSource(Delegate<float()>::Lambda([] { return 9.f; }));
  EXPECT_FLOAT_EQ(f->Value(), 9);
  f->instant.SetSource({});
  EXPECT_FLOAT_EQ(f->Value(), 3);
}

TEST_F(TriggersTest, ApproximatorRecomputesOnlyWhenTChanges) {
  auto* t = engine_.Assets().Create<FloatVariable>();
  auto* ap = engine_.Assets().Create<ApproximatorFloat>();
  ap->a = FloatReference(0);
  ap->b = FloatReference(10);
  ap->ac = platform::Curve::Linear(0, 0, 1, 1);
  // The mode and the variable are set before Enabling, which uses them to decide which event to
  // subscribe to.
  ap->t.useMode = UseMode::useVariable;
  ap->t.variable.Reset(t);
  ap->Enabling();
  ap->Enabling();  // never subscribes twice
  EXPECT_EQ(t->onChange.Count(), 1u);
  int notified = 0;
  ap->onChange.Add(Action::Lambda([&] { ++notified; }));
  // The variable's event triggers the recomputation: the curve maps 0.5 to 0.5, and 0 + (10 - 0) *
  // 0.5 gives 5.
  t->SetValue(0.5f);
  EXPECT_FLOAT_EQ(ap->Value(), 5);
  EXPECT_EQ(notified, 1);
  // An input past the curve's last key at 1 does not extrapolate: the result stops at b, 10, and
  // not at 20.
  t->SetValue(2);
  EXPECT_FLOAT_EQ(ap->Value(), 10);
  ap->b = FloatReference(20);
  EXPECT_FLOAT_EQ(ap->Value(), 10) << "changing b alone does not recompute";

  // Constant mode: the reference's own event drives it.
  auto* ap2 = engine_.Assets().Create<ApproximatorFloat>();
  ap2->a = FloatReference(0);
  ap2->b = FloatReference(4);
  ap2->ac = platform::Curve::Linear(0, 0, 1, 1);
  ap2->Enabling();
  // With no variable set, SetValue raises the event of t itself, and 0 + (4 - 0) * 0.25 gives 1.
  ap2->t.SetValue(0.25f);
  EXPECT_FLOAT_EQ(ap2->Value(), 1);
}

}  // namespace
