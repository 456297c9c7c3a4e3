// The window-size rule and the scene's resolution share, common to every
// display backend.
#include "platform/render/display.h"

#include <algorithm>
#include <cmath>

namespace platform {

WindowSize FitWindow(int width, int height, int availableWidth, int availableHeight) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (availableWidth <= 0 || availableHeight <= 0) return {width, height};
  const double scale = std::min({1.0, static_cast<double>(availableWidth) / width,
                                 static_cast<double>(availableHeight) / height});
  if (scale >= 1.0) return {width, height};
  // Rounded down, so the scaled window never pokes past the area.
  return {std::max(1, static_cast<int>(std::floor(width * scale))),
          std::max(1, static_cast<int>(std::floor(height * scale)))};
}

void Display::SetWorldScale(double scale) {
  worldScale_ = std::isfinite(scale) ? std::clamp(scale, 0.125, 1.0) : 1.0;
}

}  // namespace platform
