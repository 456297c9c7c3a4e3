/*
 * Offers the bot's events to the window and appends those it refuses to the live source's output.
 */
#include "platform/app/posted_input.h"

#include "platform/base/log.h"
#include "platform/render/display.h"

namespace platform {

void PostedInput::Poll(std::vector<InputEvent>& out) {
  scratch_.clear();
  bot_.Poll(scratch_);
  std::vector<InputEvent> direct;
  for (const InputEvent& e : scratch_) {
    if (display_.PostEvent(e)) continue;
    if (unposted_++ == 0)
      Log::Warning("Input: the window took no event of kind " + std::to_string(static_cast<int>(e.type)) +
                   " from the bot; such events go to the engine directly");
    direct.push_back(e);
  }
  // Polled after the posting loop, so events posted above can come out in this same call.
  live_.Poll(out);
  out.insert(out.end(), direct.begin(), direct.end());
}

}  // namespace platform
