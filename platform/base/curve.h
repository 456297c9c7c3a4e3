// Designer curves and colour gradients, evaluated at a parameter.
//
// A curve is a list of keys (time, value, in and out tangents) joined by
// cubic Hermite segments; outside its keys it holds the first or last value.
// A gradient blends colour keys and alpha keys separately, each linearly
// between its neighbours and clamped outside them.
#pragma once
#include <vector>

#include "platform/base/color.h"

namespace platform {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

class Curve {
 public:
  Curve() = default;
  explicit Curve(std::vector<Keyframe> keys);

  // Straight line from (t0, v0) to (t1, v1); the tangents follow the slope.
  static Curve Linear(float t0, float v0, float t1, float v1);
  static Curve Constant(float value);
  // Smooth step from (t0, v0) to (t1, v1) with flat ends.
  static Curve EaseInOut(float t0, float v0, float t1, float v1);

  float Evaluate(float t) const;
  const std::vector<Keyframe>& Keys() const { return keys_; }
  std::vector<Keyframe>& MutableKeys() { return keys_; }
  // Keeps keys ordered by time after editing MutableKeys().
  void SortKeys();
  bool Empty() const { return keys_.empty(); }

 private:
  std::vector<Keyframe> keys_;
};

struct GradientColorKey {
  Color color;
  float time = 0;
};

struct GradientAlphaKey {
  float alpha = 1;
  float time = 0;
};

class Gradient {
 public:
  Gradient() = default;
  Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);
  static Gradient Solid(const Color& c);
  static Gradient TwoColor(const Color& from, const Color& to);

  Color Evaluate(float t) const;
  const std::vector<GradientColorKey>& ColorKeys() const { return colors_; }
  const std::vector<GradientAlphaKey>& AlphaKeys() const { return alphas_; }
  void SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);

 private:
  std::vector<GradientColorKey> colors_;
  std::vector<GradientAlphaKey> alphas_;
};

}  // namespace platform
