// Tables: slot placement per style, the selection sort over the sources'
// own copies, and slots joining their source's generator.
#include "game/content/generate_me.h"
#include "game/ui/ui_slot_var.h"
#include "game/ui/ui_table.h"
#include "platform/object/transform.h"
#include "ui_fixture.h"

using namespace game;
using Style = UITable::PlacementStyle;

namespace {

// A component whose field points to a per-source variable.
class TableCell : public platform::Component {
  RS_OBJECT(TableCell, platform::Component)
 public:
  platform::Ref<havrik::FloatVariable> score;
  // Reports `score` to field visitors, so code that walks a component's fields can find the
  // reference and point it elsewhere. The base class goes first so that inherited fields are
  // reported too.
  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("score", score);
  }
};
RS_REGISTER(TableCell);

// Holds a canvas, an inactive slot template and the shared variable `_score`. The template's cell
// and each source's cell start out pointing to that same variable, which is what lets a test see
// whether a reference was later moved to a source's own copy.
class TableTest : public ui_test::UiTest {
 protected:
  TableTest() {
    canvas_ = MakeCanvas();
    score_ = Float("_score", 0);
    slotTemplate_ = Obj("SlotTemplate", canvas_);
    Rect(slotTemplate_, {0, 0}, {100, 40});
    slotVar_ = slotTemplate_->AddComponent<UISlotVar>();
    slotTemplate_->AddComponent<TableCell>()->score.Reset(score_);
    slotTemplate_->SetActive(false);
  }
  // A table built when it wakes; `setup` fills its fields first.
  template <class F>
  UITable* Build(F setup) {
    platform::SceneObject* o = Obj("Table", canvas_);
    // The table builds its slots on waking, so it sleeps until `setup` has filled the fields.
    // Values set after the activation would come too late for the build.
    o->SetActive(false);
    Rect(o, {10, 20}, {100, 100});
    auto* t = o->AddComponent<UITable>();
    t->slotTemplate.Reset(slotVar_);
    // Runs after the default template is assigned, so a test can replace or clear it.
    setup(*t);
    o->SetActive(true);
    return t;
  }
  // A source with a generator holding its own copy of "_score" at `value`.
  platform::SceneObject* Source(const std::string& name, float value, bool withGenerator = true) {
    platform::SceneObject* s = Obj(name);
    // The source sleeps while its components are added, so that the cell already refers to
    // `_score` when the generator wakes and makes the copy.
    s->SetActive(false);
    auto* cell = s->AddComponent<TableCell>();
    cell->score.Reset(score_);
    if (withGenerator) s->AddComponent<GenerateMe>();
    s->SetActive(true);
    // Without a generator the cell still points to the shared variable, and writing to it would
    // change the value for everyone. In that case `value` is ignored.
    if (cell->score.Get() != score_) cell->score->SetValue(value);
    return s;
  }
  static glm::vec2 PlaceOf(const platform::Ref<UITableSlot>& slot) {
    return slot->Object().GetComponent<platform::RectTransform>()->anchoredPosition;
  }
  // Reads `sources` itself, because sorting reorders that list in place. An unset entry is shown
  // as "-".
  static std::vector<std::string> Names(const UITable& t) {
    std::vector<std::string> out;
    for (const auto& s : t.sources) out.push_back(s ? s->Name() : "-");
    return out;
  }

  platform::SceneObject* canvas_;
  platform::SceneObject* slotTemplate_;
  UISlotVar* slotVar_;
  havrik::FloatVariable* score_;
};

