/*
 * Redraws a ring sector as its value changes: LateUpdate decides when, and GenerateMesh calls back
 * into ConstructMesh for the shape.
 */
#include "game/content/progress_bar_mesh.h"

#include <cmath>

namespace game {

RS_REGISTER(ProgressBarMesh);

void ProgressBarMesh::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("R0", R0);
  v.Field("R1", R1);
  v.Field("value", value);
}

// A value of 0.25 spans -90 to 0 degrees; going upwards to 0 keeps the quads counter-clockwise.
void ProgressBarMesh::ConstructMesh() { GenerateRingSector(R0, R1, -360.f * value.Value(), 0, kSides); }

void ProgressBarMesh::LateUpdate() {
  const float v = value.Value();
  // Compares with the last built value, so small steps add up until they trigger a rebuild.
  if (std::fabs(v - valueOld) <= kRebuildStep) return;
  valueOld = v;
  GenerateMesh();
}

}  // namespace game
