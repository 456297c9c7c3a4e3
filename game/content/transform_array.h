// A pose store: the world positions and rotations of every child of an
// object, in child order, loaded from one object and written back to it
// (or to another with the same children) later.
#pragma once
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/scene/asset.h"

namespace platform {
class Transform;
}

namespace game {

class TransformArray : public platform::Asset {
  RS_OBJECT(TransformArray, platform::Asset)

 public:
  std::vector<glm::vec3> positions;
  std::vector<glm::quat> rotations;

  void VisitFields(platform::FieldVisitor& v) override;

  void LoadFromParent(const platform::Transform& parent);
  // Children beyond the stored entries keep their poses (logged once per
  // call), so a store made from a smaller parent never reads past its end.
  void SaveToParent(platform::Transform& parent) const;
};

}  // namespace game
