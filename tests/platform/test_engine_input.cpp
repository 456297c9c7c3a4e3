// The frame's input stage: events from the engine's input source reach
// components in that frame's Update, and per-frame edges clear the next
// frame even with no source at all.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/input/input.h"

using namespace platform;

namespace {

class InputReader : public Component {
  RS_OBJECT(InputReader, Component)
 public:
  std::vector<std::string> seen;
  void Update() override {
    const Input& in = Input::Current();
    std::string s;
    if (in.GetMouseButtonDown(0)) s += "down ";
    if (in.GetMouseButton(0)) s += "held ";
    if (in.GetMouseButtonUp(0)) s += "up ";
    for (int i = 0; i < in.TouchCount(); ++i) s += "touch" + std::to_string(in.GetTouch(i).fingerId) + " ";
    seen.push_back(s);
  }
};
RS_REGISTER(InputReader);

TEST(EngineInput, ScriptedEventsReachUpdateInTheirFrame) {
  Input::Current().Reset();
  EngineConfig c;
  c.loadContent = false;
  Engine engine(c);
  ScriptedInput script;
  engine.SetInputSource(&script);
  auto* reader = engine.CreateObject("r")->AddComponent<InputReader>();
  script.PushNextFrame({InputEvent::MouseDown(0, {10, 10})});
  script.PushNextFrame({});
  script.PushNextFrame({InputEvent::MouseUp(0, {10, 10}), ScriptedInput::TouchDown(4, {5, 5})});
  script.PushNextFrame({ScriptedInput::TouchUp(4, {5, 5})});
  for (int i = 0; i < 5; ++i) engine.Frame(1.f / 60);
  EXPECT_EQ(reader->seen, (std::vector<std::string>{"down held ", "held ", "up touch4 ", "touch4 ", ""}));

  // Without a source the edges still clear.
  engine.SetInputSource(nullptr);
  script.PushNextFrame({InputEvent::MouseDown(0, {1, 1})});
  engine.SetInputSource(&script);
  engine.Frame(1.f / 60);
  engine.SetInputSource(nullptr);
  engine.Frame(1.f / 60);
  EXPECT_EQ(reader->seen.back(), "held ") << "down was last frame's edge; the button stays held";
  Input::Current().Reset();
}

}  // namespace
