// Copies its object's position, rotation and scale to or from shared
// 3-vector references every frame, each part by its own style.
#pragma once
#include "havrik/blocks/typed_references.h"
#include "platform/object/component.h"

namespace game {

class TransformExtended : public platform::Component {
  RS_OBJECT(TransformExtended, platform::Component)

 public:
  enum class UpdaterStyle : int32_t { DoNothing = 0, SetGlobal = 1, SetLocal = 2, ReadGlobal = 3, ReadLocal = 4 };

  UpdaterStyle updPosition = UpdaterStyle::DoNothing;
  UpdaterStyle updRotation = UpdaterStyle::DoNothing;
  UpdaterStyle updScale = UpdaterStyle::DoNothing;
  havrik::Vector3Reference position;
  havrik::Vector3Reference rotation;  // Euler angles, degrees
  havrik::Vector3Reference scale;

  void VisitFields(platform::FieldVisitor& v) override;
  void Update() override;

  // Degrees of each axis brought into [0, 360).
  static glm::vec3 NormalizedAngles(const glm::vec3& degrees);
};

}  // namespace game

RS_ENUM_NAMES(game::TransformExtended::UpdaterStyle, {"DoNothing", 0}, {"SetGlobal", 1}, {"SetLocal", 2},
              {"ReadGlobal", 3}, {"ReadLocal", 4});
