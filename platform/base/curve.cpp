// Curve and gradient evaluation.
#include "platform/base/curve.h"

#include <algorithm>

namespace platform {

Curve::Curve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { SortKeys(); }

// Evaluate's binary search needs the keys in time order. The stable sort keeps keys of equal time
// in the order given, so two keys at one time form a jump: inside the curve, the value at that
// time is the later key's.
void Curve::SortKeys() {
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
  // With both tangents equal to the slope of the chord, the cubic becomes a straight line. Equal
  // times get a slope of 0 instead of a division by zero.
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.f;
  return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

// Evaluate holds the end values outside the keys, so this holds for times beyond 0 to 1 as well.
Curve Curve::Constant(float value) { return Curve({{0, value, 0, 0}, {1, value, 0, 0}}); }

// Flat tangents make a slow start and end: from 0 to 10, a quarter of the way gives 1.5625 and
// halfway gives 5.
Curve Curve::EaseInOut(float t0, float v0, float t1, float v1) { return Curve({{t0, v0, 0, 0}, {t1, v1, 0, 0}}); }

float Curve::Evaluate(float t) const {
  if (keys_.empty()) return 0.f;
  if (t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  // Finds the first key later than t. For t strictly between the end times it is neither the first
  // key nor past the last, so the key before it exists.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const Keyframe& k) { return x < k.time; });
  const Keyframe& b = *it;
  const Keyframe& a = *(it - 1);
  float dt = b.time - a.time;
  if (dt <= 0) return b.value;
  float s = (t - a.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  // Cubic Hermite basis; tangents are slopes per unit time, hence * dt.
  float h00 = 2 * s3 - 3 * s2 + 1;
  float h10 = s3 - 2 * s2 + s;
  float h01 = -2 * s3 + 3 * s2;
  float h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

Gradient::Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
  SetKeys(std::move(colors), std::move(alphas));
}

// One key is enough, because Blend returns an end key's value for times on or beyond it.
Gradient Gradient::Solid(const Color& c) { return Gradient({{c, 0}}, {{c.a, 0}}); }

Gradient Gradient::TwoColor(const Color& from, const Color& to) {
  return Gradient({{from, 0}, {to, 1}}, {{from.a, 0}, {to.a, 1}});
}

void Gradient::SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
  colors_ = std::move(colors);
  alphas_ = std::move(alphas);
  std::stable_sort(colors_.begin(), colors_.end(), [](auto& a, auto& b) { return a.time < b.time; });
  std::stable_sort(alphas_.begin(), alphas_.end(), [](auto& a, auto& b) { return a.time < b.time; });
}

namespace {
// Straight-line blend shared by colour and alpha; get picks the part of a key to blend, and
// fallback answers for an empty list.
template <class Key, class Get>
auto Blend(const std::vector<Key>& keys, float t, Get get, decltype(get(keys[0])) fallback) {
  using V = decltype(get(keys[0]));
  if (keys.empty()) return fallback;
  if (t <= keys.front().time) return get(keys.front());
  if (t >= keys.back().time) return get(keys.back());
  // Stops at the first key at or after t, so of two inner keys at the same time the earlier gives
  // the value there, unlike in Curve.
  for (size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].time) {
      float span = keys[i].time - keys[i - 1].time;
      float s = span > 0 ? (t - keys[i - 1].time) / span : 1.f;
      V a = get(keys[i - 1]), b = get(keys[i]);
      return a + (b - a) * s;
    }
  return get(keys.back());
}
}  // namespace

Color Gradient::Evaluate(float t) const {
  // Colour without alpha, with the arithmetic Blend needs. Alpha has its own keys at its own
  // times, so the alpha inside a colour key is ignored here.
  struct Rgb {
    float r, g, b;
    Rgb operator+(const Rgb& o) const { return {r + o.r, g + o.g, b + o.b}; }
    Rgb operator-(const Rgb& o) const { return {r - o.r, g - o.g, b - o.b}; }
    Rgb operator*(float s) const { return {r * s, g * s, b * s}; }
  };
  // With no keys at all the result is opaque white.
  Rgb rgb = Blend(colors_, t, [](const GradientColorKey& k) { return Rgb{k.color.r, k.color.g, k.color.b}; }, Rgb{1, 1, 1});
  float a = Blend(alphas_, t, [](const GradientAlphaKey& k) { return k.alpha; }, 1.f);
  return {rgb.r, rgb.g, rgb.b, a};
}

}  // namespace platform
