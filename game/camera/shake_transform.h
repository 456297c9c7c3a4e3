// ShakeTransform: shakes the camera by short noise events. Only the entry
// the player ball calls and the event description are here; the shaking
// itself lives with the camera shake.
#pragma once
#include "platform/asset.h"
#include "platform/curve.h"
#include "havrik/core/singleton_mono.h"

namespace game {

class ShakeTransformEventData : public platform::Asset {
  RS_OBJECT(ShakeTransformEventData, platform::Asset)

 public:
  enum class Target { Position = 0, Rotation = 1 };
  Target target = Target::Position;
  float amplitude = 1;
  float frequency = 1;
  float duration = 1;
  platform::Curve blendOverLifetime;

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("target", target);
    v.Field("amplitude", amplitude);
    v.Field("frequency", frequency);
    v.Field("duration", duration);
    v.Field("blendOverLifetime", blendOverLifetime);
  }
};

class ShakeTransform : public havrik::SingletonMono<ShakeTransform> {
  RS_OBJECT(ShakeTransform, havrik::SingletonMono<ShakeTransform>)

 public:
  // Adds an event for `data` to the scene's shake; no shake runs yet.
  static void AddShakeEvent(ShakeTransformEventData* data);
};

}  // namespace game
