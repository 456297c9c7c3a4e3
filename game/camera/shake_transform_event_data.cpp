/*
 * Registers the shake description, exposes its fields and builds the default strength curve.
 */
#include "game/camera/shake_transform_event_data.h"

#include <numbers>

namespace game {

RS_REGISTER(ShakeTransformEventData);

platform::Curve ShakeTransformEventData::DefaultBlend() {
  constexpr float kRise = 4.f * std::numbers::pi_v<float>;
  // Strength is 0 at birth, 1 at 0.2 and 0 at 1, so a 2-second shake peaks after 0.4 seconds.
  return platform::Curve({{0.f, 0.f, 0.f, kRise}, {0.2f, 1.f, 0.f, 0.f}, {1.f, 0.f, 0.f, 0.f}});
}

void ShakeTransformEventData::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("target", target);
  v.Field("amplitude", amplitude);
  v.Field("frequency", frequency);
  v.Field("duration", duration);
  v.Field("blendOverLifetime", blendOverLifetime);
}

}  // namespace game
