// Copying transforms to and from shared vectors, the pose store, and raising
// a trigger by index.
#include <gtest/gtest.h>

#include "game/content/transform_array.h"
#include "game/content/transform_extended.h"
#include "game/content/trigger_raiser.h"
#include "havrik/blocks/typed_variables.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"

using namespace game;
using Style = TransformExtended::UpdaterStyle;

namespace {

// Runs the transform copier, the pose store and the trigger raiser by direct calls on an engine
// that loads no content, so each test builds its own objects and assets. The log capture is
// declared before the engine, so it is constructed first and destroyed last and is in place for
// the engine's whole life. Shared vectors carry values both ways: a test fills one for a Set
// style, or looks in it after a Read style.
struct TransformUtilTest : ::testing::Test {
  static platform::EngineConfig Config() {
    platform::EngineConfig c;
    c.loadContent = false;
    return c;
  }
  platform::LogCapture log;
  platform::Engine engine{Config()};
  havrik::Vector3Variable* Var() { return engine.Assets().Create<havrik::Vector3Variable>(); }
  // Both fields are needed: the mode makes the reference go through the variable, and the variable
  // is the one the test keeps hold of.
  static void Use(havrik::Vector3Reference& r, havrik::Vector3Variable* v) {
    r.useMode = havrik::UseMode::useVariable;
    r.variable = v;
  }
};

TEST_F(TransformUtilTest, ReadGlobalRotationGivesAnglesFrom0To360) {
  struct Row {
    float yaw;
    // Angles are wanted without a sign: a yaw of -90 reads back as -90 + 360 = 270, while 359
    // stays 359 and does not turn into -1.
    float want;
  } rows[] = {{90, 90}, {-90, 270}, {0, 0}, {359, 359}};
  for (const Row& r : rows) {
    auto* o = engine.CreateObject("O");
    auto* te = o->AddComponent<TransformExtended>();
    auto* v = Var();
    Use(te->rotation, v);
    te->updRotation = Style::ReadGlobal;
    o->GetTransform().SetEulerAngles({0, r.yaw, 0});
    te->Update();
    EXPECT_NEAR(v->Value().y, r.want, 1e-3f) << r.yaw;
    EXPECT_NEAR(v->Value().x, 0, 1e-3f);
  }
}

TEST_F(TransformUtilTest, SetAndReadPositionsAndScales) {
  auto* parent = engine.CreateObject("P");
  parent->GetTransform().SetLocalScale({2, 1, 1});
  parent->GetTransform().SetPosition({10, 0, 0});
  auto* o = engine.CreateObject("O", &parent->GetTransform());
  auto* te = o->AddComponent<TransformExtended>();
  auto* pos = Var();
  auto* scl = Var();
  Use(te->position, pos);
  Use(te->scale, scl);

  // Global scale (2, 2, 2) under a parent scaled (2, 1, 1): local (1, 2, 2).
  scl->SetValue({2, 2, 2});
  te->updScale = Style::SetGlobal;
  // With the parent at x = 10 and scaled by 2 along x, world (1, 2, 3) is local (-4.5, 2, 3),
  // since (1 - 10) / 2 = -4.5.
  pos->SetValue({1, 2, 3});
  te->updPosition = Style::SetGlobal;
  te->Update();
  EXPECT_EQ(o->GetTransform().LocalScale(), glm::vec3(1, 2, 2));
  glm::vec3 p = o->GetTransform().Position();
  EXPECT_NEAR(glm::distance(p, glm::vec3(1, 2, 3)), 0, 1e-4f);

  // From here the same variables are outputs: the position variable must change from the world
  // value to the local one.
  te->updPosition = Style::ReadLocal;
  te->updScale = Style::ReadGlobal;
  te->Update();
  EXPECT_NEAR(glm::distance(pos->Value(), o->GetTransform().LocalPosition()), 0, 1e-5f);
  EXPECT_NEAR(glm::distance(scl->Value(), glm::vec3(2, 2, 2)), 0, 1e-5f);

  // A flattened parent axis cannot be corrected: the local value stays finite.
  parent->GetTransform().SetLocalScale({0, 1, 1});
  scl->SetValue({3, 3, 3});
  te->updScale = Style::SetGlobal;
  te->updPosition = Style::DoNothing;
  te->Update();
  // Dividing by the parent's scale gives 3 / 1 = 3 for y and z, but 3 / 0 for x, where 1 is
  // expected, the value it already held.
  EXPECT_EQ(o->GetTransform().LocalScale(), glm::vec3(1, 3, 3));
}

TEST_F(TransformUtilTest, PoseStoreRestoresEveryChildAndToleratesExtraChildren) {
  auto* parent = engine.CreateObject("Coins");
  std::vector<platform::SceneObject*> kids;
  for (int i = 0; i < 4; ++i) {
    auto* k = engine.CreateObject(std::string("C").append(std::to_string(i)), &parent->GetTransform());
    // Each child gets its own position and turn, child 3 for instance x = 3 and 0.9 radians, so
    // poses restored in the wrong order would show.
    k->GetTransform().SetPose({float(i), 1, 2}, glm::angleAxis(0.3f * i, glm::vec3(0, 1, 0)));
    kids.push_back(k);
  }
  auto* store = engine.Assets().Create<TransformArray>();
  store->LoadFromParent(parent->GetTransform());
  ASSERT_EQ(store->positions.size(), 4u);
  for (auto* k : kids) k->GetTransform().SetPose({9, 9, 9}, glm::quat(1, 0, 0, 0));
  auto* extra = engine.CreateObject("Extra", &parent->GetTransform());
  extra->GetTransform().SetPosition({-5, 0, 0});
  store->SaveToParent(parent->GetTransform());
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(glm::distance(kids[i]->GetTransform().Position(), glm::vec3(float(i), 1, 2)), 0, 1e-5f);
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1 and
    // its absolute value is compared.
    EXPECT_NEAR(glm::abs(glm::dot(kids[i]->GetTransform().Rotation(), glm::angleAxis(0.3f * i, glm::vec3(0, 1, 0)))),
                1, 1e-5f);
  }
  EXPECT_EQ(extra->GetTransform().Position(), glm::vec3(-5, 0, 0));
  // Five children against four stored poses give one error in all, and the fifth child stays where
  // it was.
  EXPECT_EQ(log.Count(platform::LogKind::Error), 1);
}

