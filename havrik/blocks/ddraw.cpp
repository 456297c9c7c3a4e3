// DDraw's shapes (points, lines, arrows, directions) and number curves;
// the ray casts are in ddraw_casts.cpp.
#include "havrik/blocks/ddraw.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "havrik/core/framework_extensions.h"
#include "platform/core/engine.h"

namespace havrik {

// Static draw calls turn a shape into a DebugObject record and park it in the singleton's
// `objects`. LateUpdate later walks those records, ages them and turns the live ones into line
// segments in the DebugLineStore. Positions of attached shapes are worked out at that point, so
// they track moving objects. ControlNumber is separate: it appends keys to `curves` and draws
// nothing.
RS_REGISTER(DDraw);

// The factor below 1 makes the time run out after a single draw: at a step of 0.02 the shape
// starts with 0.019, is drawn, drops to -0.001 and is removed on the next pass.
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
    // Remembers that an object was given, so a reference that reads null later means the object is
    // gone, not that the end was a world point.
    d.localFrom = true;
    d.from.Reset(from.object);
  }
  if (to.object) {
    d.localTo = true;
    d.to.Reset(to.object);
  }
  d.fromPos = from.offset;
  d.toPos = to.offset;
  // The index returned here is not kept; the record is found again by LateUpdate's walk over the
  // slots.
  FrameworkExtensions::PopulateOrGrow(self->objects, std::optional<DebugObject>(std::move(d)));
}

void DDraw::DrawLine(End from, End to, std::optional<platform::Color> color, std::optional<float> existTime) {
  // The default colour is read now and stored with the shape, while sizes such as arrowLength are
  // read at each draw and so also affect shapes already alive.
  DrawSomething(DType::Line, from, to, color.value_or(defaultColorLine), existTime);
}
void DDraw::DrawArrow(End from, End to, std::optional<platform::Color> color, std::optional<float> existTime) {
  DrawSomething(DType::Arrow, from, to, color.value_or(defaultColorArrow), existTime);
}
void DDraw::DrawPoint(End at, std::optional<platform::Color> color, std::optional<float> existTime) {
  // A point has no second end. The placeholder carries no object, so localTo stays false and
  // cannot end the shape early.
  DrawSomething(DType::Point, at, End(glm::vec3(0.f)), color.value_or(defaultColorPoint), existTime);
}
void DDraw::DrawDirection(const glm::vec3& direction, End from, std::optional<platform::Color> color,
                          std::optional<float> existTime) {
  DrawDirection(direction, from, true, color, existTime);
}
void DDraw::DrawDirection(const glm::vec3& direction, End from, bool local, std::optional<platform::Color> color,
                          std::optional<float> existTime) {
  const float len = glm::length(direction);
  // A zero direction stays zero instead of becoming NaN; it then draws as a segment of no length,
  // without a head.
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

// Draws 15 segments: three axes through `p`, eight edges from the top and bottom poles to the four
// side corners, and the four edges joining those corners. `s` is the half-width, so size 1 spans 2
// units.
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

// Four corners sit `length` behind the tip and are joined to the tip and to a notch `cavity`
// behind it. With length 1, cavity 0.8, height 0.3 and a ray from the origin to (0,0,5), the
// corners are (0,±0.3,4) and (±0.3,0,4), and the notch is (0,0,4.2).
void DDraw::HeadLines(const glm::vec3& start, const glm::vec3& end, float length, float cavity, float height,
                      const platform::Color& c, float t, DebugLineStore& store) {
  const glm::vec3 span = end - start;
  const float len = glm::length(span);
  // Written as a negation so that a NaN length is refused along with zero.
  if (!(len > 0)) return;
  const glm::vec3 n = span / len;
  // Axes of the rotation looking along n (world up, unless n is vertical).
  glm::vec3 up(0, 1, 0);
  // Near the vertical the cross product with world up shrinks to almost nothing and could not be
  // normalized.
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
  // Time is tested before it is reduced, so a shape given 0 seconds is still drawn once.
  if (timeLeft < 0 || (localFrom && !from) || (localTo && !to)) return false;
  timeLeft -= delta;
  const glm::vec3 s = Start();
  switch (type) {
    case DType::Point:
      // Segments last `delta` because they are added anew on every pass.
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
      // `toPos` is a direction here, so Finish(), which would transform it as a point, is not
      // used.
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
    // Emptying the slot instead of erasing it keeps the other indices valid.
    if (!objects[i]->Update(delta, store)) objects[i].reset();
  }
}

void DDraw::ControlNumber(platform::Component* mono, float number, int index, bool timeSinceStartup) {
  DDraw* self = Instance();
  if (!self || !mono || index < 0) return;
  NumberCurves* nc = nullptr;
  for (auto& c : self->curves)
    if (c && c->mono.Get() == mono) nc = &*c;
  // First number from this component: the new record's slot is looked up by the index
  // PopulateOrGrow returns.
  if (!nc) {
    NumberCurves fresh;
    fresh.mono.Reset(mono);
    nc = &*self->curves[FrameworkExtensions::PopulateOrGrow(self->curves, std::optional<NumberCurves>(std::move(fresh)))];
  }
  // Creates the missing curves up to `index`, each starting with a key at (0, 0); index 2 on a new
  // component makes three.
  while (nc->curves.size() <= static_cast<size_t>(index))
    nc->curves.push_back(platform::Curve({platform::Keyframe{0, 0, 0, 0}}));
  platform::Curve& curve = nc->curves[static_cast<size_t>(index)];
  // Without real time, keys are spaced 0.01 apart: the first number on a new curve lands at 0.01,
  // the next at 0.02.
  const float time = timeSinceStartup
                         ? static_cast<float>(self->GetEngine().GetTime().RealtimeSinceStartup())
                         : (curve.Keys().empty() ? 0.f : curve.Keys().back().time) + 0.01f;
  curve.MutableKeys().push_back(platform::Keyframe{time, number, 0, 0});
}

}  // namespace havrik
