// ProjectionClicker: the first touch placed at a fixed depth in front of
// the main camera. Its world (x, y) is the live value of `cursorTarget`;
// touches that begin or end raise onBegan / onEnded with their world (x, z).
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "havrik/blocks/instant_variables.h"
#include "havrik/blocks/vector2_trigger.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace platform {
class Camera;
}

namespace game {

class ProjectionClicker : public platform::Component {
  RS_OBJECT(ProjectionClicker, platform::Component)

 public:
  float distance = 0;
  platform::Ref<havrik::Vector2Trigger> onBegan;
  platform::Ref<havrik::Vector2Trigger> onEnded;
  platform::Ref<havrik::Vector2InstantVariable> cursorTarget;
  platform::Ref<platform::Camera> _camera;

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("distance", distance);
    v.Field("onBegan", onBegan);
    v.Field("onEnded", onEnded);
    v.Field("cursorTarget", cursorTarget);
  }
  void Start() override;
  void Update() override;

  glm::vec2 GetCursorPos() const;
  // The world point of a screen position at `depth` in front of the camera.
  glm::vec3 WorldPoint(glm::vec2 screen, float depth) const;
};

}  // namespace game
