/*
 * Builds circles, rings and their sectors out of the fan and quad calls of MeshGenerator. A sector
 * is sampled at sidesN angles with both ends included, so n samples make n - 1 wedges or quads.
 * Full shapes are the 0 to 360 degree case.
 */
#include "game/content/geometry_generator.h"

#include "havrik/blocks/helper.h"
#include "havrik/core/dlog.h"
#include "platform/object/scene_object.h"

namespace game {

RS_REGISTER(GeometryGenerator);  // abstract: found by name, never made

namespace {
glm::vec3 At(float angle, float radius) { return glm::vec3(havrik::Helper::AngleVec(angle, radius), 0.f); }
}  // namespace

bool GeometryGenerator::EnoughSides(int sidesN) {
  if (sidesN >= 2) return true;
  havrik::DLog::Error(Object().Name() + ": " + Type().name + ": a shape needs at least 2 sides, got " +
                          std::to_string(sidesN),
                      this);
  return false;
}

void GeometryGenerator::GenerateCircle(float R, int sidesN) { GenerateCircleSector(R, 0, 360, sidesN); }

void GeometryGenerator::GenerateCircleSector(float R, float angStart, float angEnd, int sidesN) {
  maxVertices = 3 * sidesN + 1;
  if (!EnoughSides(sidesN)) return;
  AddTriangleFan(glm::vec3(0.f));
  for (int i = 0; i < sidesN; ++i) {
    // Dividing by sidesN - 1 lands the last point on angEnd: 4 sides over 0..360 give 0, 120, 240
    // and 360. EnoughSides has already ruled out the zero divisor at sidesN = 1.
    const float t = static_cast<float>(i) / static_cast<float>(sidesN - 1);
    AddTriangleFan(At(angStart + (angEnd - angStart) * t, R));
  }
}

void GeometryGenerator::GenerateRing(float R0, float R1, int sidesN) { GenerateRingSector(R0, R1, 0, 360, sidesN); }

void GeometryGenerator::GenerateRingSector(float R0, float R1, float angStart, float angEnd, int sidesN) {
  maxVertices = 4 * sidesN + 1;
  if (!EnoughSides(sidesN)) return;
  auto angle = [&](int k) {
    return angStart + (angEnd - angStart) * static_cast<float>(k) / static_cast<float>(sidesN - 1);
  };
  for (int k = 1; k < sidesN; ++k) {
    const float p = angle(k - 1), q = angle(k);
    // Corners run round the quad's outline, as AddQuad needs; neighbouring quads repeat their
    // common edge.
    AddQuad(At(p, R0), At(p, R1), At(q, R1), At(q, R0));
  }
}

}  // namespace game
