// Haptics in the browser: the page's vibration interface (phones' browsers
// that have one), each pattern as its on/off milliseconds; the log as well,
// as on the desktop. Where the page has no vibration the call does nothing.
#include <emscripten/emscripten.h>

#include <memory>
#include <vector>

#include "platform/base/haptics.h"

// clang-format off
EM_JS(void, rs_vibrate, (const int* ms, int count), {
  if (typeof navigator === "undefined" || !navigator.vibrate) return;  // node runs the engine tests
  var pattern = [];
  for (var i = 0; i < count; ++i) pattern.push(HEAP32[(ms >> 2) + i]);
  try { navigator.vibrate(pattern); } catch (e) {}
  Module.rsVibrations = (Module.rsVibrations || 0) + 1;
});
// clang-format on

namespace platform {
namespace {

class WebHapticsBackend : public HapticsBackend {
 public:
  void Play(HapticPattern pattern) override {
    log_.Play(pattern);
    std::vector<int> ms;
    for (const HapticPulse& p : HapticPulses(pattern)) {
      ms.push_back(p.onMs);
      if (p.offMs > 0) ms.push_back(p.offMs);
    }
    if (!ms.empty()) rs_vibrate(ms.data(), static_cast<int>(ms.size()));
  }

 private:
  DesktopHapticsBackend log_;
};

}  // namespace

std::unique_ptr<HapticsBackend> MakeDeviceHapticsBackend() { return std::make_unique<WebHapticsBackend>(); }

}  // namespace platform
