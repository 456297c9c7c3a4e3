// The player's three switches, sound, music and vibration, kept in the
// engine's preference store (keys "settingsSound", "settingsMusic",
// "settingsVibration"; 1 on, 0 off, on when missing) and obeyed at once:
// sound off silences every sound and starts none, music off stops the
// music, vibration off plays no haptic pattern.
#pragma once

namespace platform {
class Engine;
}

namespace game {

class GameSettings {
 public:
  enum class Switch { Sound, Music, Vibration };
  static bool Get(platform::Engine& engine, Switch which);
  // Stores, saves the store and applies it.
  static void Set(platform::Engine& engine, Switch which, bool on);
  // Applies the stored switches to the audio buses, the haptics and this
  // engine's sound board.
  static void Apply(platform::Engine& engine);
  static const char* Key(Switch which);
};

}  // namespace game
