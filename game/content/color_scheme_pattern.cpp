/*
 * Ties each slot to its pattern and position, and counts slots by data kind, which sizes the value
 * arrays of a configuration.
 */
#include "game/content/color_scheme_pattern.h"

#include "game/content/ref_connector.h"

namespace game {

RS_REGISTER(ColorSchemePattern);
RS_REGISTER(RefConnector);

void ColorSchemePattern::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("targetType", targetType);
  v.Field("elements", elements);
}

void ColorSchemePattern::SetOwners() {
  for (size_t i = 0; i < elements.size(); ++i) {
    elements[i].owner.Reset(this);
    // The index is the slot's list position, so reordering makes it stale until this runs again.
    elements[i].index = static_cast<int32_t>(i);
  }
}

int ColorSchemePattern::CountOfKind(int kind) const {
  int n = 0;
  for (const PatternElement& e : elements) n += e.GetDataType() == kind ? 1 : 0;
  return n;
}

}  // namespace game
