// Lamp: a colour source for decorative lights. A flash jumps to a fresh,
// fully saturated hue and fades back to a neutral grey over two seconds of
// UpdateLights. Whoever holds a lamp ticks it.
#pragma once
#include "platform/base/color.h"
#include "platform/object/fields.h"

namespace havrik {

struct Lamp {
  static constexpr platform::Color neutral{120.f / 255.f, 120.f / 255.f, 120.f / 255.f, 108.f / 255.f};

  bool inSingleton = false;

  void VisitFields(platform::FieldVisitor& v) { v.Field("inSingleton", inSingleton); }

  // Moves the hue on by 0.2 + 0.7 u of a turn (u uniform in [0, 1]).
  void StartFlash();
  void StartFlash(float u);
  void EndFlash() { activatedPower = 0; }
  void UpdateLights(float deltaTime);
  bool isShining() const { return activatedPower > 0.001f; }
  platform::Color GetColor() const;

  float Hue() const { return colorHue; }
  float Power() const { return activatedPower; }
  // Fully saturated, full-brightness colour of hue h in [0, 1).
  static platform::Color HueColor(float h);

 private:
  float colorHue = 0;
  float activatedPower = 0;
};

}  // namespace havrik
