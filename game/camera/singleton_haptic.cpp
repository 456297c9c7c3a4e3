#include "game/camera/singleton_haptic.h"

namespace game {

RS_REGISTER(SingletonHaptic);

void SingletonHaptic::ForceHaptic(HapticTypes hType) {
  int code = static_cast<int>(hType);
  if (code < 0 || code > static_cast<int>(HapticTypes::HeavyImpact)) return;  // None, or not a pattern
  // The engine's patterns carry the same device codes.
  platform::Haptics::Global().Play(static_cast<platform::HapticPattern>(code));
}

bool SingletonHaptic::ForceHapticGently(HapticTypes hType) {
  ForceHaptic(hType);
  return true;
}

}  // namespace game
