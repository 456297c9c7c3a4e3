// Declared fields: every supported kind survives a JSON write and read, and
// copies (with records, lists and enums) match the original.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/scene/json_fields.h"

using namespace platform;

namespace {

// Fast is 7 rather than 2, so its value differs from its position in the list. Code that mixed up
// the two would turn Fast into something else.
enum class Mode { Off = 0, Slow = 1, Fast = 7 };

struct Slot {
  std::string key;
  float weight = 0;
  std::vector<int32_t> ids;
  // A record needs no base class, only this method. The names given here are also the path parts
  // that FindField takes, as in "slot.weight".
  void VisitFields(FieldVisitor& v) {
    v.Field("key", key);
    v.Field("weight", weight);
    v.Field("ids", ids);
  }
};

// Holds one member of each kind under test. A new kind needs a member here, a line in VisitFields,
// a value in Fill and a check in ExpectSame, or the tests pass without covering it.
class AllKinds : public Component {
  RS_OBJECT(AllKinds, Component)
 public:
  bool b = false;
  int32_t i = 0;
  uint32_t u = 0;
  float f = 0;
  double d = 0;
  std::string s;
  glm::vec2 v2{0};
  glm::vec3 v3{0};
  glm::vec4 v4{0};
  // The quaternion constructor takes w first, so this is the identity rotation.
  glm::quat q{1, 0, 0, 0};
  Color c;
  Curve curve;
  Gradient gradient;
  LayerMask mask;
  Mode mode = Mode::Off;
  Slot slot;
  std::vector<Slot> slots;
  Ref<SceneObject> self;
  void VisitFields(FieldVisitor& v) override {
    // Goes first so that whatever fields the base declares are visited too, ahead of the ones
    // below.
    Super::VisitFields(v);
    v.Field("b", b);
    v.Field("i", i);
    v.Field("u", u);
    v.Field("f", f);
    v.Field("d", d);
    v.Field("s", s);
    v.Field("v2", v2);
    v.Field("v3", v3);
    v.Field("v4", v4);
    v.Field("q", q);
    v.Field("c", c);
    v.Field("curve", curve);
    v.Field("gradient", gradient);
    v.Field("mask", mask);
    v.Field("mode", mode);
    v.Field("slot", slot);
    v.Field("slots", slots);
    v.Field("self", self);
  }
};
RS_REGISTER(AllKinds);

}  // namespace

// Pairs each name with its value, not its position. It stands at file scope, so the unnamed
// namespace is closed before it and opened again after.
RS_ENUM_NAMES(Mode, {"Off", 0}, {"Slow", 1}, {"Fast", 7});

