// PatternConfiguration: a pattern and the targets that follow it, each
// with its own values.
#pragma once
#include <vector>

#include "game/content/color_scheme_pattern.h"
#include "game/content/configuration_element.h"

namespace game {

struct PatternConfiguration {
  platform::Ref<ColorSchemePattern> pattern;
  std::vector<ConfigurationElement> elements;

  void VisitFields(platform::FieldVisitor& v) {
    v.Field("pattern", pattern);
    v.Field("elements", elements);
  }

  void SetToGO();
  void GetFromGO();
  // Rebuilds, with default values, every target whose arrays no longer fit.
  void CheckValidity();
  void SetPattern(ColorSchemePattern* p);
};

}  // namespace game
