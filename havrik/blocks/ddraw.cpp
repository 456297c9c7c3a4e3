#include "havrik/blocks/ddraw.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "havrik/core/framework_extensions.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_2d.h"

namespace havrik {

RS_REGISTER(DDraw);

float DDraw::DefaultTime() {
  platform::Engine* e = platform::Engine::CurrentOrNull();
  return e ? e->GetTime().DeltaTime() * dtRedux : 0.f;
}

void DDraw::DrawSomething(DType type, End from, End to, const platform::Color& color, std::optional<float> existTime) {
  DDraw* self = Instance();
  if (!self) return;
  DebugObject d;
  d.type = type;
  d.timeLeft = existTime ? *existTime : DefaultTime();
  d.color = color;
  if (from.object) {
    d.localFrom = true;
    d.from.Reset(from.object);
  }
  if (to.object) {
    d.localTo = true;
    d.to.Reset(to.object);
  }
  d.fromPos = from.offset;
  d.toPos = to.offset;
  FrameworkExtensions::PopulateOrGrow(self->objects, std::optional<DebugObject>(std::move(d)));
}

void DDraw::DrawLine(End from, End to, std::optional<platform::Color> color, std::optional<float> existTime) {
  DrawSomething(DType::Line, from, to, color.value_or(defaultColorLine), existTime);
}
void DDraw::DrawArrow(End from, End to, std::optional<platform::Color> color, std::optional<float> existTime) {
  DrawSomething(DType::Arrow, from, to, color.value_or(defaultColorArrow), existTime);
}
void DDraw::DrawPoint(End at, std::optional<platform::Color> color, std::optional<float> existTime) {
  DrawSomething(DType::Point, at, End(glm::vec3(0.f)), color.value_or(defaultColorPoint), existTime);
}
void DDraw::DrawDirection(const glm::vec3& direction, End from, std::optional<platform::Color> color,
                          std::optional<float> existTime) {
  DrawDirection(direction, from, true, color, existTime);
}
void DDraw::DrawDirection(const glm::vec3& direction, End from, bool local, std::optional<platform::Color> color,
                          std::optional<float> existTime) {
  const float len = glm::length(direction);
  const glm::vec3 d = len > 0 ? direction / len : direction;
  End to(d);
  if (local) to.object = from.object;  // turned by the object's axes when drawn
  DrawSomething(DType::Direction, from, to, color.value_or(defaultColorDirection), existTime);
}

glm::vec3 DDraw::DebugObject::Start() const {
  if (localFrom && from) return from->GetTransform().TransformPoint(fromPos);
  return fromPos;
}
glm::vec3 DDraw::DebugObject::Finish() const {
  if (localTo && to) return to->GetTransform().TransformPoint(toPos);
  return toPos;
}

void DDraw::PointLines(const glm::vec3& p, float s, const platform::Color& c, float t, DebugLineStore& store) {
  const glm::vec3 l = p - glm::vec3(s, 0, 0), r = p + glm::vec3(s, 0, 0);
  const glm::vec3 d = p - glm::vec3(0, s, 0), u = p + glm::vec3(0, s, 0);
  const glm::vec3 b = p - glm::vec3(0, 0, s), f = p + glm::vec3(0, 0, s);
  store.Add(l, r, c, t);
  store.Add(d, u, c, t);
  store.Add(b, f, c, t);
  for (const glm::vec3& pole : {u, d})
    for (const glm::vec3& e : {l, r, f, b}) store.Add(pole, e, c, t);
  for (const glm::vec3& side : {l, r})
    for (const glm::vec3& e : {f, b}) store.Add(side, e, c, t);
}

void DDraw::HeadLines(const glm::vec3& start, const glm::vec3& end, float length, float cavity, float height,
                      const platform::Color& c, float t, DebugLineStore& store) {
  const glm::vec3 span = end - start;
  const float len = glm::length(span);
  if (!(len > 0)) return;
  const glm::vec3 n = span / len;
  // Axes of the rotation looking along n (world up, unless n is vertical).
  glm::vec3 up(0, 1, 0);
  if (std::fabs(glm::dot(up, n)) > 0.999f) up = glm::vec3(0, 0, 1);
  const glm::vec3 right = glm::normalize(glm::cross(up, n));
  const glm::vec3 u = glm::cross(n, right);
  const glm::vec3 base = end - n * length;
  const glm::vec3 notch = end - n * cavity;
  const glm::vec3 corners[4] = {base + u * height, base - u * height, base + right * height, base - right * height};
  for (const glm::vec3& k : corners) store.Add(end, k, c, t);
  for (const glm::vec3& k : corners) store.Add(notch, k, c, t);
}

bool DDraw::DebugObject::Update(float delta, DebugLineStore& store) {
  if (timeLeft < 0 || (localFrom && !from) || (localTo && !to)) return false;
  timeLeft -= delta;
  const glm::vec3 s = Start();
  switch (type) {
    case DType::Point:
      PointLines(s, pointSize, color, delta, store);
      break;
    case DType::Line:
      store.Add(s, Finish(), color, delta);
      break;
    case DType::Arrow: {
      const glm::vec3 e = Finish();
      store.Add(s, e, color, delta);
      HeadLines(s, e, arrowLength, arrowCavity, arrowHeight, color, delta, store);
      break;
    }
    case DType::Direction: {
      const glm::vec3 d = localTo && to ? to->GetTransform().TransformDirection(toPos) : toPos;
      const glm::vec3 e = s + directionLength * d;
      store.Add(s, e, color, delta);
      HeadLines(s, e, directionArrowLength, directionArrowCavity, arrowHeight, color, delta, store);
      break;
    }
  }
  return true;
}

void DDraw::LateUpdate() {
  DebugLineStore& store = GetEngine().System<DebugLineStore>();
  const float delta = GetEngine().GetTime().DeltaTime();
  for (size_t i = objects.size(); i-- > 0;) {
    if (!objects[i]) continue;
    if (!objects[i]->Update(delta, store)) objects[i].reset();
  }
}

void DDraw::ControlNumber(platform::Component* mono, float number, int index, bool timeSinceStartup) {
  DDraw* self = Instance();
  if (!self || !mono || index < 0) return;
  NumberCurves* nc = nullptr;
  for (auto& c : self->curves)
    if (c && c->mono.Get() == mono) nc = &*c;
  if (!nc) {
    NumberCurves fresh;
    fresh.mono.Reset(mono);
    nc = &*self->curves[FrameworkExtensions::PopulateOrGrow(self->curves, std::optional<NumberCurves>(std::move(fresh)))];
  }
  while (nc->curves.size() <= static_cast<size_t>(index))
    nc->curves.push_back(platform::Curve({platform::Keyframe{0, 0, 0, 0}}));
  platform::Curve& curve = nc->curves[static_cast<size_t>(index)];
  const float time = timeSinceStartup
                         ? static_cast<float>(self->GetEngine().GetTime().RealtimeSinceStartup())
                         : (curve.Keys().empty() ? 0.f : curve.Keys().back().time) + 0.01f;
  curve.MutableKeys().push_back(platform::Keyframe{time, number, 0, 0});
}

}  // namespace havrik

