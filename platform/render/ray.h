// A half-line in world space: what a camera casts through a screen point and
// what ray casts take. Direction is unit length when made by the engine.
#pragma once
#include <glm/vec3.hpp>

namespace platform {

struct Ray {
  glm::vec3 origin{0.f};
  glm::vec3 direction{0.f, 0.f, 1.f};
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace platform