// Slots start at the table's own position, {10, 20}. Vertical lowers y by `deltaStep`, giving 20,
// -30, -80, -130, and Horizontal raises x by it. Direction adds `deltaV.x` but subtracts
// `deltaV.y`, so {5, 7} leads to {15, 13}. Grid adds both parts: with width 2, slot 3 is in column
// 1 and row 1, at {10 + 100, 20 + 40}.
TEST_F(TableTest, SlotPlacementPerStyle) {
  struct Case {
    const char* name;
    Style style;
    float deltaStep;
    glm::vec2 deltaV;
    // Slots per row for Grid. With 0 the row never wraps, so four slots end at x = 10 + 3 * 100 =
    // 310.
    int width;
    std::vector<glm::vec2> places;
  } cases[] = {
      {"vertical", Style::Vertical, 50, {0, 0}, 0, {{10, 20}, {10, -30}, {10, -80}, {10, -130}}},
      {"horizontal", Style::Horizontal, 30, {0, 0}, 0, {{10, 20}, {40, 20}, {70, 20}, {100, 20}}},
      {"direction", Style::Direction, 0, {5, 7}, 0, {{10, 20}, {15, 13}, {20, 6}, {25, -1}}},
      {"grid of 2", Style::Grid, 0, {100, 40}, 2, {{10, 20}, {110, 20}, {10, 60}, {110, 60}}},
      {"grid without width", Style::Grid, 0, {100, 40}, 0, {{10, 20}, {110, 20}, {210, 20}, {310, 20}}},
  };
  for (const auto& c : cases) {
    UITable* t = Build([&](UITable& t) {
      t.placementStyle = c.style;
      t.deltaStep = c.deltaStep;
      t.deltaV = c.deltaV;
      t.width = c.width;
      t.slotsAmount = 4;
    });
    ASSERT_EQ(t->Slots().size(), 4u) << c.name;
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(PlaceOf(t->Slots()[i]), c.places[i]) << c.name << " slot " << i;
      EXPECT_EQ(&t->Slots()[i]->GetTransform().Parent()->Object(), &t->Object());
      // The template is inactive, so the table has to switch its copies on.
      EXPECT_TRUE(t->Slots()[i]->Object().ActiveInHierarchy());
    }
  }
  EXPECT_TRUE(Build([](UITable& t) { t.placementStyle = Style::Horizontal; })->isPlacementSimple());
  EXPECT_FALSE(Build([](UITable& t) { t.placementStyle = Style::Grid; })->isPlacementSimple());
}

// Sorting picks the best remaining source for each position, and an equal value found later wins.
// For 5, 9, 5 descending, s1 is taken first, then s2 before s0 because of the tie. Sources without
// a value of their own follow the sorted ones in their original order, so 1, none, 4, none becomes
// s2, s0, s1, s3.
TEST_F(TableTest, SortSelectsByEachSourcesOwnCopy) {
  struct Case {
    const char* name;
    bool ascending;
    std::vector<float> values;  // NaN marks a source without a generator
    std::vector<std::string> order;
  } cases[] = {
      {"descending ties go to the later source", false, {5, 9, 5}, {"s1", "s2", "s0"}},
      {"ascending ties go to the later source", true, {5, 9, 5}, {"s2", "s0", "s1"}},
      {"negative values sort too", false, {-7, 3, -2}, {"s1", "s2", "s0"}},
      {"huge values sort too", true, {2e10f, 1, 3e10f}, {"s1", "s0", "s2"}},
      {"sources without a value keep their order last", false, {1, NAN, 4, NAN}, {"s2", "s0", "s1", "s3"}},
  };
  for (const auto& c : cases) {
    std::vector<platform::SceneObject*> made;
    for (size_t j = 0; j < c.values.size(); ++j)
      made.push_back(Source(std::string("s").append(std::to_string(j)), c.values[j], !std::isnan(c.values[j])));
    UITable* t = Build([&](UITable& t) {
      for (auto* s : made) t.sources.emplace_back(s);
      t.sources.emplace_back();  // an unset entry stays, last
      t.sort = true;
      t.ascending = c.ascending;
      // The parameter names the shared variable, but the values compared are the copies held by
      // each source. The shared one is the same for all and could not order them.
      t.sortParameter.Reset(score_);
    });
    std::vector<std::string> expected = c.order;
    expected.push_back("-");
    EXPECT_EQ(Names(*t), expected) << c.name;
    // The next case creates sources with the same names, so these are removed at once.
    for (auto* s : made) engine_.DestroyImmediate(s);
  }
}

