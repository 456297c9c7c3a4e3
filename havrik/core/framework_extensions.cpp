/*
 * Weighted index picks, angle wrapping and clamping, vector length edits, colour-to-hex text and
 * scene hierarchy walks. The weighted picks rest on WeightedIndex, which draws from one shared
 * generator, so each draw shifts the results of later ones and seeding makes them repeatable.
 * MixRandom draws from the engine's generator instead and ignores that seed. Instantiate is the
 * one helper that touches its input: it switches the source object off while cloning and then
 * restores it.
 */
#include "havrik/core/framework_extensions.h"

#include <glm/geometric.hpp>

#include "havrik/core/dlog.h"
#include "platform/core/engine.h"

namespace havrik {

std::mt19937& FrameworkExtensions::Generator() {
  static std::mt19937 r{std::random_device{}()};
  return r;
}

float FrameworkExtensions::NextUnit() {
  // 24 random bits: exactly representable, strictly below 1.
  return static_cast<float>(Generator()() >> 8) * (1.0f / 16777216.0f);
}

// Walks the weights, subtracting each from a point drawn in [0, sum). With weights {1, 3} and a
// draw of 0.5, r starts at 2, passes the first weight, becomes 1 and lands in the second, giving
// index 1.
int FrameworkExtensions::WeightedIndex(const float* weights, size_t n) {
  float sum = 0;
  for (size_t i = 0; i < n; ++i) sum += weights[i];
  float r = sum * NextUnit();
  for (size_t i = 0; i < n; ++i) {
    if (r < weights[i]) return static_cast<int>(i);
    r -= weights[i];
  }
  // Reached when n is 0, when all weights are zero, or when rounding carries r past the last
  // weight; callers must handle it.
  return -1;
}

int FrameworkExtensions::GetRandom(const std::vector<float>& weights) {
  if (weights.empty()) return -1;
  int i = WeightedIndex(weights.data(), weights.size());
  return i < 0 ? 0 : i;
}

// Returns the picked weight itself, not its index: -1 for an empty list, 0 when nothing was
// picked.
float FrameworkExtensions::GetRandomArg(const std::vector<float>& weights) {
  if (weights.empty()) return -1;
  int i = WeightedIndex(weights.data(), weights.size());
  return i < 0 ? 0.f : weights[static_cast<size_t>(i)];
}

glm::vec3 FrameworkExtensions::MixRandom(const glm::vec3&, const glm::vec3& v1, const glm::vec3& v2) {
  auto& r = platform::Random::Global();
  return {r.Range(v1.x, v2.x), r.Range(v1.y, v2.y), r.Range(v1.z, v2.z)};
}

float FrameworkExtensions::To180Deg(float ang) {
  if (!std::isfinite(ang)) return ang;
  // The remainder lies strictly between -360 and 360, so each loop below runs at most once: 540
  // becomes 180, then -180.
  ang = std::fmod(ang, 360.f);  // whole turns at once, also for huge angles
  while (ang >= 180.f) ang -= 360.f;
  while (ang < -180.f) ang += 360.f;
  return ang;
}

float FrameworkExtensions::To360Deg(float ang) {
  if (!std::isfinite(ang)) return ang;
  // Exactly 360 skips the reduction and stays 360, while 720 reduces to 0.
  if (ang > 360.f || ang < 0.f) ang = std::fmod(ang, 360.f);
  while (ang > 360.f) ang -= 360.f;
  while (ang < 0.f) ang += 360.f;
  return ang;
}

// From 350 to 10 the raw difference -340 becomes 20; from 10 to 350, 340 becomes -20. Opposite
// angles give +180.
float FrameworkExtensions::DeltaAngle(float current, float target) {
  float d = std::fmod(target - current, 360.f);
  if (d < 0) d += 360.f;
  if (d > 180.f) d -= 360.f;
  return d;
}

float FrameworkExtensions::ClampAngle(float angle, float min, float max) {
  auto outside = [&](float a) { return a < min || a > max; };
  auto nearer = [&](float a) {
    return std::fabs(DeltaAngle(a, min)) < std::fabs(DeltaAngle(a, max)) ? min : max;
  };
  // Tries the same direction one turn away before clamping: for limits -30 to 30, 350 becomes -10
  // and fits. If that is outside too, the limit fewer degrees away wins.
  if (min < 0 && max > 0 && outside(angle)) {
    angle -= 360.f;
    if (outside(angle)) return nearer(angle);
  } else if (min > 0 && outside(angle)) {
    angle += 360.f;
    if (outside(angle)) return nearer(angle);
  }
  return std::clamp(angle, min, max);
}

int FrameworkExtensions::ReturnNearestIndex(const std::vector<glm::vec3>& nodes, const glm::vec3& destination) {
  int best = 0;
  float bestD = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const glm::vec3 s = destination + nodes[i];
    const float d = glm::dot(s, s);
    if (i == 0 || d < bestD) {
      best = static_cast<int>(i);
      bestD = d;
    }
  }
  return best;
}

