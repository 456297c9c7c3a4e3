// DDraw's ray casts: every form (3D or 2D, first hit or all, hit points
// marked or not, towards a direction or an end point) is one cast-and-draw
// template over the dimension; the public forms only pick its flags.
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "havrik/blocks/ddraw.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_2d.h"

namespace havrik {

namespace {
// Drawn length of an endless ray: a line to infinity is no line at all.
constexpr float kDrawFar = 10000.f;

// Inverts the colour channels and takes the alpha from the caller. The default hit colour (0,1,1)
// would give (1,0,0), which matches the default miss colour.
platform::Color Reverse(const platform::Color& c, float alpha) { return {1 - c.r, 1 - c.g, 1 - c.b, alpha}; }

// Scales to length 1 for drawing. A zero vector is returned as it is, which avoids a division by
// zero and makes the drawn ray collapse to its origin.
template <class Vec>
Vec Unit(const Vec& v) {
  const float len = glm::length(v);
  return len > 0 ? v / len : v;  // a non-finite direction stays non-finite: nothing is drawn
}

// What differs between the dimensions: the world that casts, its hit record,
// and where a point lies in the scene (2D rays at z = 0).
template <class Vec>
struct Dim;

// The 3D world reports a hit through its return value and fills a record passed by pointer; First
// turns that into the list form Cast works with.
template <>
struct Dim<glm::vec3> {
  using Hit = platform::RaycastHit;
  using World = platform::PhysicsWorld;
  static glm::vec3 Lift(const glm::vec3& v) { return v; }
  // The first hit as a list of none or one, so every form draws alike.
  static std::vector<Hit> First(World& w, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                platform::LayerMask mask) {
    Hit hit;
    if (w.Raycast(origin, direction, &hit, maxDistance, mask)) return {hit};
    return {};
  }
};

// The 2D world returns the record itself, and its conversion to bool tells a hit from a miss.
template <>
struct Dim<glm::vec2> {
  using Hit = platform::RaycastHit2D;
  using World = platform::PhysicsWorld2D;
  static glm::vec3 Lift(const glm::vec2& v) { return {v.x, v.y, 0.f}; }
  static std::vector<Hit> First(World& w, const glm::vec2& origin, const glm::vec2& direction, float maxDistance,
                                platform::LayerMask mask) {
    Hit hit = w.Raycast(origin, direction, maxDistance, mask);
    if (hit) return {hit};
    return {};
  }
};

// Overloaded on the record type so that Cast can collect scene points without knowing the
// dimension.
glm::vec3 PointOf(const platform::RaycastHit& h) { return h.point; }
glm::vec3 PointOf(const platform::RaycastHit2D& h) { return Dim<glm::vec2>::Lift(h.point); }

// Turns the list back into the bool-and-pointer form of the 3D calls. On a miss `*out` is left
// untouched, so a caller must check the result before reading it.
bool First(const std::vector<platform::RaycastHit>& hits, platform::RaycastHit* out) {
  if (hits.empty()) return false;
  if (out) *out = hits.front();
  return true;
}
// A miss gives a default-constructed record, so there is no separate success flag to pass on.
platform::RaycastHit2D First(const std::vector<platform::RaycastHit2D>& hits) {
  return hits.empty() ? platform::RaycastHit2D{} : hits.front();
}
}  // namespace

// Expects `dir` of unit length (or zero), because distances are multiplied straight onto it. On a
// miss it draws one line; on a hit, two lines that meet at the first hit, and then the marks if
// asked for.
void DDraw::DrawCast(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, std::optional<float> firstHit,
                     const std::vector<glm::vec3>& points, bool markPoints, const CastColors& colors,
                     std::optional<float> existTime) {
  // Bad input was refused (and logged) by the physics world; nothing to draw.
  const glm::vec3 finiteCheck = origin + dir;
  // Adding origin and direction lets one test per axis catch NaN or infinity in either. An
  // infinite `maxDistance` is allowed through, since it is cut to a drawable length below; only
  // NaN is refused.
  if (!std::isfinite(finiteCheck.x) || !std::isfinite(finiteCheck.y) || !std::isfinite(finiteCheck.z) ||
      std::isnan(maxDistance))
    return;
  platform::Color hitColor = defaultColorRaycast, missColor = defaultColorRaycastMiss,
                  afterColor = defaultColorRaycastAfterHit;
  // A miss colour counts only together with a hit colour. Hit (1,0.5,0,1) alone gives miss
  // (0,0.5,1,1) and after-hit (0,0.5,1,0.05).
  if (colors.hit) {
    hitColor = *colors.hit;
    missColor = colors.miss ? *colors.miss : Reverse(hitColor, hitColor.a);
    afterColor = colors.miss ? *colors.miss : Reverse(hitColor, 0.05f);
  }
  // A negative distance becomes 0 and an infinite one becomes kDrawFar. This limits the drawing
  // alone; the cast has already run with the caller's distance.
  const float length = std::min(std::max(maxDistance, 0.f), kDrawFar);
  const glm::vec3 end = origin + dir * length;
  if (!firstHit) {
    DrawLine(origin, end, missColor, existTime);
    return;
  }
  // The split is held within the drawn length: for a ray of length 10 hit at 4, the parts run 0 to
  // 4 and 4 to 10. A hit at 12000 on an endless ray puts the split at 10000, so the second part
  // has no length.
  const glm::vec3 at = origin + dir * std::min(*firstHit, length);
  DrawLine(origin, at, hitColor, existTime);
  DrawLine(at, end, afterColor, existTime);
  // Marks go at the hit points themselves and are not limited to the drawn length.
  if (markPoints)
    for (const glm::vec3& p : points) DrawPoint(p, colors.point.value_or(defaultColorPoint), existTime);
}

// Casts in the current engine's world (none: no hits), then draws the ray
// from the hits (nearest first): the distance of the first hit splits it,
// and every hit is marked when `markPoints`.
template <class Vec, class Hit>
std::vector<Hit> DDraw::Cast(const Vec& origin, const Vec& direction, float maxDistance, platform::LayerMask mask,
                             bool all, bool markPoints, const CastColors& colors, std::optional<float> existTime) {
  using D = Dim<Vec>;
  platform::Engine* e = platform::Engine::CurrentOrNull();
  // With no engine the world is null and the list stays empty, so the caller gets a miss and the
  // ray is handled in the miss colour.
  typename D::World* w = e ? &e->System<typename D::World>() : nullptr;
  std::vector<Hit> hits;
  // The world receives the direction as the caller gave it; normalizing is done further down, for
  // the drawing only, so it cannot change the result.
  if (w)
    hits = all ? w->RaycastAll(origin, direction, maxDistance, mask)
               : D::First(*w, origin, direction, maxDistance, mask);
  std::vector<glm::vec3> points;
  if (markPoints)
    for (const Hit& h : hits) points.push_back(PointOf(h));
  // `hits.front()` stands for the nearest hit, so the split depends on the list being ordered by
  // distance. An empty list passes no distance, which DrawCast takes as a miss.
  DrawCast(D::Lift(origin), D::Lift(Unit(direction)), maxDistance,
           hits.empty() ? std::nullopt : std::optional<float>(hits.front().distance), points, markPoints, colors,
           existTime);
  return hits;
}

namespace {
using Hit3 = platform::RaycastHit;
using Hit2 = platform::RaycastHit2D;

// A ray towards an end point: its unit direction and its length.
template <class Vec>
struct Toward {
  // From (1,0) to (4,4) this gives direction (0.6,0.8) and length 5. Equal points give a zero
  // direction and length 0.
  Toward(const Vec& from, const Vec& to) : dir(Unit(to - from)), length(glm::length(to - from)) {}
  Vec dir;
  float length;
};
}  // namespace

// 3D.
bool DDraw::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, Hit3* hit,
                    platform::LayerMask mask, const CastColors& colors, std::optional<float> existTime) {
  // `Hit` appears only in the return type and cannot be deduced, so both template arguments are
  // spelled out; they must match the pairing in Dim. The two flags are `all`, then `markPoints`.
  return First(Cast<glm::vec3, Hit3>(origin, direction, maxDistance, mask, false, false, colors, existTime), hit);
}
bool DDraw::RaycastP(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, Hit3* hit,
                     platform::LayerMask mask, const CastColors& colors, std::optional<float> existTime) {
  return First(Cast<glm::vec3, Hit3>(origin, direction, maxDistance, mask, false, true, colors, existTime), hit);
}
std::vector<Hit3> DDraw::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                    platform::LayerMask mask, const CastColors& colors,
                                    std::optional<float> existTime) {
  // The whole list is returned, but the drawing shows just the first hit, as the change of colour
  // along the ray.
  return Cast<glm::vec3, Hit3>(origin, direction, maxDistance, mask, true, false, colors, existTime);
}
std::vector<Hit3> DDraw::RaycastAllP(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                     platform::LayerMask mask, const CastColors& colors,
                                     std::optional<float> existTime) {
  // Marks each returned hit, including those beyond the colour change.
  return Cast<glm::vec3, Hit3>(origin, direction, maxDistance, mask, true, true, colors, existTime);
}

