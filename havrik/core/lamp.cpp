/*
 * Drives a lamp's flash, from hue step through fading power to blended colour, and keeps the
 * updater's list of distinct, non-null lamps.
 */
#include <algorithm>
#include <cmath>

#include "havrik/core/lamp.h"
#include "havrik/core/singleton_lamp_updater.h"
#include "platform/base/random.h"

namespace havrik {

RS_REGISTER(SingletonLampUpdater);

void Lamp::StartFlash() { StartFlash(platform::Random::Global().Value()); }

void Lamp::StartFlash(float u) {
  activatedPower = 1;
  // The step stays between 0.2 and 0.9 of a turn, so a new hue is never close to the last; 0.5
  // with u = 0.5 gives 1.05, wrapped to 0.05.
  colorHue += 0.2f + 0.7f * u;
  if (colorHue > 1) colorHue -= 1;
}

void Lamp::UpdateLights(float deltaTime) { activatedPower = std::max(0.f, activatedPower - 0.5f * deltaTime); }

platform::Color Lamp::HueColor(float h) {
  h = h - std::floor(h);
  const float x = h * 6.f;
  // The modulo covers a tiny negative h, whose wrapped value can round up to 1 and give x = 6.
  const int sector = static_cast<int>(x) % 6;
  const float f = x - std::floor(x);
  switch (sector) {
    case 0: return {1, f, 0, 1};
    case 1: return {1 - f, 1, 0, 1};
    case 2: return {0, 1, f, 1};
    case 3: return {0, 1 - f, 1, 1};
    case 4: return {f, 0, 1, 1};
    default: return {1, 0, 1 - f, 1};
  }
}

platform::Color Lamp::GetColor() const {
  if (!isShining()) return neutral;
  return platform::Color::Lerp(neutral, HueColor(colorHue), activatedPower);
}

void SingletonLampUpdater::_AddLamp(Lamp* l) {
  if (l && std::find(lamps.begin(), lamps.end(), l) == lamps.end()) lamps.push_back(l);
}

void SingletonLampUpdater::_RemoveLamp(Lamp* l) { std::erase(lamps, l); }

void SingletonLampUpdater::AddLamp(Lamp*) {}

}  // namespace havrik
