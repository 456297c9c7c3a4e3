// A shake description kept as a data asset: what it shakes, how far, how
// fast it travels through the noise field, how long it lasts and how its
// strength rises and fades over that life.
#pragma once
#include "platform/scene/asset.h"
#include "platform/base/curve.h"
#include "platform/object/fields.h"

namespace game {

class ShakeTransformEventData : public platform::Asset {
  RS_OBJECT(ShakeTransformEventData, platform::Asset)

 public:
  enum class Target : int32_t { Position = 0, Rotation = 1 };

  Target target = Target::Position;
  float amplitude = 1;  // world units for position, degrees for rotation
  float frequency = 1;  // noise-field travel per second
  float duration = 1;   // seconds
  platform::Curve blendOverLifetime = DefaultBlend();

  // Quick rise to full strength at a fifth of the life, then a fade to zero.
  static platform::Curve DefaultBlend();

  void VisitFields(platform::FieldVisitor& v) override;
};

}  // namespace game

RS_ENUM_NAMES(game::ShakeTransformEventData::Target, {"Position", 0}, {"Rotation", 1});
