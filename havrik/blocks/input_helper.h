// InputHelper: the one source of pointer input. GetTouches() lists the
// platform's touches; on a machine without touches the primary mouse button
// becomes one synthesized touch (finger 0): Began on the press, Moved while
// held, Ended on the release, then gone. Real touches always win.
//
// The synthesized touch's position change is measured from the position
// stored at the previous call, so a second caller in the same frame sees a
// zero change. Main thread only; the holder is one shared static.
#pragma once
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/input/input.h"

namespace havrik {

// A writable holder of one touch record, starting all zero.
struct TouchCreator {
  int fingerId = 0;
  glm::vec2 position{0};
  glm::vec2 deltaPosition{0};
  platform::TouchPhase phase = platform::TouchPhase::Began;
  int tapCount = 0;
  float deltaTime = 0;
  glm::vec2 rawPosition{0};

  platform::Touch Create() const {
    platform::Touch t;
    t.fingerId = fingerId;
    t.position = position;
    t.deltaPosition = deltaPosition;
    t.phase = phase;
    return t;
  }
};

class InputHelper {
 public:
  static inline std::optional<TouchCreator> lastFakeTouch;

  static std::vector<platform::Touch> GetTouches();
  // The same rule over a given input state (tests drive it directly).
  static std::vector<platform::Touch> GetTouches(const platform::Input& input);
};

}  // namespace havrik
