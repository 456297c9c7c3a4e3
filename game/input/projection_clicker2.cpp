/*
 * Finds where the first touch lands on a set of colliders. GetCursorWorldPos places the touch at a
 * given depth, and GetCursorPos calls it twice to get a ray and casts that ray. Start binds the
 * result to cursorTarget, and Update sends the same result with the triggers.
 */
#include "game/input/projection_clicker2.h"

#include <glm/geometric.hpp>

#include "havrik/blocks/input_helper.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"

namespace game {

RS_REGISTER(ProjectionClicker2);

void ProjectionClicker2::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("axis", axis);
  v.Field("planeMask", planeMask);
  v.Field("distance0", distance0);
  v.Field("distanceMax", distanceMax);
  v.Field("onBegan", onBegan);
  v.Field("onEnded", onEnded);
  v.Field("cursorTarget", cursorTarget);
}

void ProjectionClicker2::Start() {
  if (platform::Camera* main = platform::Camera::Main()) _camera.Reset(main);
  if (havrik::Vector2InstantVariable* target = cursorTarget.Get())
    target->instant.SetSource(havrik::Delegate<glm::vec2()>::Bind<&ProjectionClicker2::GetCursorPos>(this));
}

glm::vec3 ProjectionClicker2::GetCursorWorldPos(float distance) const {
  const std::vector<platform::Touch> touches = havrik::InputHelper::GetTouches();
  if (touches.empty()) return glm::vec3(0);
  platform::Camera* cam = _camera.Get();
  if (!cam) cam = platform::Camera::Main();
  if (!cam) return glm::vec3(0);
  return cam->ScreenToWorldPoint(glm::vec3(touches.front().position, distance));
}

// Every failure gives (0, 0), which callers can't tell from a real hit at the origin.
glm::vec2 ProjectionClicker2::GetCursorPos() const {
  if (havrik::InputHelper::GetTouches().empty()) return {0, 0};
  const glm::vec3 a = GetCursorWorldPos(distance0);
  const glm::vec3 b = GetCursorWorldPos(distanceMax);
  const glm::vec3 dir = b - a;
  // Without a camera both points are the origin, and equal depths also make them coincide; either
  // way there is no direction to cast along.
  if (glm::length(dir) <= 0) return {0, 0};
  platform::RaycastHit hit;
  // The cast starts at the near point, so its length is the difference: depths 1 and 50 give 49.
  if (!GetEngine().System<platform::PhysicsWorld>().Raycast(a, dir, &hit, distanceMax - distance0, planeMask))
    return {0, 0};
  return axis == Axis::XZ ? glm::vec2(hit.point.x, hit.point.z) : glm::vec2(hit.point.x, hit.point.y);
}

void ProjectionClicker2::Update() {
  for (const platform::Touch& t : havrik::InputHelper::GetTouches()) {
    const bool began = t.phase == platform::TouchPhase::Began;
    const bool endedNow = t.phase == platform::TouchPhase::Ended;
    if (!began && !endedNow) continue;
    if (began)
      if (havrik::Vector2Trigger* trig = onBegan.Get()) trig->Raise(this, GetCursorPos());
    if (endedNow)
      if (havrik::Vector2Trigger* trig = onEnded.Get()) trig->Raise(this, GetCursorPos());
  }
}

}  // namespace game
