// Instantiate: whole-hierarchy copies with field values, references into the
// copy remapped, references outside kept, and activation rules.
#include <gtest/gtest.h>

#include "recorder.h"

using namespace platform;
using testing_support::Holder;
using testing_support::Journal;
using testing_support::Recorder;

namespace {

// Each test clones a small template hierarchy and compares the copy with its source. The
// template's Holder carries plain values and references to its own root, its child and an object
// outside, so one clone shows which references are remapped and which are kept. A Recorder on the
// child writes its callbacks to a journal shared by the process, which shows when a clone wakes
// up.
EngineConfig NoContent() {
  EngineConfig c;
  c.loadContent = false;
  return c;
}

struct CloneFixture : ::testing::Test {
  Engine engine{NoContent()};
  SceneObject* outside = nullptr;
  SceneObject* tmpl = nullptr;
  SceneObject* child = nullptr;
  Holder* holder = nullptr;

  void SetUp() override {
    // The journal outlives each test, so entries from an earlier one must go first.
    Journal().clear();
    outside = engine.CreateObject("Outside");
    tmpl = engine.CreateObject("Template");
    // Deactivated before the child and the components are added, so the setup itself wakes nothing
    // and leaves the journal empty.
    tmpl->SetActive(false);
    tmpl->SetTag("Coin");
    tmpl->SetLayer(5);
    child = engine.CreateObject("Child", &tmpl->GetTransform());
    child->GetTransform().SetLocalPosition({1, 2, 3});
    child->AddComponent<Recorder>()->label = "rec";
    holder = tmpl->AddComponent<Holder>();
    holder->target = child;
    holder->recorder = child->GetComponent<Recorder>();
    // One entry for each case: outside the hierarchy, a child inside it, and the template's own
    // root.
    holder->list = {Ref<SceneObject>(outside), Ref<SceneObject>(child), Ref<SceneObject>(tmpl)};
    holder->speed = 7.5f;
    holder->count = 3;
    holder->text = "hi";
    holder->tint = Color(0.1f, 0.2f, 0.3f, 0.4f);
    holder->curve = Curve::Linear(0, 0, 1, 2);
  }
};

TEST_F(CloneFixture, CopiesFieldsAndRemapsInternalReferences) {
  // glm::quat takes w first, so (1, 0, 0, 0) is the identity rotation.
  SceneObject* copy = engine.Instantiate(*tmpl, glm::vec3(10, 0, 0), glm::quat(1, 0, 0, 0));
  ASSERT_NE(copy, nullptr);
  auto* h = copy->GetComponent<Holder>();
  ASSERT_NE(h, nullptr);
  SceneObject* copyChild = copy->FindChild("Child");
  ASSERT_NE(copyChild, nullptr);
  ASSERT_NE(copyChild, child);

  EXPECT_EQ(h->target.Get(), copyChild);
  EXPECT_EQ(h->recorder.Get(), copyChild->GetComponent<Recorder>());
  ASSERT_EQ(h->list.size(), 3u);
  EXPECT_EQ(h->list[0].Get(), outside) << "references outside the template stay";
  EXPECT_EQ(h->list[1].Get(), copyChild);
  EXPECT_EQ(h->list[2].Get(), copy);
  EXPECT_FLOAT_EQ(h->speed, 7.5f);
  EXPECT_EQ(h->count, 3);
  EXPECT_EQ(h->text, "hi");
  EXPECT_EQ(h->tint, Color(0.1f, 0.2f, 0.3f, 0.4f));
  // The line runs from (0, 0) to (1, 2), so its middle is 1.
  EXPECT_FLOAT_EQ(h->curve.Evaluate(0.5f), 1.f);
  EXPECT_EQ(copyChild->GetComponent<Recorder>()->label, "rec");
  EXPECT_EQ(copy->Tag(), "Coin");
  EXPECT_EQ(copy->Layer(), 5);
  // The child keeps its local x of 1 under the copy's root at 10, which gives 11.
  EXPECT_FLOAT_EQ(copyChild->GetTransform().Position().x, 11.f);
  // The template itself is untouched.
  EXPECT_EQ(holder->target.Get(), child);
}

TEST_F(CloneFixture, InactiveTemplateGivesInactiveCloneThatWakesOnActivation) {
  SceneObject* copy = engine.Instantiate(*tmpl);
  EXPECT_FALSE(copy->ActiveSelf());
  EXPECT_TRUE(Journal().empty()) << "nothing wakes in an inactive clone";
  copy->SetActive(true);
  // The entries start with "rec" because the label was copied; without one the recorder would use
  // the object's name. No engine frame has run, and no Start is expected yet.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"rec.Awake", "rec.OnEnable"}));
}

TEST_F(CloneFixture, ActiveTemplateCloneWakesAtOnceWithItsPoseAlreadySet) {
  tmpl->SetActive(true);
  // Activating the template wakes its own recorder, so those entries are dropped before cloning.
  Journal().clear();
  SceneObject* copy = engine.Instantiate(*tmpl, glm::vec3(0, 5, 0), glm::quat(1, 0, 0, 0), &outside->GetTransform());
  EXPECT_EQ(copy->GetTransform().Parent(), &outside->GetTransform());
  EXPECT_FLOAT_EQ(copy->GetTransform().Position().y, 5.f);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"rec.Awake", "rec.OnEnable"}));
}

TEST_F(CloneFixture, ReferenceToDestroyedTargetCopiesAsNone) {
  SceneObject* doomed = engine.CreateObject("Doomed");
  holder->list = {Ref<SceneObject>(doomed)};
  engine.DestroyImmediate(doomed);
  SceneObject* copy = engine.Instantiate(*tmpl);
  ASSERT_EQ(copy->GetComponent<Holder>()->list.size(), 1u);
  // The list keeps its length; the dead reference becomes an empty entry and is not removed.
  EXPECT_FALSE(copy->GetComponent<Holder>()->list[0]);
}

TEST_F(CloneFixture, CloneOfCloneRemapsToTheNewestCopy) {
  SceneObject* a = engine.Instantiate(*tmpl);
  SceneObject* b = engine.Instantiate(*a);
  // The references in a already point to a's child, so b must map them again; a plain copy would
  // still lead into a.
  EXPECT_EQ(b->GetComponent<Holder>()->target.Get(), b->FindChild("Child"));
}

}  // namespace
