#include "game/content/color_scheme_so.h"

#include "game/content/color_scheme_pattern.h"
#include "havrik/core/dlog.h"

namespace game {

RS_REGISTER(ColorSchemeSO);

void ColorSchemeSO::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("autoupdate", autoupdate);
  v.Field("folded", folded);
  v.Field("elements", elements);
}

void ColorSchemeSO::OnEnable() {
  for (size_t i = 0; i < elements.size(); ++i) {
    PatternConfiguration& c = elements[i];
    ColorSchemePattern* pattern = c.pattern.Get();
    c.SetPattern(pattern);
    const std::string where = "Colour scheme '" + Name() + "': elements [" + std::to_string(i) + "]";
    if (!pattern) {
      if (!c.elements.empty()) havrik::DLog::Error(where + ": no pattern; its targets are skipped");
      continue;
    }
    pattern->SetOwners();  // its slots may not have been enabled yet
    // Reported, not repaired: repairing would drop the designer's values.
    for (size_t k = 0; k < c.elements.size(); ++k) {
      const std::string misfit = c.elements[k].Misfit();
      if (!misfit.empty())
        havrik::DLog::Error(where + ".elements [" + std::to_string(k) + "]: values do not fit pattern '" +
                            pattern->Name() + "': " + misfit);
    }
  }
}

void ColorSchemeSO::SetSchemeToGame() {
  for (PatternConfiguration& c : elements) c.SetToGO();
}

void ColorSchemeSO::GetSchemeFromGame() {
  for (PatternConfiguration& c : elements) c.GetFromGO();
}

}  // namespace game
