/*
 * Finds a layer's index by scanning the current engine's project settings in order, so the first
 * match wins. Without an engine every name counts as unknown.
 */
#include "havrik/blocks/layer_extensions.h"

#include <string>

#include "havrik/core/dlog.h"
#include "platform/core/engine.h"

namespace havrik {

int LayerExtensions::NameToLayer(std::string_view layerName) {
  if (platform::Engine* engine = platform::Engine::CurrentOrNull()) {
    const auto& layers = engine->Settings().layers;
    // Unnamed slots are skipped, so an empty name never matches one.
    for (size_t i = 0; i < layers.size(); ++i)
      if (!layers[i].empty() && layers[i] == layerName) return static_cast<int>(i);
  }
  DLog::Error("Unknown layer \"" + std::string(layerName) + "\"", DLog::Level::Normal, "Havrik");
  return -1;
}

}  // namespace havrik
