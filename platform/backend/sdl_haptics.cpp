// Haptics on the desktop: a game controller's rumble, or a haptic device's
// rumble, when SDL finds one at the first pattern; the log otherwise, as on
// a machine without a motor. A pattern of several pulses plays its first
// pulse as one rumble as long as the whole pattern, at its mean strength:
// SDL's rumble takes one strength and one length, and a game must not wait
// on a timer for the rest.
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/base/haptics.h"
#include "platform/base/log.h"

namespace platform {
namespace {

class SdlHapticsBackend : public HapticsBackend {
 public:
  ~SdlHapticsBackend() override {
    if (haptic_) SDL_HapticClose(haptic_);
    if (controller_) SDL_GameControllerClose(controller_);
    if (subsystems_) SDL_QuitSubSystem(subsystems_);
  }
  void Play(HapticPattern pattern) override {
    log_.Play(pattern);
    Open();
    if (!controller_ && !haptic_) return;
    int ms = 0;
    float weighted = 0;
    for (const HapticPulse& p : HapticPulses(pattern)) {
      ms += p.onMs + p.offMs;
      weighted += p.strength * static_cast<float>(p.onMs);
    }
    int on = 0;
    for (const HapticPulse& p : HapticPulses(pattern)) on += p.onMs;
    const float strength = on > 0 ? weighted / static_cast<float>(on) : 0;
    if (controller_) {
      const Uint16 level = static_cast<Uint16>(strength * 0xffff);
      SDL_GameControllerRumble(controller_, level, level, static_cast<Uint32>(ms));
    } else {
      SDL_HapticRumblePlay(haptic_, strength, static_cast<Uint32>(ms));
    }
  }

 private:
  void Open() {
    if (tried_) return;
    tried_ = true;
    // Only when a person may be holding something: headless test runs and
    // machines without input devices stay with the log.
    const char* video = SDL_getenv("SDL_VIDEODRIVER");
    if (video && (std::string(video) == "offscreen" || std::string(video) == "dummy")) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) != 0) return;
    subsystems_ = SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC;
    for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i) {
      if (!SDL_IsGameController(i)) continue;
      SDL_GameController* c = SDL_GameControllerOpen(i);
      if (c && SDL_GameControllerHasRumble(c)) controller_ = c;
      else if (c) SDL_GameControllerClose(c);
    }
    for (int i = 0; i < SDL_NumHaptics() && !controller_ && !haptic_; ++i) {
      SDL_Haptic* h = SDL_HapticOpen(i);
      if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) haptic_ = h;
      else if (h) SDL_HapticClose(h);
    }
    if (controller_) Log::Info(std::string("Haptics: rumble on ") + SDL_GameControllerName(controller_));
    else if (haptic_) Log::Info(std::string("Haptics: rumble on ") + SDL_HapticName(0));
  }

  DesktopHapticsBackend log_;
  bool tried_ = false;
  Uint32 subsystems_ = 0;
  SDL_GameController* controller_ = nullptr;
  SDL_Haptic* haptic_ = nullptr;
};

}  // namespace

std::unique_ptr<HapticsBackend> MakeDeviceHapticsBackend() { return std::make_unique<SdlHapticsBackend>(); }

}  // namespace platform