// --- ray casts ---------------------------------------------------------------------------

namespace havrik {

namespace {
// Drawn length of an endless ray: a line to infinity is no line at all.
constexpr float kDrawFar = 10000.f;

platform::Color Reverse(const platform::Color& c, float alpha) { return {1 - c.r, 1 - c.g, 1 - c.b, alpha}; }

glm::vec3 Unit(const glm::vec3& v) {
  const float len = glm::length(v);
  return len > 0 ? v / len : v;  // a non-finite direction stays non-finite: nothing is drawn
}

glm::vec3 To3(const glm::vec2& v) { return {v.x, v.y, 0.f}; }

platform::PhysicsWorld* World3() {
  platform::Engine* e = platform::Engine::CurrentOrNull();
  return e ? &e->System<platform::PhysicsWorld>() : nullptr;
}
platform::PhysicsWorld2D* World2() {
  platform::Engine* e = platform::Engine::CurrentOrNull();
  return e ? &e->System<platform::PhysicsWorld2D>() : nullptr;
}
}  // namespace

void DDraw::DrawCast(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, std::optional<float> firstHit,
                     const std::vector<glm::vec3>& points, bool markPoints, const CastColors& colors,
                     std::optional<float> existTime) {
  // Bad input was refused (and logged) by the physics world; nothing to draw.
  const glm::vec3 finiteCheck = origin + dir;
  if (!std::isfinite(finiteCheck.x) || !std::isfinite(finiteCheck.y) || !std::isfinite(finiteCheck.z) ||
      std::isnan(maxDistance))
    return;
  platform::Color hitColor = defaultColorRaycast, missColor = defaultColorRaycastMiss,
                  afterColor = defaultColorRaycastAfterHit;
  if (colors.hit) {
    hitColor = *colors.hit;
    missColor = colors.miss ? *colors.miss : Reverse(hitColor, hitColor.a);
    afterColor = colors.miss ? *colors.miss : Reverse(hitColor, 0.05f);
  }
  const float length = std::min(std::max(maxDistance, 0.f), kDrawFar);
  const glm::vec3 end = origin + dir * length;
  if (!firstHit) {
    DrawLine(origin, end, missColor, existTime);
    return;
  }
  const glm::vec3 at = origin + dir * std::min(*firstHit, length);
  DrawLine(origin, at, hitColor, existTime);
  DrawLine(at, end, afterColor, existTime);
  if (markPoints)
    for (const glm::vec3& p : points) DrawPoint(p, colors.point.value_or(defaultColorPoint), existTime);
}

namespace {
glm::vec3 PointOf(const platform::RaycastHit& h) { return h.point; }
glm::vec3 PointOf(const platform::RaycastHit2D& h) { return To3(h.point); }

glm::vec2 Unit2(const glm::vec2& v) {
  const float len = glm::length(v);
  return len > 0 ? v / len : v;
}

std::vector<platform::RaycastHit> CastAll3(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                           platform::LayerMask mask) {
  platform::PhysicsWorld* w = World3();
  return w ? w->RaycastAll(origin, direction, maxDistance, mask) : std::vector<platform::RaycastHit>{};
}
std::vector<platform::RaycastHit2D> CastAll2(const glm::vec2& origin, const glm::vec2& direction, float maxDistance,
                                             platform::LayerMask mask) {
  platform::PhysicsWorld2D* w = World2();
  return w ? w->RaycastAll(origin, direction, maxDistance, mask) : std::vector<platform::RaycastHit2D>{};
}
// The first hit as a list of none or one, so every form draws alike.
std::vector<platform::RaycastHit> CastFirst3(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                             platform::LayerMask mask) {
  platform::PhysicsWorld* w = World3();
  platform::RaycastHit hit;
  if (w && w->Raycast(origin, direction, &hit, maxDistance, mask)) return {hit};
  return {};
}
std::vector<platform::RaycastHit2D> CastFirst2(const glm::vec2& origin, const glm::vec2& direction, float maxDistance,
                                               platform::LayerMask mask) {
  platform::PhysicsWorld2D* w = World2();
  platform::RaycastHit2D hit = w ? w->Raycast(origin, direction, maxDistance, mask) : platform::RaycastHit2D{};
  if (hit) return {hit};
  return {};
}
}  // namespace

// Draws a cast from its hits (nearest first): the distance of the first
// hit splits the ray, and every hit is marked when `markPoints`.
template <class Hit>
void DDraw::DrawHits(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, const std::vector<Hit>& hits,
                     bool markPoints, const CastColors& colors, std::optional<float> existTime) {
  std::vector<glm::vec3> points;
  if (markPoints)
    for (const Hit& h : hits) points.push_back(PointOf(h));
  DrawCast(origin, dir, maxDistance, hits.empty() ? std::nullopt : std::optional<float>(hits.front().distance), points,
           markPoints, colors, existTime);
}

std::vector<platform::RaycastHit> DDraw::Cast3(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                               platform::LayerMask mask, bool all, bool markPoints,
                                               const CastColors& colors, std::optional<float> existTime) {
  auto hits = all ? CastAll3(origin, direction, maxDistance, mask) : CastFirst3(origin, direction, maxDistance, mask);
  DrawHits(origin, Unit(direction), maxDistance, hits, markPoints, colors, existTime);
  return hits;
}

std::vector<platform::RaycastHit2D> DDraw::Cast2(const glm::vec2& origin, const glm::vec2& direction,
                                                 float maxDistance, platform::LayerMask mask, bool all,
                                                 bool markPoints, const CastColors& colors,
                                                 std::optional<float> existTime) {
  auto hits = all ? CastAll2(origin, direction, maxDistance, mask) : CastFirst2(origin, direction, maxDistance, mask);
  DrawHits(To3(origin), To3(Unit2(direction)), maxDistance, hits, markPoints, colors, existTime);
  return hits;
}

namespace {
bool First(const std::vector<platform::RaycastHit>& hits, platform::RaycastHit* out) {
  if (hits.empty()) return false;
  if (out) *out = hits.front();
  return true;
}
platform::RaycastHit2D First(const std::vector<platform::RaycastHit2D>& hits) {
  return hits.empty() ? platform::RaycastHit2D{} : hits.front();
}
}  // namespace

// 3D.
bool DDraw::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, platform::RaycastHit* hit,
                    platform::LayerMask mask, const CastColors& colors, std::optional<float> existTime) {
  return First(Cast3(origin, direction, maxDistance, mask, false, false, colors, existTime), hit);
}
bool DDraw::Raycast(const glm::vec3& origin, EndPoint end, platform::RaycastHit* hit, platform::LayerMask mask,
                    const CastColors& colors, std::optional<float> existTime) {
  return Raycast(origin, Unit(end.end - origin), glm::length(end.end - origin), hit, mask, colors, existTime);
}
bool DDraw::RaycastP(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, platform::RaycastHit* hit,
                     platform::LayerMask mask, const CastColors& colors, std::optional<float> existTime) {
  return First(Cast3(origin, direction, maxDistance, mask, false, true, colors, existTime), hit);
}
bool DDraw::RaycastP(const glm::vec3& origin, EndPoint end, platform::RaycastHit* hit, platform::LayerMask mask,
                     const CastColors& colors, std::optional<float> existTime) {
  return RaycastP(origin, Unit(end.end - origin), glm::length(end.end - origin), hit, mask, colors, existTime);
}
std::vector<platform::RaycastHit> DDraw::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                                    float maxDistance, platform::LayerMask mask,
                                                    const CastColors& colors, std::optional<float> existTime) {
  return Cast3(origin, direction, maxDistance, mask, true, false, colors, existTime);
}
std::vector<platform::RaycastHit> DDraw::RaycastAll(const glm::vec3& origin, EndPoint end, platform::LayerMask mask,
                                                    const CastColors& colors, std::optional<float> existTime) {
  return RaycastAll(origin, Unit(end.end - origin), glm::length(end.end - origin), mask, colors, existTime);
}
std::vector<platform::RaycastHit> DDraw::RaycastAllP(const glm::vec3& origin, const glm::vec3& direction,
                                                     float maxDistance, platform::LayerMask mask,
                                                     const CastColors& colors, std::optional<float> existTime) {
  return Cast3(origin, direction, maxDistance, mask, true, true, colors, existTime);
}
std::vector<platform::RaycastHit> DDraw::RaycastAllP(const glm::vec3& origin, EndPoint end, platform::LayerMask mask,
                                                     const CastColors& colors, std::optional<float> existTime) {
  return RaycastAllP(origin, Unit(end.end - origin), glm::length(end.end - origin), mask, colors, existTime);
}

