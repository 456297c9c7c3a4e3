#include "platform/app/posted_input.h"

#include "platform/base/log.h"
#include "platform/render/display.h"

namespace platform {
namespace {

const char* KindOf(InputEventType t) {
  switch (t) {
    case InputEventType::FingerDown:
    case InputEventType::FingerMove:
    case InputEventType::FingerUp:
    case InputEventType::FingerCancel: return "touch";
    case InputEventType::MouseDown:
    case InputEventType::MouseUp:
    case InputEventType::MouseMove: return "mouse";
    case InputEventType::KeyDown:
    case InputEventType::KeyUp: return "key";
    default: return "window";
  }
}

}  // namespace

void PostedInput::Poll(std::vector<InputEvent>& out) {
  scratch_.clear();
  bot_.Poll(scratch_);
  std::vector<InputEvent> direct;
  for (const InputEvent& e : scratch_) {
    if (display_.PostEvent(e)) continue;
    if (unposted_++ == 0)
      Log::Warning(std::string("Input: the window took no ") + KindOf(e.type) +
                   " event from the bot; such events go to the engine directly");
    direct.push_back(e);
  }
  live_.Poll(out);
  out.insert(out.end(), direct.begin(), direct.end());
}

}  // namespace platform
