#include "game/content/color_scheme_so.h"

#include "game/content/color_scheme_pattern.h"

namespace game {

RS_REGISTER(ColorSchemeSO);

void ColorSchemeSO::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("autoupdate", autoupdate);
  v.Field("folded", folded);
  v.Field("elements", elements);
}

void ColorSchemeSO::OnEnable() {
  for (PatternConfiguration& c : elements) c.SetPattern(c.pattern.Get());
}

void ColorSchemeSO::SetSchemeToGame() {
  for (PatternConfiguration& c : elements) c.SetToGO();
}

void ColorSchemeSO::GetSchemeFromGame() {
  for (PatternConfiguration& c : elements) c.GetFromGO();
}

}  // namespace game
