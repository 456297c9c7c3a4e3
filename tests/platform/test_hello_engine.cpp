// The engine in a nutshell: make an engine, an object and a component, run
// frames, and watch the component tick. Start here.
#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace {

class Counter : public platform::Component {
  RS_OBJECT(Counter, platform::Component)
 public:
  int updates = 0;
  float step = 1;
  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("step", step);
  }
  void Update() override { updates += static_cast<int>(step); }
};
RS_REGISTER(Counter);

TEST(HelloEngine, AComponentTicksOncePerFrame) {
  platform::EngineConfig config;
  config.loadContent = false;  // no content folder: an empty engine
  platform::Engine engine(config);

  platform::SceneObject* ball = engine.CreateObject("Ball");
  auto* counter = ball->AddComponent<Counter>();
  counter->step = 2;

  for (int i = 0; i < 3; ++i) engine.Frame(1.f / 60);
  EXPECT_EQ(counter->updates, 6);

  platform::Ref<Counter> handle(counter);
  engine.Destroy(ball);
  engine.Frame(1.f / 60);
  EXPECT_FALSE(handle) << "a destroyed component reads as none";
}

}  // namespace