// 2D.
Hit2 DDraw::Raycast2D(const glm::vec2& origin, const glm::vec2& direction, float maxDistance,
                      platform::LayerMask mask, const CastColors& colors, std::optional<float> existTime) {
  // Picks the First overload without an output pointer, so a miss comes back as an empty record.
  return First(Cast<glm::vec2, Hit2>(origin, direction, maxDistance, mask, false, false, colors, existTime));
}
Hit2 DDraw::Raycast2DP(const glm::vec2& origin, const glm::vec2& direction, float maxDistance,
                       platform::LayerMask mask, const CastColors& colors, std::optional<float> existTime) {
  return First(Cast<glm::vec2, Hit2>(origin, direction, maxDistance, mask, false, true, colors, existTime));
}
std::vector<Hit2> DDraw::RaycastAll2D(const glm::vec2& origin, const glm::vec2& direction, float maxDistance,
                                      platform::LayerMask mask, const CastColors& colors,
                                      std::optional<float> existTime) {
  return Cast<glm::vec2, Hit2>(origin, direction, maxDistance, mask, true, false, colors, existTime);
}
std::vector<Hit2> DDraw::RaycastAll2DP(const glm::vec2& origin, const glm::vec2& direction, float maxDistance,
                                       platform::LayerMask mask, const CastColors& colors,
                                       std::optional<float> existTime) {
  // The marks are lifted to z = 0 like the ray, so they lie on it in the scene.
  return Cast<glm::vec2, Hit2>(origin, direction, maxDistance, mask, true, true, colors, existTime);
}

