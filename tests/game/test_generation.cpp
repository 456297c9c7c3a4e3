// Generation from templates: per-instance copies of underscore assets,
// shared copies across one generator's hierarchy and its joined
// generators, constant-mode slots left alone, and the slot searches.
#include <gtest/gtest.h>

#include "game/content/generate_me.h"
#include "havrik/blocks/float_variable.h"
#include "havrik/blocks/typed_references.h"
#include "havrik/core/dlog.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/object/scene_object.h"
#include "platform/object/transform.h"

using namespace game;
using havrik::FloatReference;
using havrik::FloatVariable;
using havrik::UseMode;

namespace {

// Every kind of field the walk looks at, and one it must not.
class GenerationHolder : public platform::Component {
  RS_OBJECT(GenerationHolder, platform::Component)
 public:
  platform::Ref<FloatVariable> direct;
  FloatReference slot;
  std::vector<FloatReference> slots;
  std::vector<platform::Ref<FloatVariable>> directs;
  platform::Ref<platform::Asset> general;  // declared too generally: never visited
  void VisitFields(platform::FieldVisitor& v) override {
    // The walk learns of fields only through this method, so one left out here would be passed
    // over. The order matters too: FindTrend picks its match by walk order.
    Super::VisitFields(v);
    v.Field("direct", direct);
    v.Field("slot", slot);
    v.Field("slots", slots);
    v.Field("directs", directs);
    v.Field("general", general);
  }
};
RS_REGISTER(GenerationHolder);

// Builds a slot on the given asset. constantValue keeps its default, which the propagation test
// expects to be 0 wherever nothing was copied.
FloatReference Uses(FloatVariable* v, UseMode mode = UseMode::useVariable) {
  FloatReference r;
  r.useMode = mode;
  r.variable.Reset(v);
  return r;
}

class GenerationTest : public ::testing::Test {
 protected:
  // The tests count messages logged by the walk, so the level is raised to let the detailed ones
  // through. It is static and outlives the fixture, hence the reset in the destructor.
  GenerationTest() : engine_(Config()) { havrik::DLog::currentLevel = havrik::DLog::Level::UltraVerbose; }
  ~GenerationTest() override { havrik::DLog::currentLevel = havrik::DLog::Level::Normal; }
  static platform::EngineConfig Config() {
    platform::EngineConfig c;
    // No content is loaded, so the assets in play are those a test creates itself.
    c.loadContent = false;
    return c;
  }
  // The name decides the asset's fate in the walk: a leading underscore asks for a copy per
  // generator, other names stay shared.
  FloatVariable* Var(const std::string& name) {
    auto* v = engine_.Assets().Create<FloatVariable>();
    v->SetName(name);
    return v;
  }
  // An inactive template "Row" with a generator and one child holding fields.
  platform::SceneObject* Template(bool withGenerator = true) {
    platform::SceneObject* row = engine_.CreateObject("Row");
    // Inactive before the generator is added, as an active object would be walked at once and the
    // template's own fields replaced by copies. Instances start inactive as well, and walk when
    // the test activates them.
    row->SetActive(false);
    if (withGenerator) row->AddComponent<GenerateMe>();
    engine_.CreateObject("Cell", &row->GetTransform())->AddComponent<GenerationHolder>();
    return row;
  }
  static GenerationHolder* CellOf(platform::SceneObject* row) { return row->FindChild("Cell")->GetComponent<GenerationHolder>(); }
  // Counts log entries that contain the text; an entry holding it twice still counts once.
  int LogCount(const std::string& text) const {
    int n = 0;
    for (const auto& e : log_.Entries()) n += e.message.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  // Declared before engine_, so it is built first and destroyed last, and covers the engine's
  // whole life.
  platform::LogCapture log_;
  platform::Engine engine_;
};

TEST_F(GenerationTest, UnderscoreAssetsGetOneCopyPerGeneratorOthersStayShared) {
  FloatVariable* score = Var("_Score");
  FloatVariable* shared = Var("Score");
  platform::SceneObject* tpl = Template();
  GenerationHolder* h = CellOf(tpl);
  h->direct.Reset(score);
  h->slot = Uses(score);
  h->directs = {platform::Ref<FloatVariable>(shared)};
  h->general.Reset(score);
  auto* rootHolder = tpl->AddComponent<GenerationHolder>();
  // A second holder on the root, in monitor mode, checks that this mode is copied like useVariable
  // and that root and child end up on one copy.
  rootHolder->slot = Uses(score, UseMode::monitorVariable);

  platform::SceneObject* a = engine_.Instantiate(*tpl);
  a->SetActive(true);
  platform::SceneObject* b = engine_.Instantiate(*tpl);
  b->SetActive(true);

  GenerationHolder* ha = CellOf(a);
  ASSERT_NE(ha->direct.Get(), score);
  // The copy's name is the asset's name followed by the generator's object name in brackets.
  EXPECT_EQ(ha->direct->Name(), "_Score [Row]");
  EXPECT_EQ(ha->slot.variable.Get(), ha->direct.Get()) << "one copy for the whole hierarchy";
  EXPECT_EQ(a->GetComponent<GenerationHolder>()->slot.variable.Get(), ha->direct.Get());
  EXPECT_EQ(ha->directs[0].Get(), shared);
  EXPECT_EQ(ha->general.Get(), score) << "a field declared as any asset is not visited";
  EXPECT_NE(CellOf(b)->direct.Get(), ha->direct.Get()) << "each generator makes its own copy";
  // Three fields point at _Score, yet one copy is recorded; the shared asset adds nothing to the
  // count.
  EXPECT_EQ(a->GetComponent<GenerateMe>()->CopyCount(), 1u);
  EXPECT_EQ(a->GetComponent<GenerateMe>()->GetClone(score), ha->direct.Get());
  // GetClone is asked with the original asset and gives null for one that was never copied.
  EXPECT_EQ(a->GetComponent<GenerateMe>()->GetClone(shared), nullptr);
  EXPECT_EQ(CellOf(tpl)->direct.Get(), score) << "the template keeps the shared asset";
}

TEST_F(GenerationTest, ConstantModeSlotIsNotTouched) {
  FloatVariable* score = Var("_Score");
  platform::SceneObject* tpl = Template();
  CellOf(tpl)->slot = Uses(score, UseMode::useConstant);
  platform::SceneObject* a = engine_.Instantiate(*tpl);
  a->SetActive(true);
  // The mode outweighs the name: despite the underscore, the slot still points at the original and
  // no copy is made.
  EXPECT_EQ(CellOf(a)->slot.variable.Get(), score);
  EXPECT_EQ(a->GetComponent<GenerateMe>()->CopyCount(), 0u);
}

TEST_F(GenerationTest, ArrayOfSlotsMakesOneCopyLoggedOnceAsNew) {
  FloatVariable* score = Var("_Score");
  platform::SceneObject* tpl = Template();
  CellOf(tpl)->slots = {Uses(score), Uses(score), Uses(score)};
  platform::SceneObject* a = engine_.Instantiate(*tpl);
  a->SetActive(true);
  const auto& slots = CellOf(a)->slots;
  EXPECT_EQ(slots[0].variable.Get(), slots[1].variable.Get());
  EXPECT_EQ(slots[1].variable.Get(), slots[2].variable.Get());
  EXPECT_NE(slots[0].variable.Get(), score);
  // Of the three slots, the first makes the copy and the other two reuse it, hence one message of
  // the first kind and two of the second.
  EXPECT_EQ(LogCount("Row.Cell.GenerationHolder gets new clone!"), 1);
  EXPECT_EQ(LogCount("Row.Cell.GenerationHolder gets existing clone reference"), 2);
}

TEST_F(GenerationTest, CopyOfACopyWhenWalkedAgain) {
  FloatVariable* score = Var("_Score");
  platform::SceneObject* tpl = Template();
  CellOf(tpl)->direct.Reset(score);
  platform::SceneObject* a = engine_.Instantiate(*tpl);
  // The first walk, by the row's own generator, leaves the field on "_Score [Row]". That name
  // still begins with an underscore, so a later walk from above copies it again.
  a->SetActive(true);
  platform::SceneObject* outer = engine_.CreateObject("Outer");
  outer->SetActive(false);
  a->GetTransform().SetParent(&outer->GetTransform());
  // Added after the row is parented, so that the walk from Outer covers the row too.
  outer->AddComponent<GenerateMe>();
  outer->SetActive(true);
  EXPECT_EQ(CellOf(a)->direct->Name(), "_Score [Row] [Outer]");
}

TEST_F(GenerationTest, ExternalConnectionSharesTheJoiningGeneratorsCopies) {
  FloatVariable* score = Var("_Score");
  FloatVariable* extra = Var("_Extra");
  platform::SceneObject* tpl = Template();
  CellOf(tpl)->direct.Reset(score);
  platform::SceneObject* source = engine_.Instantiate(*tpl);
  source->SetActive(true);
  GenerateMe* sourceGen = source->GetComponent<GenerateMe>();

  // A slot object built inactive, joined, then activated.
  platform::SceneObject* slotObj = engine_.CreateObject("Slot");
  slotObj->SetActive(false);
  auto* sh = slotObj->AddComponent<GenerationHolder>();
  sh->slot = Uses(score);
  // The source has no copy of _Extra, so this field tests the making of a new copy, while the slot
  // above tests the reuse of an existing one.
  sh->direct.Reset(extra);
  auto* joined = slotObj->AddComponent<GenerateMe>();
  // Joining has to come before activation: the slot object's generator would otherwise start its
  // own walk and make separate copies.
  sourceGen->AddAsExternalConnection(joined);
  slotObj->SetActive(true);

  EXPECT_TRUE(joined->external);
  EXPECT_EQ(sh->slot.variable.Get(), CellOf(source)->direct.Get());
  EXPECT_EQ(sh->direct->Name(), "_Extra [Row]") << "new copies are recorded by the joining generator";
  // One copy of _Score from the source's own walk plus one of _Extra from the slot object makes
  // two, and both generators know both.
  EXPECT_EQ(sourceGen->CopyCount(), 2u);
  EXPECT_EQ(joined->CopyCount(), 2u);
  EXPECT_EQ(joined->GetClone(extra), sh->direct.Get());
  ASSERT_EQ(sourceGen->externalConnections.size(), 1u);
  // The link runs both ways, each generator listing the other.
  EXPECT_EQ(joined->externalConnections[0].Get(), sourceGen);
  EXPECT_EQ(LogCount("GenerateMe started for Slot"), 1);
  EXPECT_EQ(LogCount("Entering the Slot.Slot"), 0) << "a joined generator does no walk of its own";
}

TEST_F(GenerationTest, FindTrendAndPropagateDataOverTheWalk) {
  FloatVariable* score = Var("_Score");
  FloatVariable* other = Var("Other");
  platform::SceneObject* row = engine_.CreateObject("Row");
  auto* first = engine_.CreateObject("A", &row->GetTransform())->AddComponent<GenerationHolder>();
  auto* second = engine_.CreateObject("B", &row->GetTransform())->AddComponent<GenerationHolder>();
  first->slot = Uses(score);
  // The slot reads its variable, so this constant does not affect its value; it is a marker that
  // PropagateData can be seen to carry over.
  first->slot.constantValue = 7;
  second->slots = {Uses(other), Uses(score), Uses(score, UseMode::useConstant)};
  // The slots must be filled before this line. The walk moves first->slot and second->slots[1] to
  // the same copy, while slots[0] stays on Other and the constant-mode slots[2] on the original.
  auto* gen = row->AddComponent<GenerateMe>();  // row already active: walks at once

  EXPECT_EQ(gen->FindTrend(&first->slot), &second->slots[1]) << "the last match in walk order";
  EXPECT_EQ(gen->FindTrend(&second->slots[0]), nullptr) << "no other slot on the same asset";
  // Copies the 7 to the other slot on the same asset, here slots[1] alone.
  gen->PropagateData(&first->slot);
  EXPECT_EQ(second->slots[1].constantValue, 7);
  EXPECT_EQ(second->slots[2].constantValue, 0) << "a constant-mode slot does not match";
  EXPECT_EQ(second->slots[0].constantValue, 0);
}

TEST(GenerationFromData, EachTemplateInstanceInASceneGetsItsOwnCopy) {
  platform::LogCapture log;
  platform::EngineConfig c;
  c.contentRoot = std::string(RS_TEST_DATA) + "/game/data/generation";
  platform::Engine engine(c);
  ASSERT_TRUE(engine.ContentOk());
  ASSERT_TRUE(engine.Scenes().LoadSceneNow("Rows"));
  // The asset is looked up as rowScore, but its copies are named after _Score, so the lookup key
  // and the name tested for an underscore are separate things.
  auto* rowScore = engine.Assets().Find<FloatVariable>("rowScore");
  auto* total = engine.Assets().Find<FloatVariable>("total");
  for (const char* row : {"RowA", "RowB"}) {
    platform::SceneObject* o = engine.Find(row);
    ASSERT_NE(o, nullptr) << row;
    auto* label = o->FindChild("Label")->GetComponent<GenerationHolder>();
    auto* bar = o->FindChild("Bar")->GetComponent<GenerationHolder>();
    ASSERT_NE(label->slot.variable.Get(), nullptr);
    // The rows have different object names here, so the copy's name also shows which generator
    // made it.
    EXPECT_EQ(label->slot.variable->Name(), std::string("_Score [") + row + "]");
    EXPECT_EQ(bar->slots[0].variable.Get(), label->slot.variable.Get()) << row;
    EXPECT_NE(label->slot.variable.Get(), rowScore);
    EXPECT_EQ(label->direct.Get(), total) << "shared: no underscore";
  }
  // The copies are separate values.
  engine.Find("RowA")->FindChild("Label")->GetComponent<GenerationHolder>()->slot.SetValue(4);
  // The 4 was written through RowA's label. RowB's bar and the original must both still read 0,
  // which would fail if the rows shared one variable.
  EXPECT_EQ(engine.Find("RowB")->FindChild("Bar")->GetComponent<GenerationHolder>()->slots[0].Value(), 0.f);
  EXPECT_EQ(rowScore->Value(), 0.f);
}

}  // namespace
