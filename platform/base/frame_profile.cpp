#include "platform/base/frame_profile.h"

#include <chrono>

namespace platform {

namespace {
// The clock of the frame profile: the steady clock, which costs tens of
// nanoseconds a reading, unless a benchmark set another (a thread's own CPU
// time, a system call that would weigh on every frame of the game).
double SteadyMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
double (*gProfileClock)() = SteadyMs;
double ProfileNowMs() { return gProfileClock(); }

}  // namespace

double FrameProfile::NowMs() { return ProfileNowMs(); }
void FrameProfile::SetClock(double (*nowMs)()) { gProfileClock = nowMs ? nowMs : SteadyMs; }

const char* FrameProfile::Name(int stage) {
  static const char* names[kCount] = {"input",   "start",  "fixed",  "physics",  "update", "routines",
                                      "after",   "late",   "render", "destroys", "scene",  "end"};
  return stage >= 0 && stage < kCount ? names[stage] : "?";
}

}  // namespace platform
