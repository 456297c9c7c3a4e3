// Private to the physics layer: a sphere moving along a line against a box,
// a sphere or a capsule, in the shape's own frame, worked out in closed
// form. The library sweeps by iterating towards the time of impact, which
// for the ball's sweep through a shell of a few hundred bricks and its coins
// cost more than the rest of the strike's game logic together.
//
// Each test takes the sphere's centre `o`, its unit direction `d`, the
// distance `len` it travels and its radius `r`, and gives the first
// distance t in [0, len] at which it touches the shape, the touching point on
// the shape and the normal there (pointing out of the shape, towards the
// sphere). A sphere that starts touching hits at t = 0.
#pragma once
#include <LinearMath/btVector3.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::detail::sweep {

struct Hit {
  float t = 0;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 0, 0};
};

// First t at which o + t·d comes within `reach` of point p.
inline bool ToPoint(const btVector3& o, const btVector3& d, float len, const btVector3& p, float reach, float& t) {
  const btVector3 m = o - p;
  const float c = m.dot(m) - reach * reach;
  if (c <= 0) {
    t = 0;
    return true;
  }
  const float b = m.dot(d);
  if (b >= 0) return false;  // moving away
  const float disc = b * b - c;
  if (disc < 0) return false;
  t = -b - std::sqrt(disc);
  return t <= len;
}

// First t at which o + t·d comes within `reach` of segment a–b, or false.
inline bool ToSegment(const btVector3& o, const btVector3& d, float len, const btVector3& a, const btVector3& b,
                      float reach, float& t) {
  float best = std::numeric_limits<float>::infinity();
  float ts = 0;
  if (ToPoint(o, d, len, a, reach, ts)) best = std::min(best, ts);
  if (ToPoint(o, d, len, b, reach, ts)) best = std::min(best, ts);
  // The side of the cylinder between the ends.
  const btVector3 axis = b - a;
  const float axis2 = axis.length2();
  if (axis2 > 1e-12f) {
    const btVector3 m = o - a;
    const float ma = m.dot(axis), da = d.dot(axis);
    const btVector3 mp = m - axis * (ma / axis2), dp = d - axis * (da / axis2);
    const float A = dp.length2(), B = mp.dot(dp), C = mp.length2() - reach * reach;
    float tc = -1;
    if (C <= 0) {
      tc = 0;
    } else if (A > 1e-12f && B < 0) {
      const float disc = B * B - A * C;
      if (disc >= 0) tc = (-B - std::sqrt(disc)) / A;
    }
    if (tc >= 0 && tc <= len) {
      const float s = (ma + tc * da) / axis2;
      if (s >= 0 && s <= 1) best = std::min(best, tc);
    }
  }
  if (!(best <= len)) return false;
  t = best;
  return true;
}

// The point of a box of half extents e closest to p, and the normal from
// it towards p (or `fallback` when p is inside).
inline void Touch(const btVector3& p, const btVector3& e, const btVector3& fallback, Hit& hit) {
  const btVector3 q(std::clamp(p.x(), -e.x(), e.x()), std::clamp(p.y(), -e.y(), e.y()),
                    std::clamp(p.z(), -e.z(), e.z()));
  const btVector3 n = p - q;
  hit.point = q;
  hit.normal = n.length2() > 1e-12f ? n / n.length() : fallback;
}

// Against an origin-centred box of half extents e: through the box grown
// by r, then, where it enters beside an edge or a corner, against the
// rounded edges there.
inline bool SphereBox(const btVector3& o, const btVector3& d, float len, float r, const btVector3& e, Hit& hit) {
  float tmin = 0, tmax = len;
  for (int i = 0; i < 3; ++i) {
    const float grown = e[i] + r;
    if (std::abs(d[i]) < 1e-9f) {
      if (o[i] < -grown || o[i] > grown) return false;
      continue;
    }
    float t1 = (-grown - o[i]) / d[i], t2 = (grown - o[i]) / d[i];
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return false;
  }
  const btVector3 p = o + d * tmin;
  int below = 0, above = 0;
  for (int i = 0; i < 3; ++i) {
    if (p[i] < -e[i]) below |= 1 << i;
    if (p[i] > e[i]) above |= 1 << i;
  }
  const int outside = below | above;
  auto corner = [&](int bits) {
    return btVector3(bits & 1 ? e.x() : -e.x(), bits & 2 ? e.y() : -e.y(), bits & 4 ? e.z() : -e.z());
  };
  float t = tmin;
  if (outside == 7) {
    float best = std::numeric_limits<float>::infinity(), te = 0;
    for (int k = 0; k < 3; ++k)
      if (ToSegment(o, d, len, corner(above), corner(above ^ (1 << k)), r, te)) best = std::min(best, te);
    if (!(best <= len)) return false;
    t = best;
  } else if (outside & (outside - 1)) {
    if (!ToSegment(o, d, len, corner(below ^ 7), corner(above), r, t)) return false;
  }
  hit.t = t;
  Touch(o + d * t, e, -d, hit);
  return true;
}

// Against a sphere of radius `radius` at the origin.
inline bool SphereSphere(const btVector3& o, const btVector3& d, float len, float r, float radius, Hit& hit) {
  float t = 0;
  if (!ToPoint(o, d, len, btVector3(0, 0, 0), r + radius, t)) return false;
  const btVector3 c = o + d * t;
  hit.t = t;
  hit.normal = c.length2() > 1e-12f ? c / c.length() : -d;
  hit.point = hit.normal * radius;
  return true;
}

// Against a capsule of radius `radius` around segment a–b.
inline bool SphereCapsule(const btVector3& o, const btVector3& d, float len, float r, const btVector3& a,
                          const btVector3& b, float radius, Hit& hit) {
  float t = 0;
  if (!ToSegment(o, d, len, a, b, r + radius, t)) return false;
  const btVector3 c = o + d * t;
  const btVector3 axis = b - a;
  const float axis2 = axis.length2();
  const float s = axis2 > 1e-12f ? std::clamp((c - a).dot(axis) / axis2, 0.f, 1.f) : 0.f;
  const btVector3 n = c - (a + axis * s);
  hit.t = t;
  hit.normal = n.length2() > 1e-12f ? n / n.length() : -d;
  hit.point = a + axis * s + hit.normal * radius;
  return true;
}

}  // namespace platform::detail::sweep
