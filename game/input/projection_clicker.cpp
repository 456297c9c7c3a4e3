/*
 * Offers touches as world points in two ways. Start binds GetCursorPos as the source of
 * cursorTarget, so that value is computed from the touches when asked for, while Update raises a
 * trigger for each touch that begins or ends. Both go through WorldPoint with the same depth.
 */
#include "game/input/projection_clicker.h"

#include "havrik/blocks/input_helper.h"
#include "platform/render/camera.h"

namespace game {

RS_REGISTER(ProjectionClicker);

void ProjectionClicker::Start() {
  if (platform::Camera* main = platform::Camera::Main()) _camera.Reset(main);
  if (havrik::Vector2InstantVariable* target = cursorTarget.Get())
    target->instant.SetSource(havrik::Delegate<glm::vec2()>::Bind<&ProjectionClicker::GetCursorPos>(this));
}

glm::vec3 ProjectionClicker::WorldPoint(glm::vec2 screen, float depth) const {
  // Falls back to the current main camera when Start found none; with no camera at all the result
  // is the origin.
  platform::Camera* cam = _camera.Get();
  if (!cam) cam = platform::Camera::Main();
  if (!cam) return glm::vec3(0);
  return cam->ScreenToWorldPoint(glm::vec3(screen, depth));
}

glm::vec2 ProjectionClicker::GetCursorPos() const {
  const std::vector<platform::Touch> touches = havrik::InputHelper::GetTouches();
  if (touches.empty()) return {0, 0};
  const glm::vec3 w = WorldPoint(touches.front().position, distance);
  return {w.x, w.y};
}

void ProjectionClicker::Update() {
  for (const platform::Touch& t : havrik::InputHelper::GetTouches()) {
    const bool began = t.phase == platform::TouchPhase::Began;
    const bool endedNow = t.phase == platform::TouchPhase::Ended;
    if (!began && !endedNow) continue;
    const glm::vec3 w = WorldPoint(t.position, distance);
    if (began)
      if (havrik::Vector2Trigger* trig = onBegan.Get()) trig->Raise(this, {w.x, w.z});
    if (endedNow)
      if (havrik::Vector2Trigger* trig = onEnded.Get()) trig->Raise(this, {w.x, w.z});
  }
}

}  // namespace game
