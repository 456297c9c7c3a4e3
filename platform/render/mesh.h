// Meshes: vertex positions, optional normals, texture coordinates and
// colours, and a triangle list (three indices per triangle).
//
// A mesh asset is a built-in primitive, a glTF model under the content
// folder, or geometry given in the JSON or by code:
//   {"id": "brickMesh", "class": "Mesh", "fields": {"primitive": "Cube"}}
//   {"id": "coinMesh",  "class": "Mesh", "fields": {"model": "models/coin.gltf"}}
//   {"id": "tri", "class": "Mesh", "fields": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0,1,2]}}
// Primitives are unit sized and centred: cube 1 x 1 x 1, sphere diameter 1,
// cylinder height 2 and diameter 1, capsule height 2 and diameter 1, plane
// 10 x 10 facing +Y, quad 1 x 1 facing -Z (seen from a camera looking +Z).
//
// Normals are computed (smooth, area weighted) when none are given. A mesh
// whose triangles refer past its vertices (mid-way through an edit) is
// skipped when drawing until the edit is complete.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/scene/asset.h"
#include "platform/base/color.h"
#include "platform/object/fields.h"

namespace platform {

enum class PrimitiveType { None = 0, Cube, Sphere, Cylinder, Capsule, Plane, Quad };

class Mesh : public Asset {
  RS_OBJECT(Mesh, Asset)

 public:
  PrimitiveType primitive = PrimitiveType::None;
  std::string model;  // glTF (.gltf or .glb) relative to the content root

  void VisitFields(FieldVisitor& v) override;
  // Builds the primitive or loads the model when no geometry is set.
  void OnEnable() override;

  // A shared, read-only built-in primitive.
  static Mesh& Builtin(PrimitiveType type);
  // Geometry of a primitive written into this mesh.
  void BuildPrimitive(PrimitiveType type);
  // Loads a glTF file (first mesh, all its primitives); false (logged) on failure.
  bool LoadGltf(const std::string& file);

  const std::vector<glm::vec3>& Vertices() const { return vertices_; }
  const std::vector<glm::vec3>& Normals() const { return normals_; }
  const std::vector<glm::vec2>& Uvs() const { return uvs_; }
  const std::vector<Color>& Colors() const { return colors_; }
  const std::vector<int32_t>& Triangles() const { return triangles_; }
  int VertexCount() const { return static_cast<int>(vertices_.size()); }

  void SetVertices(std::vector<glm::vec3> vertices);
  void SetNormals(std::vector<glm::vec3> normals);
  void SetUvs(std::vector<glm::vec2> uvs);
  void SetColors(std::vector<Color> colors);
  void SetTriangles(std::vector<int32_t> triangles);
  void Clear();
  void RecalculateNormals();
  // True when every index refers to a vertex and the count is a multiple of 3.
  bool Valid() const;
  glm::vec3 BoundsMin() const;
  glm::vec3 BoundsMax() const;

  uint64_t Version() const { return version_; }

 private:
  std::vector<glm::vec3> vertices_;
  std::vector<glm::vec3> normals_;
  std::vector<glm::vec2> uvs_;
  std::vector<Color> colors_;
  std::vector<int32_t> triangles_;
  uint64_t version_ = 1;
};

}  // namespace platform

RS_ENUM_NAMES(platform::PrimitiveType, {"None", 0}, {"Cube", 1}, {"Sphere", 2}, {"Cylinder", 3},
              {"Capsule", 4}, {"Plane", 5}, {"Quad", 6});
