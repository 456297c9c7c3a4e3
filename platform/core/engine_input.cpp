// Input stage of the frame: one poll of the input source per frame, turned
// into this frame's touches, buttons and keys.
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace platform {

void Engine::PollInput() {
  std::vector<InputEvent> events;
  if (inputSource_) inputSource_->Poll(events);
  Input::Current().BeginFrame(events);
}

}  // namespace platform
