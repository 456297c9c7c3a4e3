// What the framework tells the inspector's watch view: every shared variable
// with its value now, the last value each DLog::Watch name published, and
// the triggers raised during the engine's last frame only.
#include <algorithm>

#include "havrik/blocks/float_variable.h"
#include "havrik/blocks/simple_trigger.h"
#include "havrik/core/dlog.h"
#include "havrik_fixture.h"
#include "platform/inspector/inspector_hooks.h"

using namespace havrik;

namespace {

// Raises its trigger in its next Update, as game code raises one mid-frame.
class Raiser : public platform::Component {
  RS_OBJECT(Raiser, platform::Component)
 public:
  SimpleTrigger* trigger = nullptr;
  void Update() override {
    if (trigger) trigger->Raise(this);
    trigger = nullptr;
  }
};

class InspectorWatchTest : public havrik_test::HavrikTest {
 protected:
  void Collect() {
    variables_.clear();
    raised_.clear();
    ASSERT_NE(platform::GetInspectorWatch(), nullptr) << "the framework registers its watch";
    platform::GetInspectorWatch()->Collect(engine_, variables_, raised_);
  }
  const platform::WatchEntry* Variable(const std::string& name) const {
    for (auto& v : variables_)
      if (v.name == name) return &v;
    return nullptr;
  }
  bool Raised(const std::string& id) const { return std::count(raised_.begin(), raised_.end(), id) > 0; }

  std::vector<platform::WatchEntry> variables_;
  std::vector<std::string> raised_;
};

TEST_F(InspectorWatchTest, VariablesWatchedValuesAndTheTriggersOfTheLastFrame) {
  auto* speed = engine_.Assets().Create<FloatVariable>("speed");
  auto* hit = engine_.Assets().Create<SimpleTrigger>("hit");
  speed->SetValue(2.5f);
  DLog::Watch("42", "score");
  engine_.Frame(1.f / 60);
  Collect();
  ASSERT_TRUE(Variable("speed"));
  EXPECT_EQ(Variable("speed")->value, "2.5");
  EXPECT_EQ(Variable("speed")->object, speed) << "selectable, to edit it";
  ASSERT_TRUE(Variable("score"));
  EXPECT_EQ(Variable("score")->value, "42");
  EXPECT_FALSE(Raised("hit"));

  // Raised during a frame: listed after that frame, gone after the next.
  auto* raiser = engine_.CreateObject("raiser")->AddComponent<Raiser>();
  raiser->trigger = hit;
  engine_.Frame(1.f / 60);
  Collect();
  EXPECT_TRUE(Raised("hit"));
  engine_.Frame(1.f / 60);
  Collect();
  EXPECT_FALSE(Raised("hit"));
  speed->SetValue(3.f);
  DLog::Watch("43", "score");
  Collect();
  EXPECT_EQ(Variable("speed")->value, "3.0");
  EXPECT_EQ(Variable("score")->value, "43");
}

}  // namespace