namespace {

// Gives the plain members values that differ from their defaults, so a field that is skipped in a
// write, read or copy shows up in ExpectSame. The object reference self is left unset.
void Fill(AllKinds& a) {
  a.b = true;
  a.i = -42;
  // Above 2147483647, the largest int32_t, so a detour through a signed 32-bit integer would not
  // go unnoticed.
  a.u = 4000000000u;
  a.f = 1.25f;
  a.d = 2.5;
  a.s = "text \"quoted\"";
  a.v2 = {1, 2};
  a.v3 = {3, 4, 5};
  a.v4 = {6, 7, 8, 9};
  a.q = glm::normalize(glm::quat(0.5f, 0.1f, 0.2f, 0.3f));
  a.c = Color(0.1f, 0.2f, 0.3f, 0.4f);
  a.curve = Curve({{0, 1, 0.5f, -0.5f}, {2, 3, 1, 1}});
  a.gradient = Gradient({{Color(1, 0, 0), 0}, {Color(0, 1, 0), 1}}, {{1, 0}, {0.5f, 1}});
  a.mask = LayerMask(0b1011);
  a.mode = Mode::Fast;
  a.slot = {"k", 0.5f, {1, 2, 3}};
  // ExpectSame and the deep copy test both index slots[1], and the latter counts on it holding
  // exactly one id.
  a.slots = {{"a", 1, {}}, {"b", 2, {9}}};
}

void ExpectSame(const AllKinds& x, const AllKinds& y) {
  EXPECT_EQ(x.b, y.b);
  EXPECT_EQ(x.i, y.i);
  EXPECT_EQ(x.u, y.u);
  EXPECT_FLOAT_EQ(x.f, y.f);
  EXPECT_DOUBLE_EQ(x.d, y.d);
  EXPECT_EQ(x.s, y.s);
  EXPECT_EQ(x.v2, y.v2);
  EXPECT_EQ(x.v3, y.v3);
  EXPECT_EQ(x.v4, y.v4);
  // The dot product of two equal unit quaternions is 1. The tolerance allows for rounding when the
  // value is written, read and possibly normalised again.
  EXPECT_NEAR(glm::dot(x.q, y.q), 1.f, 1e-6f);
  EXPECT_EQ(x.c, y.c);
  // Curves are compared by what they evaluate to. Times -1 and 5 lie outside the keys set in Fill,
  // so the behaviour beyond both ends is compared as well.
  for (float t : {-1.f, 0.3f, 1.f, 1.7f, 5.f}) EXPECT_FLOAT_EQ(x.curve.Evaluate(t), y.curve.Evaluate(t));
  for (float t : {0.f, 0.4f, 1.f}) EXPECT_EQ(x.gradient.Evaluate(t), y.gradient.Evaluate(t));
  EXPECT_EQ(x.mask, y.mask);
  EXPECT_EQ(x.mode, y.mode);
  EXPECT_EQ(x.slot.key, y.slot.key);
  EXPECT_EQ(x.slot.ids, y.slot.ids);
  // Must stop here on a mismatch, because the lines below index slots[1]. It leaves only this
  // helper, not the test that called it.
  ASSERT_EQ(x.slots.size(), y.slots.size());
  EXPECT_EQ(x.slots[1].key, y.slots[1].key);
  EXPECT_EQ(x.slots[1].ids, y.slots[1].ids);
}

struct FieldsFixture : ::testing::Test {
  // The lambda runs at once because loadContent has to be off before the engine is constructed.
  // Each test gets a fresh fixture and so a fresh engine.
  Engine engine{[] {
    EngineConfig c;
    c.loadContent = false;
    return c;
  }()};
};

TEST_F(FieldsFixture, EveryKindSurvivesWriteThenRead) {
  auto* a = engine.CreateObject("a")->AddComponent<AllKinds>();
  Fill(*a);
  nlohmann::json j = WriteFields(*a);
  EXPECT_EQ(j["mode"], "Fast") << "enums are written by name";
  j.erase("self");  // object references resolve through a loader
  auto* b = engine.CreateObject("b")->AddComponent<AllKinds>();
  JsonFieldReader reader(engine.Settings());
  ASSERT_TRUE(reader.ReadFields(j, *b, "test")) << reader.Error();
  ExpectSame(*a, *b);
}

TEST_F(FieldsFixture, CopyFieldsCopiesEveryKind) {
  auto* a = engine.CreateObject("a")->AddComponent<AllKinds>();
  Fill(*a);
  auto* b = engine.CreateObject("b")->AddComponent<AllKinds>();
  CopyFields(*a, *b);
  ExpectSame(*a, *b);
  // Changes the source only after the copy. If the two lists shared storage, the copy would show
  // two ids instead of one.
  a->slots[1].ids.push_back(5);
  EXPECT_EQ(b->slots[1].ids.size(), 1u) << "a deep copy, not shared storage";
}

TEST_F(FieldsFixture, FindFieldReachesIntoRecords) {
  auto* a = engine.CreateObject("a")->AddComponent<AllKinds>();
  Fill(*a);
  FieldRef w = FindField(*a, "slot.weight");
  // The pointer carries no type, so the kind has to be confirmed before the cast to float below.
  ASSERT_EQ(w.kind, FieldKind::Float);
  EXPECT_FLOAT_EQ(*static_cast<float*>(w.ptr), 0.5f);
  EXPECT_EQ(FindField(*a, "slot.nothing").ptr, nullptr);
  // A path that goes on past a plain float finds nothing, just like an unknown name inside a
  // record.
  EXPECT_EQ(FindField(*a, "f.x").ptr, nullptr);
}

TEST_F(FieldsFixture, ValueFormsAndTheirErrors) {
  struct Row {
    const char* json;
    bool ok;
  };
  // Pairs accepted forms with near misses. For example, 2147483648 is one more than an int32_t
  // holds, and a gradient or slot with an unknown key is refused rather than having the key
  // ignored.
  const Row rows[] = {
      {R"({"c": "#FF000080"})", true},
      {R"({"c": "#GG0000"})", false},
      {R"({"c": [1, 0]})", false},
      {R"({"q": [0, 90, 0]})", true},
      {R"({"q": [0, 0, 0, 0]})", false},
      {R"({"mask": ["Default"]})", true},
      {R"({"mask": ["Nowhere"]})", false},
      {R"({"mask": "Everything"})", true},
      {R"({"mode": "Slow"})", true},
      {R"({"mode": "Medium"})", false},
      {R"({"i": 2147483648})", false},
      {R"({"i": 1.5})", false},
      {R"({"u": -1})", false},
      {R"({"curve": [[0, 1], [1, 2, 0, 0]]})", true},
      {R"({"curve": [[0]]})", false},
      {R"({"gradient": {"colors": [{"time": 0, "color": "#FFFFFF"}], "extra": 1}})", false},
      {R"({"slot": {"key": "x", "unknown": 1}})", false},
      {R"({"slots": [{"key": "x"}, 3]})", false},
      {R"({"self": "Root"})", false},
  };
  for (const Row& r : rows) {
    // A new component and reader for each row, so no value or error carries over from the row
    // before.
    auto* a = engine.CreateObject("a")->AddComponent<AllKinds>();
    JsonFieldReader reader(engine.Settings());
    EXPECT_EQ(reader.ReadFields(nlohmann::json::parse(r.json), *a, "test"), r.ok) << r.json << " " << reader.Error();
    if (!r.ok) {
      // A search from the end limited to position 0 is a starts-with test: the message must open
      // with the given context and the field.
      EXPECT_EQ(reader.Error().rfind("test: field '", 0), 0u) << reader.Error();
    }
  }
  auto* a = engine.CreateObject("a")->AddComponent<AllKinds>();
  JsonFieldReader reader(engine.Settings());
  ASSERT_TRUE(reader.ReadFields(nlohmann::json::parse(R"({"q": [90, 0, 0]})"), *a, "test"));
  glm::vec3 fwd = a->q * glm::vec3(0, 0, 1);
  EXPECT_NEAR(fwd.y, -1.f, 1e-5f) << "Euler degrees as in the transform: +90 about X pitches down";
}

}  // namespace
