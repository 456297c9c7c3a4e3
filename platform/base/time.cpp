/*
 * Checks clock settings before they are stored: a value that fails its test is logged and the
 * previous setting stays in force.
 */
#include "platform/base/time.h"

#include <cmath>
#include <string>

#include "platform/base/log.h"

namespace platform {

void Time::SetTimeScale(float scale) {
  // NaN fails every ordered comparison, so `scale < 0` alone would let it through; a scale of 0 is
  // accepted.
  if (!std::isfinite(scale) || scale < 0) {
    Log::Error("time scale must be a finite value of at least 0, got " + std::to_string(scale));
    return;
  }
  timeScale_ = scale;
}

void Time::SetFixedDeltaTime(float seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0001f) {
    Log::Error("fixed step must be at least 0.0001 s, got " + std::to_string(seconds));
    return;
  }
  fixedDeltaTime_ = seconds;
}

void Time::SetMaximumDeltaTime(float seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) {
    Log::Error("maximum frame step must be positive, got " + std::to_string(seconds));
    return;
  }
  maximumDeltaTime_ = seconds;
}

}  // namespace platform
