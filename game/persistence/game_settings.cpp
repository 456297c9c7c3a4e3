/*
 * Keeps each switch as an integer preference and turns the stored values into bus volumes and the
 * haptics state. Set writes and saves first, then calls Apply, which reads everything back through
 * Get, so Apply can also run alone to bring the outputs in line with the store.
 */
#include "game/persistence/game_settings.h"

#include "game/audio/sound_board.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/base/haptics.h"
#include "platform/base/preference_store.h"

namespace game {

const char* GameSettings::Key(Switch which) {
  switch (which) {
    case Switch::Sound: return "settingsSound";
    case Switch::Music: return "settingsMusic";
    case Switch::Vibration: return "settingsVibration";
  }
  return "settingsSound";
}

bool GameSettings::Get(platform::Engine& engine, Switch which) {
  return engine.Preferences().GetInt(Key(which), 1) != 0;
}

void GameSettings::Set(platform::Engine& engine, Switch which, bool on) {
  engine.Preferences().SetInt(Key(which), on ? 1 : 0);
  engine.Preferences().Save();
  Apply(engine);
}

void GameSettings::Apply(platform::Engine& engine) {
  const bool sound = Get(engine, Switch::Sound);
  const bool music = Get(engine, Switch::Music);
  platform::Audio::SetBusVolume(false, sound ? 1.0f : 0.0f);
  // Music needs both switches: sound off and music on gives 0 here, yet the stored music choice
  // remains and counts again once sound is on.
  platform::Audio::SetBusVolume(true, sound && music ? 1.0f : 0.0f);
  platform::Haptics::Global().SetEnabled(Get(engine, Switch::Vibration));
  for (SoundBoard* board : engine.FindObjectsOfType<SoundBoard>()) board->ApplySettings();
}

}  // namespace game
