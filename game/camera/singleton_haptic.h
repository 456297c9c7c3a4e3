// The game's one entry point to the device's haptic feedback: every request
// plays at once through the engine's haptics facility (no queue, no rate
// limit, no fallback to a plain vibration).
#pragma once
#include "havrik/core/singleton_mono.h"
#include "platform/base/haptics.h"

namespace game {

class SingletonHaptic : public havrik::SingletonMono<SingletonHaptic> {
  RS_OBJECT(SingletonHaptic, havrik::SingletonMono<SingletonHaptic>)

 public:
  // Pattern codes as the device knows them; None plays nothing.
  enum class HapticTypes : int32_t {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    None = 7,
  };

  static void ForceHaptic(HapticTypes hType);
  static bool ForceHapticGently(HapticTypes hType);
  static void ForceHaptic(platform::HapticPattern hType) { ForceHaptic(static_cast<HapticTypes>(hType)); }
  static bool ForceHapticGently(platform::HapticPattern hType) {
    return ForceHapticGently(static_cast<HapticTypes>(hType));
  }
};

}  // namespace game

RS_ENUM_NAMES(game::SingletonHaptic::HapticTypes, {"Selection", 0}, {"Success", 1}, {"Warning", 2}, {"Failure", 3},
              {"LightImpact", 4}, {"MediumImpact", 5}, {"HeavyImpact", 6}, {"None", 7});
