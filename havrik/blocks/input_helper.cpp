/*
 * Merges real touches and the mouse into one touch list. Real touches are returned as they are;
 * without them the primary button drives lastFakeTouch, whose stored position carries over between
 * calls to give the movement.
 */
#include "havrik/blocks/input_helper.h"

#include <string>

#include "havrik/core/dlog.h"

namespace havrik {

namespace {
constexpr const char* kInputTag = "INPUT (HV)";
}

std::vector<platform::Touch> InputHelper::GetTouches() { return GetTouches(platform::Input::Current()); }

std::vector<platform::Touch> InputHelper::GetTouches(const platform::Input& input) {
  std::vector<platform::Touch> list;
  const std::vector<platform::Touch>& real = input.Touches();
  if (DLog::currentLevel == DLog::Level::UltraVerbose && !real.empty()) {
    int began = 0;
    for (const platform::Touch& t : real) began += t.phase == platform::TouchPhase::Began;
    if (began > 0) DLog::Log(std::to_string(began) + " taps detected", DLog::Level::UltraVerbose, kInputTag);
  }
  list.insert(list.end(), real.begin(), real.end());
  if (!lastFakeTouch) lastFakeTouch = TouchCreator{};
  if (!real.empty()) return list;

  const glm::vec2 m = input.MousePosition();
  TouchCreator& fake = *lastFakeTouch;
  if (input.GetMouseButtonDown(0)) {
    DLog::Log("Mouse pressed", DLog::Level::UltraVerbose, kInputTag);
    fake.phase = platform::TouchPhase::Began;
    // A new press has no earlier position to measure from, so its movement is zero.
    fake.deltaPosition = {0, 0};
  } else if (input.GetMouseButtonUp(0)) {
    DLog::Log("Mouse unpressed", DLog::Level::UltraVerbose, kInputTag);
    fake.phase = platform::TouchPhase::Ended;
    fake.deltaPosition = m - fake.position;
  } else if (input.GetMouseButton(0)) {
    fake.phase = platform::TouchPhase::Moved;
    // Must be worked out before the position is overwritten below: from (10, 10) to (14, 10) gives
    // (4, 0).
    fake.deltaPosition = m - fake.position;
  } else {
    // Button idle: drop the holder so the next press starts from a zeroed one.
    lastFakeTouch.reset();
    return list;
  }
  fake.position = m;
  fake.fingerId = 0;
  list.push_back(fake.Create());
  return list;
}

}  // namespace havrik
