// Colour schemes generated from a short recipe, as the asset file the play
// scene's GameplayManager lists (the world light and fog, the road, the
// backdrop):
//
//   {"schemes": [{"name": "day", "hue": 210},
//                {"name": "dusk", "hue": 330, "fogDensity": 0.04},
//                {"name": "night", "hue": 230, "light": 0.35},
//                {"name": "custom", "hue": 120, "road": "#8C8C96"}]}
//
// Each scheme's colours are derived from its `hue` (degrees) and `light`
// (0..1, default 0.75); any colour can be given outright (sky, equator,
// ground, fog, road, backTop, backBottom as "#RRGGBB"), and `fogDensity`
// (default 0.035). Asset ids are "scheme.<name>" plus the three shared
// patterns. The output depends on the recipe alone, byte for byte, and is
// laid out a line per slot and target: one more scheme in the recipe adds
// its lines at the end and changes no other (but the comma before them).
#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace game {

class SchemeRecipe {
 public:
  static std::optional<nlohmann::json> Generate(const nlohmann::json& recipe, std::string& error);
  // The asset file's text, as GenerateFile writes it.
  static std::optional<std::string> GenerateText(const nlohmann::json& recipe, std::string& error);
  // Reads, generates and writes atomically; on any error nothing is written.
  static bool GenerateFile(const std::string& recipePath, const std::string& outPath, std::string& error);
};

}  // namespace game
