// ProjectionClicker2: the camera ray through the first touch, from depth
// distance0 to distanceMax, cast onto the colliders of `planeMask`. The hit
// point's (x, z) or (x, y), by `axis`, is the live value of `cursorTarget`
// ((0, 0) with no touch or no hit); touches that begin or end raise
// onBegan / onEnded with that value.
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "havrik/blocks/instant_variables.h"
#include "havrik/blocks/vector2_trigger.h"
#include "platform/core/engine.h"

namespace platform {
class Camera;
}

namespace game {

class ProjectionClicker2 : public platform::Component {
  RS_OBJECT(ProjectionClicker2, platform::Component)

 public:
  enum class Axis { XY = 0, XZ = 1 };
  Axis axis = Axis::XY;
  platform::LayerMask planeMask;
  float distance0 = 0;
  float distanceMax = 0;
  platform::Ref<havrik::Vector2Trigger> onBegan;
  platform::Ref<havrik::Vector2Trigger> onEnded;
  platform::Ref<havrik::Vector2InstantVariable> cursorTarget;
  platform::Ref<platform::Camera> _camera;

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  glm::vec3 GetCursorWorldPos(float distance) const;
  glm::vec2 GetCursorPos() const;
};

}  // namespace game

RS_ENUM_NAMES(game::ProjectionClicker2::Axis, {"XY", 0}, {"XZ", 1});
