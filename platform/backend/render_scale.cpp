/*
 * Frame times are summed into windows, and the mean of each full window moves the ratio one step
 * down, one step up, or not at all. Ratio changes come only from a full window or from
 * SetDeviceRatio, which also discards all timing history.
 */
#include "platform/backend/render_scale.h"

#include <algorithm>
#include <cmath>

namespace platform {

RenderScale::RenderScale(double deviceRatio, RenderScaleSettings settings) : s_(settings) {
  SetDeviceRatio(deviceRatio);
}

// The minimum wins over the device: a device ratio of 0.5 still gives 1.0 with the default
// settings.
double RenderScale::Top() const { return std::max(s_.minRatio, std::min(device_, s_.maxRatio)); }

void RenderScale::SetDeviceRatio(double deviceRatio) {
  device_ = std::isfinite(deviceRatio) && deviceRatio > 0 ? deviceRatio : 1.0;
  ratio_ = Top();
  frames_ = 0;
  sumMs_ = onTimeS_ = tooSlowAt_ = waitS_ = raisedTo_ = 0;
}

bool RenderScale::Frame(double intervalMs) {
  // Written as a negation so that NaN is rejected along with zero and negative intervals.
  if (!(intervalMs > 0) || intervalMs > 1000) return false;
  sumMs_ += intervalMs;
  if (++frames_ < s_.window) return false;
  const double mean = sumMs_ / frames_;
  const double seconds = sumMs_ / 1000;
  frames_ = 0;
  sumMs_ = 0;
  const double before = ratio_;
  if (mean > s_.slowMs) {
    onTimeS_ = 0;
    if (ratio_ > s_.minRatio) {
      // This level is too slow: stay below it for a while, twice as long
      // each time a try of it again fails.
      const bool retryFailed = raisedTo_ > 0 && std::abs(ratio_ - raisedTo_) < 1e-9;
      // With the defaults, 2.0 drops to 1.7 and waits 16 s; failed retries of 2.0 then wait 32, 64
      // and at most 120 s.
      waitS_ = retryFailed ? std::min(120.0, waitS_ * 2) : s_.raiseAfterS * 4;
      tooSlowAt_ = ratio_;
      raisedTo_ = 0;
      ratio_ = std::max(s_.minRatio, ratio_ * s_.step);
    }
  } else if (mean < s_.onTimeMs) {
    onTimeS_ += seconds;
    const double up = std::min(Top(), ratio_ / s_.step);
    // Compared with a tolerance because dividing by the step may not exactly undo the
    // multiplication.
    const bool blocked = tooSlowAt_ > 0 && std::abs(up - tooSlowAt_) < 1e-6 && onTimeS_ < waitS_;
    if (onTimeS_ >= s_.raiseAfterS && ratio_ < Top() && !blocked) {
      ratio_ = up;
      raisedTo_ = ratio_;
      onTimeS_ = 0;
    }
  } else {
    // A mean between the two thresholds keeps the ratio but restarts the on-time streak.
    onTimeS_ = 0;
  }
  return ratio_ != before;
}

}  // namespace platform
