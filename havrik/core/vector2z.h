// Vector2z: a 2D vector on the horizontal x/z plane (z is the second axis).
// Converts from a 2-vector (x, y -> z) and a 3-vector (dropping y), and to
// a 3-vector at height 0. Normalising the zero vector gives non-finite
// components, as plain division would.
#pragma once
#include <cmath>
#include <limits>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace havrik {

struct Vector2z {
  float x = 0;
  float z = 0;

  constexpr Vector2z() = default;
  constexpr Vector2z(float x_, float z_) : x(x_), z(z_) {}
  explicit constexpr Vector2z(const glm::vec2& v) : x(v.x), z(v.y) {}
  explicit constexpr Vector2z(const glm::vec3& v) : x(v.x), z(v.z) {}
  explicit operator glm::vec3() const { return {x, 0.f, z}; }
  glm::vec3 ToVector3() const { return {x, 0.f, z}; }

  static constexpr Vector2z zero() { return {0, 0}; }
  static constexpr Vector2z one() { return {1, 1}; }
  static constexpr Vector2z up() { return {0, 1}; }
  static constexpr Vector2z down() { return {0, -1}; }
  static constexpr Vector2z left() { return {-1, 0}; }
  static constexpr Vector2z right() { return {1, 0}; }
  static constexpr Vector2z positiveInfinity() {
    return {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
  }
  static constexpr Vector2z negativeInfinity() {
    return {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  }

  float sqrMagnitude() const { return x * x + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  void Normalize() {
    const float m = magnitude();
    x /= m;
    z /= m;
  }
  Vector2z normalized() const {
    Vector2z v = *this;
    v.Normalize();
    return v;
  }
  // Not clamped: t outside [0, 1] extrapolates.
  static Vector2z Lerp(const Vector2z& a, const Vector2z& b, float t) { return b * t + a * (1 - t); }
  static float Dot(const Vector2z& a, const Vector2z& b) { return a.x * b.x + a.z * b.z; }

  Vector2z operator+(const Vector2z& o) const { return {x + o.x, z + o.z}; }
  Vector2z operator-(const Vector2z& o) const { return {x - o.x, z - o.z}; }
  Vector2z operator-() const { return {-x, -z}; }
  Vector2z operator*(const Vector2z& o) const { return {x * o.x, z * o.z}; }
  Vector2z operator/(const Vector2z& o) const { return {x / o.x, z / o.z}; }
  Vector2z operator*(float f) const { return {x * f, z * f}; }
  Vector2z operator/(float f) const { return {x / f, z / f}; }
  friend Vector2z operator*(float f, const Vector2z& v) { return v * f; }
  bool operator==(const Vector2z&) const = default;

  // "(x, z)" with one decimal.
  std::string ToString() const;
  // Each component formatted by a printf conversion such as "%.3f".
  std::string ToString(const char* format) const;

 private:
  static float Cross(const Vector2z& a, const Vector2z& b) { return a.x * b.z - a.z * b.x; }
};

}  // namespace havrik
