// The one source of pointer input: this frame's touches, and on a machine
// without touches a touch made from the primary mouse button (Began on
// press, Moved while held, Ended on release), so touch-driven code can be
// played with a mouse. Real touches always win.
#pragma once
#include <optional>
#include <vector>

#include "platform/input.h"

namespace havrik {

class InputHelper {
 public:
  // A new list for this moment. The synthesized touch advances at each call.
  static std::vector<platform::Touch> GetTouches();

  static inline std::optional<platform::Touch> lastFakeTouch;
};

}  // namespace havrik