TEST_F(TableTest, SlotsJoinTheirSourcesGenerator) {
  auto* index = Int("_index", 0);
  auto* name = Var<havrik::StringVariable>("_name");
  slotVar_->index.Reset(index);
  slotVar_->sourceName.Reset(name);
  platform::SceneObject* a = Source("Alice", 12);
  platform::SceneObject* b = Source("Bob", 30);
  platform::SceneObject* plain = Source("Plain", 0, false);
  UITable* t = Build([&](UITable& t) {
    t.sources = {platform::Ref<platform::SceneObject>(a), platform::Ref<platform::SceneObject>(b),
                 platform::Ref<platform::SceneObject>(plain)};
    // Four slots for three sources, which leaves the last slot with no source at all.
    t.slotsAmount = 4;
    t.deltaStep = 50;
  });
  ASSERT_EQ(t->Slots().size(), 4u);
  // The table stores its slots as `UITableSlot`. The cast holds because the template's slot
  // component is a `UISlotVar`.
  auto slot = [&](size_t i) { return static_cast<UISlotVar*>(t->Slots()[i].Get()); };
  auto cell = [&](size_t i) { return t->Slots()[i]->Object().GetComponent<TableCell>(); };
  // Joined slots read their source's copies and got copies of their own text.
  EXPECT_EQ(cell(0)->score.Get(), a->GetComponent<TableCell>()->score.Get());
  EXPECT_FLOAT_EQ(cell(1)->score->Value(), 30);
  // Each joined slot needs its own index variable. With a shared one, the second slot would
  // overwrite the number shown by the first.
  EXPECT_NE(slot(0)->index.Get(), index);
  EXPECT_NE(slot(0)->index.Get(), slot(1)->index.Get());
  // Numbers shown to the player start at 1, while `Slots()` counts from 0.
  EXPECT_EQ(slot(0)->index->Value(), 1);
  EXPECT_EQ(slot(1)->index->Value(), 2);
  EXPECT_EQ(slot(0)->sourceName->Value(), "Alice");
  EXPECT_EQ(slot(1)->sourceName->Value(), "Bob");
  // A source without a generator and a missing source: the number only,
  // into the shared variable.
  EXPECT_EQ(slot(2)->index.Get(), index);
  EXPECT_EQ(cell(2)->score.Get(), score_);
  // Slots 2 and 3 both write to the shared variable, first 3 and then 4, so the last number
  // remains.
  EXPECT_EQ(index->Value(), 4);
  EXPECT_EQ(name->Value(), "");
}

// Copying a template that sits on the table would copy the table along with it, and each copy
// could build slots again. The table logs the problem and builds nothing.
TEST_F(TableTest, TemplateOnTheTableItselfIsRefused) {
  platform::SceneObject* o = Obj("Table", canvas_);
  o->SetActive(false);
  auto* t = o->AddComponent<UITable>();
  t->slotTemplate.Reset(o->AddComponent<UISlotVar>());
  t->slotsAmount = 2;
  o->SetActive(true);
  EXPECT_TRUE(t->Slots().empty());
  EXPECT_TRUE(log_.Contains("slotTemplate is on the table"));
}

TEST_F(TableTest, NoTemplateBuildsNothing) {
  UITable* t = Build([](UITable& t) {
    // Clears the template that `Build` assigned just before calling this function.
    t.slotTemplate.Reset();
    t.slotsAmount = 3;
  });
  EXPECT_TRUE(t->Slots().empty());
  EXPECT_EQ(t->GetTransform().Children().size(), 0u);
}

}  // namespace
