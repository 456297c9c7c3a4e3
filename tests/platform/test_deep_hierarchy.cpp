// Hierarchies far deeper or wider than content allows, as code can build
// them: world poses, activation and teardown must not recurse through the
// stack, and a teardown keeps its order (first root first).
#include <gtest/gtest.h>

#include "recorder.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/object/scene_object.h"

using namespace platform;
using testing_support::Journal;
using testing_support::Recorder;

namespace {

EngineConfig NoContent() {
  EngineConfig c;
  c.loadContent = false;
  return c;
}

TEST(DeepHierarchy, AChainDeeperThanTheStackHasRightWorldPosesAndTearsDown) {
  Engine engine(NoContent());
  const int depth = 25000;  // a recursive walk overflows from about 3,000 with sanitizers, 20,000 without
  SceneObject* root = engine.CreateObject("0");
  Transform* parent = &root->GetTransform();
  for (int i = 1; i < depth; ++i) {
    SceneObject* o = engine.CreateObject("n", parent);
    o->GetTransform().SetLocalPosition({0, 1, 0});
    parent = &o->GetTransform();
  }
  EXPECT_FLOAT_EQ(parent->Position().y, depth - 1.f);
  root->GetTransform().SetLocalPosition({5, 0, 0});  // the whole chain goes stale
  EXPECT_FLOAT_EQ(parent->Position().x, 5.f);
  parent->Object().SetName("leaf");
  parent->Object().AddComponent<Recorder>();
  EXPECT_EQ(root->FindInDescendants("leaf"), &parent->Object());
  EXPECT_NE(root->GetComponentInChildren<Recorder>(), nullptr);
  root->SetActive(false);
  EXPECT_FALSE(parent->Object().ActiveInHierarchy());
  engine.DestroyImmediate(root);
}

TEST(DeepHierarchy, TeardownOfManyRootsKeepsTheirOrder) {
  Journal().clear();
  {
    Engine engine(NoContent());
    for (const char* name : {"A", "B", "C"}) engine.CreateObject(name)->AddComponent<Recorder>();
  }
  std::vector<std::string> destroys;
  for (auto& e : Journal())
    if (e.find("OnDestroy") != std::string::npos) destroys.push_back(e);
  EXPECT_EQ(destroys, (std::vector<std::string>{"A.OnDestroy", "B.OnDestroy", "C.OnDestroy"}));
}

}  // namespace
