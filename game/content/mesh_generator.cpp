/*
 * Collects a shape's vertices and indices in working arrays, then hands them to the mesh.
 * GenerateMesh empties the arrays, lets ConstructMesh fill them through the add methods, and
 * uploads the result. AddVertex supplies the index from which the other add methods form their
 * triangles.
 */
#include "game/content/mesh_generator.h"

#include "havrik/core/dlog.h"
#include "platform/render/mesh_renderer.h"
#include "platform/object/scene_object.h"

namespace game {

RS_REGISTER(MeshGenerator);  // abstract: found by name, never made

void MeshGenerator::Start() { FindMesh(); }

bool MeshGenerator::FindMesh() {
  // A mesh once found is kept; until then GenerateMesh searches again on every call.
  if (mesh_) return true;
  auto* holder = Object().GetComponent<platform::MeshRenderer>();
  if (!holder) {
    havrik::DLog::Error(Object().Name() + ": " + Type().name + ": no MeshRenderer to build into", this);
    return false;
  }
  mesh_.Reset(holder->GetMesh());
  return static_cast<bool>(mesh_);
}

void MeshGenerator::GenerateMesh() {
  if (!FindMesh()) return;
  verts.clear();
  indices.clear();
  verts.reserve(static_cast<size_t>(maxVertices > 0 ? maxVertices : 0));
  indices.reserve(static_cast<size_t>(maxVertices > 0 ? maxVertices * 6 : 0));
  // The counters must restart with the arrays, since the upload below takes begin() + vertsN as
  // its end.
  vertsN = 0;
  indicesN = 0;
  ConstructMesh();
  platform::Mesh* m = mesh_.Get();
  // The authored mesh's extra streams no longer match the new vertices.
  m->SetNormals({});
  m->SetUvs({});
  m->SetColors({});
  m->SetVertices(std::vector<glm::vec3>(verts.begin(), verts.begin() + vertsN));
  m->SetTriangles(std::vector<int32_t>(indices.begin(), indices.begin() + indicesN));
}

int MeshGenerator::AddVertex(const glm::vec3& v) {
  verts.push_back(v);
  return vertsN++;
}

void MeshGenerator::AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  const int n = AddVertex(a);
  AddVertex(b);
  AddVertex(c);
  indices.insert(indices.end(), {n, n + 1, n + 2});
  indicesN += 3;
}

void MeshGenerator::AddQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d) {
  const int n = AddVertex(a);
  AddVertex(b);
  AddVertex(c);
  AddVertex(d);
  // Splits along the a-c diagonal, so a, b, c, d must follow the outline.
  indices.insert(indices.end(), {n, n + 1, n + 2, n, n + 2, n + 3});
  indicesN += 6;
}

void MeshGenerator::AddTriangleFan(const glm::vec3& vert) {
  const int n = AddVertex(vert);
  // Vertices 0 and 1 only open the fan; vertex 2 adds (0, 1, 2), vertex 3 adds (0, 2, 3).
  if (n > 1) {
    indices.insert(indices.end(), {0, n - 1, n});
    indicesN += 3;
  }
}

void MeshGenerator::AddQuadStrip(const glm::vec3& a, const glm::vec3& b) {
  const int n = AddVertex(a);
  AddVertex(b);
  if (n > 1) {
    // For the second pair n is 2, giving (0, 1, 3) and (0, 3, 2), both wound the same way.
    indices.insert(indices.end(), {n - 2, n - 1, n + 1, n - 2, n + 1, n});
    indicesN += 6;
  }
}

}  // namespace game
