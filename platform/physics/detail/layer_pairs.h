// Reading a physics section's "ignoreLayerPairs": a list of [layer, layer]
// pairs (names from the project's layers, or indices 0..31) that never
// collide. Shared by the 3D and 2D worlds so both read designers' data the
// same way; each bad entry is logged with its place and skipped.
#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/scene/project_settings.h"

namespace platform::detail {

inline void ReadIgnoreLayerPairs(const nlohmann::json& section, const ProjectSettings& settings,
                                 const std::string& where, const std::function<void(int, int)>& ignore) {
  auto it = section.find("ignoreLayerPairs");
  if (it == section.end()) return;
  if (!it->is_array()) {
    Log::Error(where + ".ignoreLayerPairs: expected a list of [layer, layer] pairs");
    return;
  }
  for (size_t i = 0; i < it->size(); ++i) {
    const auto& pair = (*it)[i];
    std::string at = where + ".ignoreLayerPairs[" + std::to_string(i) + "]";
    if (!pair.is_array() || pair.size() != 2) {
      Log::Error(at + ": expected [layer, layer]; skipped");
      continue;
    }
    int l[2];
    bool ok = true;
    for (int k = 0; k < 2; ++k) {
      l[k] = -1;
      if (pair[k].is_string()) l[k] = settings.LayerIndex(pair[k].get<std::string>());
      else if (pair[k].is_number_integer()) l[k] = pair[k].get<int>();
      if (l[k] < 0 || l[k] > 31) {
        Log::Error(at + ": unknown layer " + pair[k].dump() + "; skipped");
        ok = false;
      }
    }
    if (ok) ignore(l[0], l[1]);
  }
}

}  // namespace platform::detail