// 2D.
platform::RaycastHit2D DDraw::Raycast2D(const glm::vec2& origin, const glm::vec2& direction, float maxDistance,
                                        platform::LayerMask mask, const CastColors& colors,
                                        std::optional<float> existTime) {
  return First(Cast2(origin, direction, maxDistance, mask, false, false, colors, existTime));
}
platform::RaycastHit2D DDraw::Raycast2D(const glm::vec2& origin, EndPoint2D end, platform::LayerMask mask,
                                        const CastColors& colors, std::optional<float> existTime) {
  return Raycast2D(origin, Unit2(end.end - origin), glm::length(end.end - origin), mask, colors, existTime);
}
platform::RaycastHit2D DDraw::Raycast2DP(const glm::vec2& origin, const glm::vec2& direction, float maxDistance,
                                         platform::LayerMask mask, const CastColors& colors,
                                         std::optional<float> existTime) {
  return First(Cast2(origin, direction, maxDistance, mask, false, true, colors, existTime));
}
platform::RaycastHit2D DDraw::Raycast2DP(const glm::vec2& origin, EndPoint2D end, platform::LayerMask mask,
                                         const CastColors& colors, std::optional<float> existTime) {
  return Raycast2DP(origin, Unit2(end.end - origin), glm::length(end.end - origin), mask, colors, existTime);
}
std::vector<platform::RaycastHit2D> DDraw::RaycastAll2D(const glm::vec2& origin, const glm::vec2& direction,
                                                        float maxDistance, platform::LayerMask mask,
                                                        const CastColors& colors, std::optional<float> existTime) {
  return Cast2(origin, direction, maxDistance, mask, true, false, colors, existTime);
}
std::vector<platform::RaycastHit2D> DDraw::RaycastAll2D(const glm::vec2& origin, EndPoint2D end,
                                                        platform::LayerMask mask, const CastColors& colors,
                                                        std::optional<float> existTime) {
  return RaycastAll2D(origin, Unit2(end.end - origin), glm::length(end.end - origin), mask, colors, existTime);
}
std::vector<platform::RaycastHit2D> DDraw::RaycastAll2DP(const glm::vec2& origin, const glm::vec2& direction,
                                                         float maxDistance, platform::LayerMask mask,
                                                         const CastColors& colors, std::optional<float> existTime) {
  return Cast2(origin, direction, maxDistance, mask, true, true, colors, existTime);
}
std::vector<platform::RaycastHit2D> DDraw::RaycastAll2DP(const glm::vec2& origin, EndPoint2D end,
                                                         platform::LayerMask mask, const CastColors& colors,
                                                         std::optional<float> existTime) {
  return RaycastAll2DP(origin, Unit2(end.end - origin), glm::length(end.end - origin), mask, colors, existTime);
}

}  // namespace havrik
