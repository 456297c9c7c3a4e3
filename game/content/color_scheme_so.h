// ColorSchemeSO: one complete look of a level. SetSchemeToGame() pushes
// every stored value into its target (material properties, trails, particle
// start colours, sprites, renderer materials, colour and float variables,
// ambient light and fog); GetSchemeFromGame() captures the current values
// of the same targets. Applying changes shared assets and the global render
// settings; nothing is undone, the next scheme overwrites the same
// properties.
//
// JSON: {"id": "scheme1", "class": "ColorSchemeSO", "fields": {"elements": [
//          {"pattern": {"asset": "fogPattern"}, "elements": [
//             {"colorData": ["#A0C8F0"], "floatData": [0.02]}]}]}}
#pragma once
#include <cstdint>
#include <vector>

#include "game/content/pattern_configuration.h"
#include "platform/scene/asset.h"

namespace game {

class ColorSchemeSO : public platform::Asset {
  RS_OBJECT(ColorSchemeSO, platform::Asset)

 public:
  bool autoupdate = false;    // authoring-tool state
  std::vector<int32_t> folded;  // authoring-tool state: 1 where a configuration is folded
  std::vector<PatternConfiguration> elements;

  void VisitFields(platform::FieldVisitor& v) override;
  // Keeps every target's pattern equal to its configuration's, and reports
  // (one line each) targets whose stored values do not fit their pattern.
  void OnEnable() override;

  void SetSchemeToGame();
  void GetSchemeFromGame();
};

}  // namespace game
