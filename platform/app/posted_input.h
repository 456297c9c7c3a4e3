// Input from a bot that plays through the window as a user does: each event
// the bot makes is put into the window system's queue (SDL's on the
// desktop, the page's own event listeners in a browser: Display::PostEvent)
// and comes back out of the live source in the same poll, through the same
// translation as a finger's, a mouse's or a key's. The live source's own
// events pass too, so a user's touch still counts.
//
// An event the window takes no such event for is handed over directly, and
// the first of them is logged as a warning (a run that meant to test the
// window's path must not pass without it).
#pragma once
#include <vector>

#include "platform/input/input.h"

namespace platform {

class Display;

class PostedInput : public InputSource {
 public:
  PostedInput(InputSource& live, InputSource& bot, Display& display) : live_(live), bot_(bot), display_(display) {}
  void Poll(std::vector<InputEvent>& out) override;
  // Events that did not go through the window.
  long Unposted() const { return unposted_; }

 private:
  InputSource& live_;
  InputSource& bot_;
  Display& display_;
  std::vector<InputEvent> scratch_;
  long unposted_ = 0;
};

}  // namespace platform