TEST_F(TransformUtilTest, RaiserRaisesByIndexOnlyWhileEnabled) {
  auto* o = engine.CreateObject("R");
  auto* raiser = o->AddComponent<TriggerRaiser>();
  auto* a = engine.Assets().Create<havrik::SimpleTrigger>();
  auto* b = engine.Assets().Create<havrik::SimpleTrigger>();
  raiser->triggers = {a, b};
  int ra = 0, rb = 0;
  auto* listener = engine.CreateObject("Listener")->AddComponent<TriggerRaiser>();  // any live owner
  a->AddCallback(listener, havrik::Action::Lambda([&] { ++ra; }));
  b->AddCallback(listener, havrik::Action::Lambda([&] { ++rb; }));
  raiser->Activate(1);
  EXPECT_EQ(ra, 0);
  EXPECT_EQ(rb, 1);
  // With two triggers the valid indices are 0 and 1, so one past the end and one below zero each
  // log an error and raise nothing.
  raiser->Activate(2);
  raiser->Activate(-1);
  EXPECT_EQ(log.Count(platform::LogKind::Error), 2);
  raiser->SetEnabled(false);
  raiser->Activate(0);
  // The component is enabled again before its object is deactivated, so the second call depends on
  // the object's state alone.
  raiser->SetEnabled(true);
  o->SetActive(false);
  raiser->Activate(0);
  EXPECT_EQ(ra, 0);
}

}  // namespace
