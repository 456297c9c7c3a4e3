// SingletonHaptic: the game's entry to haptic feedback; requests play at
// once through the platform's haptics.
#pragma once
#include "havrik/core/singleton_mono.h"
#include "platform/haptics.h"

namespace game {

class SingletonHaptic : public havrik::SingletonMono<SingletonHaptic> {
  RS_OBJECT(SingletonHaptic, havrik::SingletonMono<SingletonHaptic>)

 public:
  static void ForceHaptic(platform::HapticPattern hType) { platform::Haptics::Global().Play(hType); }
  static bool ForceHapticGently(platform::HapticPattern hType) {
    ForceHaptic(hType);
    return true;
  }
};

}  // namespace game
