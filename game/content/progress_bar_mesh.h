// ProgressBarMesh: a circular progress bar, a ring sector from R0 to R1
// that ends at +x and reaches back clockwise by 360 degrees times `value`
// (0..1). Rebuilt after the frame's updates when the value has moved by
// more than 0.005 since the last build; until then the authored mesh stays.
#pragma once
#include "game/content/geometry_generator.h"
#include "havrik/blocks/typed_references.h"

namespace game {

class ProgressBarMesh : public GeometryGenerator {
  RS_OBJECT(ProgressBarMesh, GeometryGenerator)

 public:
  static constexpr int kSides = 64;
  static constexpr float kRebuildStep = 0.005f;

  float R0 = 0;
  float R1 = 1;
  havrik::FloatReference value;

  void VisitFields(platform::FieldVisitor& v) override;
  void LateUpdate() override;

 protected:
  void ConstructMesh() override;

 private:
  float valueOld = 0;
};

}  // namespace game
