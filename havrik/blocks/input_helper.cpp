#include "havrik/blocks/input_helper.h"

#include <algorithm>
#include <string>

#include "havrik/core/dlog.h"

namespace havrik {

namespace {
constexpr const char* kTag = "INPUT (HV)";
}

std::vector<platform::Touch> InputHelper::GetTouches() {
  const platform::Input& in = platform::Input::Current();
  std::vector<platform::Touch> list;
  const auto& real = in.Touches();
  if (DLog::currentLevel == DLog::Level::UltraVerbose) {
    auto began = std::count_if(real.begin(), real.end(), [](const platform::Touch& t) { return t.phase == platform::TouchPhase::Began; });
    if (began > 0) DLog::Log(std::to_string(began) + " taps detected", DLog::Level::UltraVerbose, kTag);
  }
  list.insert(list.end(), real.begin(), real.end());
  if (!lastFakeTouch) lastFakeTouch = platform::Touch{};
  if (!real.empty()) return list;
  glm::vec2 m = in.MousePosition();
  platform::Touch& fake = *lastFakeTouch;
  if (in.GetMouseButtonDown(0)) {
    DLog::Log("Mouse pressed", DLog::Level::UltraVerbose, kTag);
    fake.phase = platform::TouchPhase::Began;
    fake.deltaPosition = {0, 0};
  } else if (in.GetMouseButtonUp(0)) {
    DLog::Log("Mouse unpressed", DLog::Level::UltraVerbose, kTag);
    fake.phase = platform::TouchPhase::Ended;
    fake.deltaPosition = m - fake.position;
  } else if (in.GetMouseButton(0)) {
    fake.phase = platform::TouchPhase::Moved;
    fake.deltaPosition = m - fake.position;
  } else {
    lastFakeTouch.reset();
    return list;
  }
  fake.position = m;
  fake.fingerId = 0;
  list.push_back(fake);
  return list;
}

}  // namespace havrik
