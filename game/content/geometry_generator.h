// GeometryGenerator: flat shapes for mesh generators, in the local x/y
// plane (z = 0), angles in degrees counter-clockwise from +x. Each sets the
// capacity its shape needs for the next build. Shapes with fewer than two
// sides have no edge to walk and write nothing (logged).
#pragma once
#include "game/content/mesh_generator.h"

namespace game {

class GeometryGenerator : public MeshGenerator {
  RS_OBJECT(GeometryGenerator, MeshGenerator)

 protected:
  // A fan: the centre, then sidesN rim points whose first and last coincide.
  void GenerateCircle(float R, int sidesN);
  void GenerateCircleSector(float R, float angStart, float angEnd, int sidesN);
  // sidesN - 1 quads from inner radius R0 to outer radius R1.
  void GenerateRing(float R0, float R1, int sidesN);
  void GenerateRingSector(float R0, float R1, float angStart, float angEnd, int sidesN);

 private:
  bool EnoughSides(int sidesN);
};

}  // namespace game
