/*
 * Passes each operation on to all target elements in list order; SetPattern hands them the same
 * pattern it stores here.
 */
#include "game/content/pattern_configuration.h"

#include "game/content/color_scheme_pattern.h"

namespace game {

void PatternConfiguration::SetToGO() {
  for (ConfigurationElement& e : elements) e.SetToGO();
}

void PatternConfiguration::GetFromGO() {
  for (ConfigurationElement& e : elements) e.GetFromGO();
}

void PatternConfiguration::CheckValidity() {
  // Elements that pass the check keep their values.
  for (ConfigurationElement& e : elements)
    if (!e.CheckValidity()) e.SetAllArrays();
}

void PatternConfiguration::SetPattern(ColorSchemePattern* p) {
  pattern.Reset(p);
  for (ConfigurationElement& e : elements) e.SetPattern(p);
}

}  // namespace game
