// Variables and references: notification rules, float/integer differences,
// smart limits, slots, reset on scene change, loading from JSON.
#include <cmath>
#include <type_traits>

#include "havrik/blocks/number_reference.h"
#include "havrik/blocks/smart_float_var.h"
#include "havrik/blocks/smart_integer_var.h"
#include "havrik/blocks/typed_references.h"
#include "havrik_fixture.h"

using namespace havrik;
using havrik_test::Counter;

namespace havrik_test {
// test_triggers.cpp uses Counter as well but does not register it; the registration is kept here.
RS_REGISTER(Counter);

// Gives the Holder scene a component with one float and one integer reference, so the loading test
// can check that references are filled in from files.
class Holder : public platform::Component {
  RS_OBJECT(Holder, platform::Component)
 public:
  FloatReference speed;
  IntegerReference count;
  void VisitFields(platform::FieldVisitor& v) override {
    // Visits the base class fields first, so that this override adds to them instead of hiding
    // them.
    Super::VisitFields(v);
    // The string is the key under which the field is looked up in scene data; renaming it without
    // the data would leave the reference at its default.
    v.Field("speed", speed);
    v.Field("count", count);
  }
};
RS_REGISTER(Holder);
}  // namespace havrik_test

namespace {

// Counts notices from onChange, which takes an action without an owner. Actions bind its address,
// so a Tally has to stay in place for as long as the event may be raised.
struct Tally {
  int n = 0;
  void Hit() { ++n; }
};

class VariablesTest : public havrik_test::HavrikTest {
 protected:
  // A live component to own trigger subscriptions.
  Counter* Owner() { return engine_.CreateObject("owner")->AddComponent<Counter>(); }
};

TEST_F(VariablesTest, EverySetNotifiesEvenWithTheSameValue) {
  auto* f = engine_.Assets().Create<FloatVariable>("f");
  auto* i = engine_.Assets().Create<IntegerVariable>("i");
  auto* b = engine_.Assets().Create<BooleanVariable>("b");
  Tally t;
  // The list type is spelled out because the three pointers have different classes, and a plain
  // braced list could not deduce a common one.
  for (ScriptObj_Variable* v : std::initializer_list<ScriptObj_Variable*>{f, i, b}) v->onChange.Add(Action::Bind<&Tally::Hit>(&t));
  f->SetValue(0);
  f->SetValue(0);
  i->SetValue(3);
  i->SetValue(3);
  b->SetValue(false);
  // Two sets on the float, two on the integer and one on the boolean give five notices; a check
  // for an unchanged value in SetValue would lower this number.
  EXPECT_EQ(t.n, 5);
}

TEST_F(VariablesTest, HandlersRunInOrderAdded) {
  auto* f = engine_.Assets().Create<FloatVariable>();
  std::vector<int> order;
  f->onChange.Add(Action::Lambda([&] { order.push_back(1); }));
  f->onChange.Add(Action::Lambda([&] { order.push_back(2); }));
  f->SetValue(1);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(VariablesTest, NumericConversions) {
  auto* f = engine_.Assets().Create<FloatVariable>();
  auto* i = engine_.Assets().Create<IntegerVariable>();
  // A negative value tells truncation from flooring: -2.7 becomes -2, where floor would give -3.
  // The integer variable follows the same rule when set from a float.
  f->SetValue(-2.7f);
  EXPECT_EQ(f->GetInt(), -2);
  EXPECT_FLOAT_EQ(f->GetFloat(), -2.7f);
  i->Set(2.9f);
  EXPECT_EQ(i->Value(), 2);
  i->Set(-2.9f);
  EXPECT_EQ(i->Value(), -2);
  // The explicit int32_t selects the integer overload of Set; a float literal would only exercise
  // the float one.
  f->Set(int32_t{4});
  EXPECT_FLOAT_EQ(f->Value(), 4.f);
}

TEST_F(VariablesTest, ResetOnSceneChangeOnlyIntegerNotifies) {
  auto* f = engine_.Assets().Create<FloatVariable>();
  auto* i = engine_.Assets().Create<IntegerVariable>();
  auto* kept = engine_.Assets().Create<IntegerVariable>();
  f->_defaultValue = 1;
  i->_defaultValue = 2;
  kept->noDefault = true;
  f->SetValue(10);
  i->SetValue(20);
  kept->SetValue(30);
  Tally tf, ti, tk;
  f->onChange.Add(Action::Bind<&Tally::Hit>(&tf));
  i->onChange.Add(Action::Bind<&Tally::Hit>(&ti));
  kept->onChange.Add(Action::Bind<&Tally::Hit>(&tk));

  engine_.Scenes().SetSceneFolder(std::string(RS_TEST_DATA) + "/havrik/data/scenes");
  // No scene was active before this load, so it resets nothing. It is here to make the second load
  // a real scene change.
  ASSERT_TRUE(engine_.Scenes().LoadSceneNow("Empty"));
  f->SetValue(10);
  i->SetValue(20);
  // Zeroed after the values are set again, so the counts cover the second load alone. tk is left
  // out because kept must stay silent through both loads.
  tf.n = ti.n = 0;
  ASSERT_TRUE(engine_.Scenes().LoadSceneNow("Empty"));  // the same file loaded again counts as new
  EXPECT_FLOAT_EQ(f->Value(), 1);
  EXPECT_EQ(i->Value(), 2);
  EXPECT_EQ(kept->Value(), 30);
  // The float goes back to 1 without telling its listeners, while the integer raises one notice.
  // Code that watches a float has to read it again after a scene change.
  EXPECT_EQ(tf.n, 0);
  EXPECT_EQ(ti.n, 1);
  EXPECT_EQ(tk.n, 0);
}

TEST_F(VariablesTest, FirstSceneKeepsAuthoredValues) {
  auto* f = engine_.Assets().Create<FloatVariable>();
  auto* i = engine_.Assets().Create<IntegerVariable>();
  auto* c = engine_.Assets().Create<ColorVariable>();
  f->SetValue(10);
  i->SetValue(20);
  c->SetValue({1, 0, 0, 1});
  Tally ti;
  i->onChange.Add(Action::Bind<&Tally::Hit>(&ti));
  engine_.Scenes().SetSceneFolder(std::string(RS_TEST_DATA) + "/havrik/data/scenes");
  ASSERT_TRUE(engine_.Scenes().LoadSceneNow("Empty"));  // no scene was active before
  EXPECT_FLOAT_EQ(f->Value(), 10);
  EXPECT_EQ(i->Value(), 20);
  EXPECT_EQ(c->Value(), platform::Color(1, 0, 0, 1));
  EXPECT_EQ(ti.n, 0) << "no reset, so no notice";
  // Now a scene is already active, so the values drop to _defaultValue. None was assigned here,
  // hence the zeros.
  ASSERT_TRUE(engine_.Scenes().LoadSceneNow("Empty"));
  EXPECT_FLOAT_EQ(f->Value(), 0);
  EXPECT_EQ(i->Value(), 0);
  EXPECT_EQ(c->Value(), platform::Color(0, 0, 0, 0));
  EXPECT_EQ(ti.n, 1);
}

// For a float, an assigned trigger changes the outcome: a value past the limit raises it and the
// old value stays. Without a trigger the value is clamped. With limits 0 to 10 and a start of 5,
// setting 12 leaves 5 with a trigger and stores 10 without. The limits themselves count as in
// range, so 0 raises nothing.
TEST_F(VariablesTest, SmartFloatLimits) {
  struct Case {
    const char* name;
    float start, set;
    bool maxTrig, minTrig;
    float expected;
    int maxHits, minHits;
  } cases[] = {
      {"in range", 5, 7, true, true, 7, 0, 0},
      {"exactly min is in range", 5, 0, true, true, 0, 0, 0},
      {"over max with trigger keeps old", 5, 12, true, true, 5, 1, 0},
      {"over max without trigger clamps", 5, 12, false, false, 10, 0, 0},
      {"under min with trigger keeps old", 5, -1, true, true, 5, 0, 1},
      {"under min without trigger clamps", 5, -1, false, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* v = engine_.Assets().Create<SmartFloatVar>();
    v->maxValue = FloatReference(10);
    v->minValue = FloatReference(0);
    auto* maxT = engine_.Assets().Create<SimpleTrigger>();
    auto* minT = engine_.Assets().Create<SimpleTrigger>();
    Tally mx, mn, changes;
    Counter* owner = Owner();
    // Both triggers are always subscribed, but they are attached to the variable only if the case
    // asks for it, so a hit in the other cases would show up as a wrong count.
    maxT->AddCallback(owner, Action::Bind<&Tally::Hit>(&mx));
    minT->AddCallback(owner, Action::Bind<&Tally::Hit>(&mn));
    if (c.maxTrig) v->onMaxHit.Reset(maxT);
    if (c.minTrig) v->onMinHit.Reset(minT);
    // The start value is set before the change handler is added, so the count covers the tested
    // set only.
    v->SetValue(c.start);
    v->onChange.Add(Action::Bind<&Tally::Hit>(&changes));
    v->SetValue(c.set);
    EXPECT_FLOAT_EQ(v->Value(), c.expected);
    EXPECT_EQ(mx.n, c.maxHits);
    EXPECT_EQ(mn.n, c.minHits);
    // One notice is sent even when the value was refused and 5 stayed, so a notice does not prove
    // that the value changed.
    EXPECT_EQ(changes.n, 1);
  }
}

// Integers differ from floats in two ways. The value is clamped whether or not a trigger is
// assigned, so 12 stores 10 and also raises the trigger. Reaching a limit exactly counts as a hit,
// so 0 raises the minimum trigger, where the float variable stays silent.
TEST_F(VariablesTest, SmartIntegerLimits) {
  struct Case {
    const char* name;
    int set;
    bool trig;
    int expected, maxHits, minHits;
  } cases[] = {
      {"in range", 7, true, 7, 0, 0},
      {"exactly min reaches the limit", 0, true, 0, 0, 1},
      {"over max with trigger still clamps", 12, true, 10, 1, 0},
      {"over max without trigger", 12, false, 10, 0, 0},
      {"under min with trigger clamps", -3, true, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* v = engine_.Assets().Create<SmartIntegerVar>();
    v->maxValue = IntegerReference(10);
    v->minValue = IntegerReference(0);
    auto* maxT = engine_.Assets().Create<SimpleTrigger>();
    auto* minT = engine_.Assets().Create<SimpleTrigger>();
    Tally mx, mn, changes;
    // Lies outside the 0 to 10 range, so a callback that never ran cannot be mistaken for one that
    // read a real value.
    int seenInTrigger = -99;
    Counter* owner = Owner();
    maxT->AddCallback(owner, Action::Bind<&Tally::Hit>(&mx));
    minT->AddCallback(owner, Action::Bind<&Tally::Hit>(&mn));
    // Done while no trigger is attached, so the start value adds nothing to the hit counts.
    v->SetValue(5);
    // The trigger is raised before the clamped value is stored.
    minT->AddCallback(owner, Action::Lambda([&] { seenInTrigger = v->Value(); }));
    if (c.trig) {
      v->onMaxHit.Reset(maxT);
      v->onMinHit.Reset(minT);
    }
    v->onChange.Add(Action::Bind<&Tally::Hit>(&changes));
    v->SetValue(c.set);
    EXPECT_EQ(v->Value(), c.expected);
    EXPECT_EQ(mx.n, c.maxHits);
    EXPECT_EQ(mn.n, c.minHits);
    EXPECT_EQ(changes.n, 1);
    // Only the minimum trigger carries the recording callback, so the old value 5 can be checked
    // only in cases that hit the minimum.
    if (c.minHits) {
      EXPECT_EQ(seenInTrigger, 5);
    }
  }
}

TEST_F(VariablesTest, SmartIntegerResetAppliesLimits) {
  auto* v = engine_.Assets().Create<SmartIntegerVar>();
  v->maxValue = IntegerReference(10);
  v->minValue = IntegerReference(0);
  v->_defaultValue = 50;
  // The default takes the same path through the limits as a normal set: 50 is stored as 10. No
  // triggers are assigned, so clamping does not depend on them.
  v->SetToDefault(false);
  EXPECT_EQ(v->Value(), 10);
}

TEST_F(VariablesTest, PercentageAndDivisionByZero) {
  auto* f = engine_.Assets().Create<SmartFloatVar>();
  f->maxValue = FloatReference(10);
  f->minValue = FloatReference(2);
  // Position within the range and not share of the maximum: (6 - 2) / (10 - 2) is 0.5, whereas 6 /
  // 10 would be 0.6.
  f->SetValue(6);
  EXPECT_FLOAT_EQ(f->GetPercentage(), 0.5f);
  // With both limits at 2 the range is zero and the floating-point division has no finite result.
  // Callers have to check for that before using the percentage.
  f->maxValue = FloatReference(2);
  EXPECT_FALSE(std::isfinite(f->GetPercentage()));
  auto* i = engine_.Assets().Create<SmartIntegerVar>();
  i->maxValue = IntegerReference(4);
  i->minValue = IntegerReference(0);
  i->SetValue(1);
  // The division is done in floating point; integer division of 1 by 4 would give 0.
  EXPECT_FLOAT_EQ(i->GetPercentage(), 0.25f);
}

TEST_F(VariablesTest, FreshColourIsTheZeroColour) {
  // Alpha is zero as well, so a fresh colour is fully transparent and not opaque black.
  const platform::Color zero(0, 0, 0, 0);
  auto* v = engine_.Assets().Create<ColorVariable>();
  EXPECT_EQ(v->Value(), zero);
  EXPECT_EQ(v->_defaultValue, zero);
  EXPECT_EQ(ColorReference().Value(), zero);
}

// Overloads that tell whether a conversion is implicit: the reference
// overload is taken only when the argument converts implicitly.
int Takes(float) { return 1; }
int Takes(int32_t) { return 2; }
int TakesRef(const FloatReference&) { return 1; }
int TakesRef(const IntegerReference&) { return 2; }
// Named differently from TakesRef because a float converts implicitly to both FloatReference and
// NumberReference; sharing one overload set would make a call with a float ambiguous.
int TakesNumber(const NumberReference&) { return 3; }

TEST_F(VariablesTest, ReferencesConvertImplicitlyToAndFromTheirValue) {
  FloatReference f = 2.5f;
  IntegerReference i = 7;
  StringReference s = std::string("abc");
  NumberReference n = 1.75f;
  EXPECT_TRUE(f.UseConstant());
  float fv = f;
  int32_t iv = i;
  std::string sv = s;
  float nv = n;
  EXPECT_FLOAT_EQ(fv, 2.5f);
  EXPECT_EQ(iv, 7);
  EXPECT_EQ(sv, "abc");
  EXPECT_FLOAT_EQ(nv, 1.75f);
  // The cast is needed because the integer conversion is explicit.
  EXPECT_EQ(static_cast<int32_t>(NumberReference(-2.7f)), -2) << "to int truncates toward zero";
  EXPECT_EQ(TakesRef(2.f), 1);
  EXPECT_EQ(TakesRef(int32_t{2}), 2);
  EXPECT_EQ(TakesNumber(0.5f), 3);
  EXPECT_EQ(Takes(f), 1);
  EXPECT_EQ(Takes(i), 2);

  // A variable mode reads through the conversion too.
  auto* var = engine_.Assets().Create<FloatVariable>();
  var->SetValue(4);
  // The constant 2.5 is still stored, but in this mode reads go to the variable: 4 + 1 gives 5.
  f.useMode = UseMode::useVariable;
  f.variable.Reset(var);
  EXPECT_FLOAT_EQ(f + 1.f, 5.f);

  // Conversions that would narrow or guess are not offered.
  static_assert(!std::is_convertible_v<double, FloatReference>);
  static_assert(!std::is_convertible_v<int32_t, FloatReference>);
  static_assert(!std::is_convertible_v<float, IntegerReference>);
  static_assert(!std::is_convertible_v<int32_t, BooleanReference>);
  // In C++ a pointer converts to bool by itself, so without this rule a string literal could
  // quietly become a true reference.
  static_assert(!std::is_convertible_v<const char*, BooleanReference>);
  // Only the float conversion of a number reference is implicit, so mixed
  // arithmetic has one meaning.
  static_assert(std::is_same_v<decltype(n + 1), float>);
  // Since a float converts implicitly to a reference, plain assignment could otherwise build a
  // temporary and copy it over the whole reference, mode and slot included, without going through
  // SetValue and its notices.
  static_assert(!std::is_assignable_v<FloatReference&, float>, "writing a value goes through SetValue");
  static_assert(!std::is_assignable_v<NumberReference&, float>);
  static_assert(std::is_convertible_v<const char*, StringReference>);
}

TEST_F(VariablesTest, ConstantReferenceEventSeesNewValue) {
  FloatReference r(1);
  float seen = 0;
  // The handler reads the reference during the event, so the constant has to be stored before the
  // event is raised.
  r.onChange.Add(Action::Lambda([&] { seen = r.Value(); }));
  r.SetValue(4);
  EXPECT_FLOAT_EQ(seen, 4);
  EXPECT_FLOAT_EQ(r.constantValue, 4);
}

// In both variable modes SetValue passes the write on, and only the variable's event is raised. A
// listener that must see such changes has to subscribe to the variable, since the reference's own
// onChange stays silent.
TEST_F(VariablesTest, VariableModeWritesTheVariableNotTheReferenceEvent) {
  for (UseMode mode : {UseMode::useVariable, UseMode::monitorVariable}) {
    auto* v = engine_.Assets().Create<FloatVariable>();
    FloatReference r;
    r.useMode = mode;
    r.variable.Reset(v);
    Tally refEvents, varEvents;
    r.onChange.Add(Action::Bind<&Tally::Hit>(&refEvents));
    v->onChange.Add(Action::Bind<&Tally::Hit>(&varEvents));
    r.SetValue(3);
    EXPECT_FLOAT_EQ(v->Value(), 3);
    EXPECT_FLOAT_EQ(r.Value(), 3);
    EXPECT_EQ(refEvents.n, 0);
    EXPECT_EQ(varEvents.n, 1);
    EXPECT_TRUE(r.UsesRef());
  }
}

TEST_F(VariablesTest, MissingVariableFallsBackToConstantAndLogsOnce) {
  FloatReference r(2);
  // The mode asks for a variable but the slot is empty, so reads and writes use the constant. The
  // three accesses below meet the same gap, yet only the first logs an error.
  r.useMode = UseMode::useVariable;
  EXPECT_FLOAT_EQ(r.Value(), 2);
  r.SetValue(5);
  EXPECT_FLOAT_EQ(r.Value(), 5);
  EXPECT_EQ(log_.Count(platform::LogKind::Error), 1);
}

TEST_F(VariablesTest, SlotOperations) {
  auto* fv = engine_.Assets().Create<FloatVariable>();
  auto* iv = engine_.Assets().Create<IntegerVariable>();
  auto* smart = engine_.Assets().Create<SmartFloatVar>();
  FloatReference r;
  r.SetRef(fv);
  EXPECT_EQ(r.GetRef(), fv);
  // A variable of the wrong class empties the slot; the earlier fv is not kept.
  r.SetRef(iv);  // wrong class
  EXPECT_EQ(r.GetRef(), nullptr);
  r.SetRef(smart);  // derived class is fine
  EXPECT_EQ(r.GetRef(), smart);
  // Filling the slot does not switch the mode, so the reference keeps reading its constant until
  // useMode is changed as well.
  EXPECT_EQ(r.useMode, UseMode::useConstant);

  FloatReference other(9);
  r.SetData(other);
  EXPECT_FLOAT_EQ(r.constantValue, 9);
  IntegerReference wrong(3);
  // Data from another kind of reference is ignored, and the 9 copied before stays.
  r.SetData(wrong);
  EXPECT_FLOAT_EQ(r.constantValue, 9);

  NumberReference n;
  n.SetRef(iv);
  EXPECT_EQ(n.GetRef(), iv);
  n.useMode = UseMode::useVariable;
  // The write goes through the integer variable, which truncates 2.9 to 2. A number reference is
  // therefore only as precise as the variable behind it.
  n.SetValue(2.9f);
  EXPECT_EQ(iv->Value(), 2);
  EXPECT_EQ(static_cast<int32_t>(n), 2);
}

TEST_F(VariablesTest, Vector2ReferenceSetRefWritesConstantToVariable) {
  auto* v = engine_.Assets().Create<Vector2Variable>();
  Tally t;
  v->onChange.Add(Action::Bind<&Tally::Hit>(&t));
  Vector2Reference r(glm::vec2(3, 4));
  // Unlike the float reference above, this one pushes its constant into the variable when the slot
  // is set, overwriting what was there and raising one notice.
  r.SetRef(v);
  EXPECT_EQ(v->Value(), glm::vec2(3, 4));
  EXPECT_EQ(t.n, 1);
  // A null variable empties the slot and writes nothing, so the count stays at 1. The calls below
  // then work on the reference's own (3, 4), whose length is 5.
  r.SetRef(nullptr);
  EXPECT_EQ(t.n, 1);
  EXPECT_FLOAT_EQ(r.magnitude(), 5);
  r.SetY(0);
  EXPECT_EQ(r.Value(), glm::vec2(3, 0));
  // Changes the stored value in place: (3, 0) divided by its length 3 gives (1, 0).
  r.Normalize();
  EXPECT_EQ(r.Value(), glm::vec2(1, 0));
}

TEST_F(VariablesTest, GeneratedCloneIsNamedAfterGenerator) {
  auto* v = engine_.Assets().Create<IntegerVariable>("money");
  // The id and the name differ in case, which shows that the clone's name is built from the name
  // and not from the id.
  v->SetName("Money");
  v->SetValue(7);
  auto* clone = dynamic_cast<IntegerVariable*>(v->GetClone("Level3"));
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, v);
  EXPECT_EQ(clone->Name(), "Money [Level3]");
  EXPECT_EQ(clone->Value(), 7);
}

TEST_F(VariablesTest, LoadsFromJsonAndWiresReferences) {
  // The assets are loaded before the scene, so the ids that its references point to already exist
  // when the scene is read.
  ASSERT_TRUE(engine_.Assets().LoadDocument(R"({"assets": [
    {"id": "speed", "class": "FloatVariable", "fields": {"_defaultValue": 1.5, "value": 1.5}},
    {"id": "hp", "class": "SmartIntegerVar", "fields": {"value": 3,
       "maxValue": {"constantValue": 5}, "minValue": {"constantValue": 0}}}
  ]})", "vars.json"));
  engine_.Scenes().SetSceneFolder(std::string(RS_TEST_DATA) + "/havrik/data/scenes");
  ASSERT_TRUE(engine_.Scenes().LoadSceneNow("Holder"));
  auto* h = engine_.FindObjectOfType<havrik_test::Holder>();
  ASSERT_NE(h, nullptr);
  EXPECT_FLOAT_EQ(h->speed.Value(), 1.5f);
  // The document above contains no 4, so this value comes from the scene file.
  EXPECT_EQ(h->count.Value(), 4);
  auto* hp = engine_.Assets().Find<SmartIntegerVar>("hp");
  ASSERT_NE(hp, nullptr);
  // Shows that the nested limit references were loaded too: 9 is clamped to the maximum of 5 taken
  // from the JSON.
  hp->SetValue(9);
  EXPECT_EQ(hp->Value(), 5);
}

}  // namespace
