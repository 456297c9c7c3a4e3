// MeshGenerator: owns the mesh of its object (a private copy taken from the
// object's MeshRenderer before the first frame) and rebuilds it from the
// triangles a subclass writes in ConstructMesh(). Meshes carry positions and
// a triangle list only; normals are left to the renderer.
//
// A build sizes its working arrays by `maxVertices` (and six indices per
// vertex); a shape that writes more still gets every vertex (the arrays
// grow), so a wrong capacity costs time, never geometry.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/object/component.h"
#include "platform/render/mesh.h"

namespace game {

class MeshGenerator : public platform::Component {
  RS_OBJECT(MeshGenerator, platform::Component)

 public:
  void Start() override;

  // Rebuilds the mesh: vertices first, then the triangle list.
  void GenerateMesh();
  // The mesh being built into (null before Start or without a MeshRenderer).
  platform::Mesh* GeneratedMesh() const { return mesh_.Get(); }

 protected:
  virtual void ConstructMesh() = 0;

  void AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
  void AddQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d);
  // Appends a vertex joined to vertex 0 and the previous one: a fan around
  // the first vertex of the build, so a fan comes first and alone.
  void AddTriangleFan(const glm::vec3& vert);
  // Appends a pair of vertices; from the second pair on, two triangles join
  // it to the previous pair (previous a, previous b, b) and (previous a, b, a).
  void AddQuadStrip(const glm::vec3& a, const glm::vec3& b);

  int maxVertices = 500;

 private:
  bool FindMesh();
  int AddVertex(const glm::vec3& v);

  platform::Ref<platform::Mesh> mesh_;
  std::vector<glm::vec3> verts;
  std::vector<int32_t> indices;
  int vertsN = 0;
  int indicesN = 0;
};

}  // namespace game