// Towards an end point: the same forms over the ray's direction and length.
bool DDraw::Raycast(const glm::vec3& origin, EndPoint end, Hit3* hit, platform::LayerMask mask,
                    const CastColors& colors, std::optional<float> existTime) {
  const Toward r(origin, end.end);
  // The float length selects the direction overload, so this does not call itself. The cast length
  // is the distance between the points, so the ray ends at `end`.
  return Raycast(origin, r.dir, r.length, hit, mask, colors, existTime);
}
bool DDraw::RaycastP(const glm::vec3& origin, EndPoint end, Hit3* hit, platform::LayerMask mask,
                     const CastColors& colors, std::optional<float> existTime) {
  const Toward r(origin, end.end);
  return RaycastP(origin, r.dir, r.length, hit, mask, colors, existTime);
}
std::vector<Hit3> DDraw::RaycastAll(const glm::vec3& origin, EndPoint end, platform::LayerMask mask,
                                    const CastColors& colors, std::optional<float> existTime) {
  const Toward r(origin, end.end);
  // The after-hit part also stops at the end point, because the drawing uses the same length as
  // the cast.
  return RaycastAll(origin, r.dir, r.length, mask, colors, existTime);
}
std::vector<Hit3> DDraw::RaycastAllP(const glm::vec3& origin, EndPoint end, platform::LayerMask mask,
                                     const CastColors& colors, std::optional<float> existTime) {
  const Toward r(origin, end.end);
  return RaycastAllP(origin, r.dir, r.length, mask, colors, existTime);
}
Hit2 DDraw::Raycast2D(const glm::vec2& origin, EndPoint2D end, platform::LayerMask mask, const CastColors& colors,
                      std::optional<float> existTime) {
  const Toward r(origin, end.end);
  // Toward deduces its dimension from the arguments, so the 2D forms measure in x and y alone.
  return Raycast2D(origin, r.dir, r.length, mask, colors, existTime);
}
Hit2 DDraw::Raycast2DP(const glm::vec2& origin, EndPoint2D end, platform::LayerMask mask, const CastColors& colors,
                       std::optional<float> existTime) {
  const Toward r(origin, end.end);
  return Raycast2DP(origin, r.dir, r.length, mask, colors, existTime);
}
std::vector<Hit2> DDraw::RaycastAll2D(const glm::vec2& origin, EndPoint2D end, platform::LayerMask mask,
                                      const CastColors& colors, std::optional<float> existTime) {
  const Toward r(origin, end.end);
  return RaycastAll2D(origin, r.dir, r.length, mask, colors, existTime);
}
std::vector<Hit2> DDraw::RaycastAll2DP(const glm::vec2& origin, EndPoint2D end, platform::LayerMask mask,
                                       const CastColors& colors, std::optional<float> existTime) {
  const Toward r(origin, end.end);
  // Direction and length come from the same difference, so multiplying them leads back to the end
  // point, up to rounding.
  return RaycastAll2DP(origin, r.dir, r.length, mask, colors, existTime);
}

}  // namespace havrik
