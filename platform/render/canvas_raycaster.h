// Finds the canvas elements under a screen point: every active, enabled
// graphic below this canvas with `raycastTarget` whose rectangle contains
// the point, front first (the reverse of the draw order).
#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "platform/object/component.h"

namespace platform {

class UIGraphic;
class SceneObject;

struct CanvasHit {
  SceneObject* object = nullptr;
  UIGraphic* graphic = nullptr;
  int depth = 0;  // draw index within the canvas; higher is in front
};

class CanvasRaycaster : public Component {
  RS_OBJECT(CanvasRaycaster, Component)

 public:
  // Screen pixels, origin bottom-left (like touches).
  std::vector<CanvasHit> Raycast(glm::vec2 screenPoint) const;
};

}  // namespace platform
