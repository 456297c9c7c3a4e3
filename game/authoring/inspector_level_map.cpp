// The inspector's "Level map" button: the map of the level on screen,
// written as a PNG beside the saved progress (where last-run.log goes).
#include <filesystem>

#include "game/authoring/level_map.h"
#include "platform/base/log.h"
#include "platform/base/preference_store.h"
#include "platform/core/engine.h"
#include "platform/inspector/inspector_hooks.h"

namespace game {
namespace {

std::string WriteMapOfTheLevelShown() {
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine) return "no game runs";
  const std::filesystem::path path =
      std::filesystem::path(engine->Preferences().Path()).parent_path() / "level-map.png";
  std::string error, caption;
  if (!WriteLevelMap(*engine, path.string(), error, &caption)) {
    platform::Log::Warning("Level map: " + error);
    return "no level map: " + error;
  }
  platform::Log::Info("Level map: " + caption + " written to " + path.string());
  return "level map written to " + path.string();
}

const bool g_button = [] {
  platform::SetInspectorLevelMap(&WriteMapOfTheLevelShown);
  return true;
}();

}  // namespace
}  // namespace game
