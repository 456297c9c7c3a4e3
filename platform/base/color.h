// Linear RGBA colour with float channels in [0, 1] (alpha 1 = opaque).
#pragma once
#include <algorithm>
#include <glm/vec4.hpp>

namespace platform {

// A default colour is opaque black. The operators don't clamp, so adding 0.8 to 0.8 gives 1.6 and
// may leave the stated range.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }

  glm::vec4 ToVec4() const { return {r, g, b, a}; }
  static Color FromVec4(const glm::vec4& v) { return {v.x, v.y, v.z, v.w}; }
  // Keeps the colour channels as they are; they are not multiplied by the new alpha.
  Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

  // Linear blend, t clamped to [0, 1].
  static Color Lerp(const Color& from, const Color& to, float t) {
    t = std::clamp(t, 0.f, 1.f);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
  }
  // Compares the floats exactly, with no tolerance for rounding.
  bool operator==(const Color&) const = default;
  // Alpha is scaled too: halving an opaque colour also makes it half transparent. Follow with
  // WithAlpha to dim it alone.
  Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
};

}  // namespace platform
