// Random numbers and gradient noise. All mapping from raw bits to values is
// written out here so that a seed means the same numbers everywhere.
#include "platform/base/random.h"

#include <array>
#include <cmath>
#include <glm/geometric.hpp>

namespace platform {

Random& Random::Global() {
  static Random global{std::random_device{}()};
  return global;
}

void Random::Seed(uint32_t seed) {
  seed_ = seed;
  engine_.seed(seed);
}

uint32_t Random::NextUInt() { return static_cast<uint32_t>(engine_()); }

float Random::Value() {
  // 24 bits fit a float exactly, so both 0 and 1 come out exactly.
  constexpr uint32_t kMax = (1u << 24) - 1;
  return static_cast<float>(NextUInt() >> 8) / static_cast<float>(kMax);
}

float Random::Range(float min, float max) {
  float t = Value();
  // Weighted form: exact at both ends and no overflow for huge spans.
  float v = min * (1.0f - t) + max * t;
  float lo = std::fmin(min, max), hi = std::fmax(min, max);
  return std::fmin(std::fmax(v, lo), hi);
}

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
  // Reject the low remainder of the 2^32 outcomes so every value is equally likely.
  const uint32_t threshold = (0u - span) % span;
  uint32_t r;
  do {
    r = NextUInt();
  } while (r < threshold);
  return static_cast<int>(static_cast<int64_t>(min) + r % span);
}

glm::vec3 Random::InsideUnitSphere() {
  // Rejection from the cube keeps the distribution uniform; ~52% acceptance.
  for (;;) {
    glm::vec3 v(Value() * 2.0f - 1.0f, Value() * 2.0f - 1.0f, Value() * 2.0f - 1.0f);
    if (glm::dot(v, v) <= 1.0f) return v;
  }
}

glm::vec2 Random::InsideUnitCircle() {
  for (;;) {
    glm::vec2 v(Value() * 2.0f - 1.0f, Value() * 2.0f - 1.0f);
    if (glm::dot(v, v) <= 1.0f) return v;
  }
}

glm::vec3 Random::OnUnitSphere() {
  for (;;) {
    glm::vec3 v = InsideUnitSphere();
    float len2 = glm::dot(v, v);
    // Points too near the centre have no reliable direction.
    if (len2 > 1e-4f) return v / std::sqrt(len2);
  }
}

namespace {

// Fixed permutation of 0..255, doubled to skip a wrap in lookups. Built by a
// Fisher-Yates shuffle driven by a constant-seeded xorshift, so it is the
// same table on every run and every machine.
struct Permutation {
  std::array<uint8_t, 512> p{};
  Permutation() {
    std::array<uint8_t, 256> base{};
    for (int i = 0; i < 256; ++i) base[i] = static_cast<uint8_t>(i);
    uint32_t s = 0x9E3779B9u;
    for (int i = 255; i > 0; --i) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      int j = static_cast<int>(s % static_cast<uint32_t>(i + 1));
      std::swap(base[i], base[j]);
    }
    for (int i = 0; i < 512; ++i) p[i] = base[i & 255];
  }
};

const Permutation& Perm() {
  static const Permutation table;
  return table;
}

float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float Lerp(float a, float b, float t) { return a + t * (b - a); }

// Eight gradient directions: the diagonals and the axes.
float Grad(uint8_t hash, float x, float y) {
  switch (hash & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}

// Lattice cell index modulo 256, safe for any finite float (no int overflow).
int Cell(double floored) { return static_cast<int>(std::fmod(floored, 256.0)) & 255; }

}  // namespace

float PerlinNoise(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  const double fx = std::floor(static_cast<double>(x));
  const double fy = std::floor(static_cast<double>(y));
  const int xi = Cell(fx), yi = Cell(fy);
  const float xf = static_cast<float>(static_cast<double>(x) - fx);
  const float yf = static_cast<float>(static_cast<double>(y) - fy);
  const auto& p = Perm().p;
  const uint8_t aa = p[p[xi] + yi], ab = p[p[xi] + yi + 1];
  const uint8_t ba = p[p[xi + 1] + yi], bb = p[p[xi + 1] + yi + 1];
  const float u = Fade(xf), v = Fade(yf);
  const float n = Lerp(Lerp(Grad(aa, xf, yf), Grad(ba, xf - 1.0f, yf), u),
                       Lerp(Grad(ab, xf, yf - 1.0f), Grad(bb, xf - 1.0f, yf - 1.0f), u), v);
  // With these gradients n lies in [-1, 1].
  const float out = n * 0.5f + 0.5f;
  return std::fmin(std::fmax(out, 0.0f), 1.0f);
}

}  // namespace platform