glm::vec2 FrameworkExtensions::SetLength(const glm::vec2& v, float L) {
  const float len = glm::length(v);
  // A near-zero vector has no usable direction and comes back unchanged. The sign of L is ignored,
  // so the direction never flips.
  return len > 0.00001f ? v * (std::fabs(L) / len) : v;
}
glm::vec3 FrameworkExtensions::SetLength(const glm::vec3& v, float L) {
  const float len = glm::length(v);
  return len > 0.00001f ? v * (std::fabs(L) / len) : v;
}
glm::vec2 FrameworkExtensions::IncLength(const glm::vec2& v, float dL) {
  const float len = glm::length(v);
  return len > 0.00001f ? v * ((len + dL) / len) : v;
}
glm::vec3 FrameworkExtensions::IncLength(const glm::vec3& v, float dL) {
  const float len = glm::length(v);
  return len > 0.00001f ? v * ((len + dL) / len) : v;
}

std::string FrameworkExtensions::ByteToHexString(uint8_t b) {
  static const char* digits = "0123456789ABCDEF";
  return {digits[b >> 4], digits[b & 15]};
}

std::string FrameworkExtensions::ToHex(const platform::Color& c) {
  std::string s;
  for (float ch : {c.r, c.g, c.b, c.a}) {
    // Channels are truncated, not rounded: 0.5 gives 127.5, then 127, written "7F".
    const float scaled = ch * 255.f;
    // Out-of-range channels wrap to their low 8 bits rather than overflow.
    const int64_t whole = std::isfinite(scaled) ? static_cast<int64_t>(std::fmod(std::trunc(scaled), 4294967296.0)) : 0;
    s += ByteToHexString(static_cast<uint8_t>(whole & 0xFF));
  }
  return s;
}

std::string FrameworkExtensions::GetPath(const platform::SceneObject& current) {
  const platform::Transform* parent = current.GetTransform().Parent();
  if (!parent) return "/" + current.Name();
  return GetPath(parent->Object()) + "/" + current.Name();
}

// Depth-first by name, testing obj itself before its children; the first match wins.
platform::SceneObject* FrameworkExtensions::FindDeep(platform::SceneObject& obj, std::string_view id) {
  if (obj.Name() == id) return &obj;
  for (platform::Transform* child : obj.GetTransform().Children())
    if (platform::SceneObject* found = FindDeep(child->Object(), id)) return found;
  return nullptr;
}

size_t FrameworkExtensions::ComponentIndex(const platform::Component& c) {
  const auto& all = c.Object().Components();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == &c) return i;
  // The component count means "not found"; the component overload of Instantiate bounds-checks the
  // index against the clone.
  return all.size();
}

platform::SceneObject* FrameworkExtensions::Instantiate(platform::SceneObject& source,
                                                       const std::function<void(platform::SceneObject&)>& callback) {
  const bool wasActive = source.ActiveSelf();
  // The clone must be born inactive so the callback can prepare it first; both exits below restore
  // the source's flag.
  source.SetActive(false);
  platform::Transform* parent = source.GetTransform().Parent();
  platform::SceneObject* clone = source.GetEngine().Instantiate(source, parent, true);
  if (!clone) {
    source.SetActive(wasActive);
    DLog::Error("Failed to instantiate Object " + DLog::ObjectText(&source), DLog::Level::Critical, &source);
    return nullptr;
  }
  if (callback) callback(*clone);
  source.SetActive(wasActive);
  clone->SetActive(wasActive);
  return clone;
}

}  // namespace havrik
