/*
 * Maps an asset's instance id to a device handle, together with the version uploaded and a
 * reference to the asset. The two lookups return the stored handle while the version matches, and
 * otherwise convert and upload the data first. Sweep uses the reference to find entries whose
 * asset is gone, and Release empties both maps. The same device has to be passed throughout, as
 * handles belong to it.
 */
#include "platform/render/detail/gpu_asset_cache.h"

#include <vector>

#include <glm/geometric.hpp>

#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace platform {

namespace {
glm::vec4 Rgba(const Color& c) { return {c.r, c.g, c.b, c.a}; }
}  // namespace

void GpuAssetCache::Sweep(gpu::RenderDevice& device) {
  // Calls 1 to 119 return here; the 120th resets the counter and scans.
  if (++framesSinceSweep_ < 120) return;
  framesSinceSweep_ = 0;
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (!it->second.owner) { device.DestroyMesh(it->second.handle); it = meshes_.erase(it); }
    else ++it;
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (!it->second.owner) { device.DestroyTexture(it->second.handle); it = textures_.erase(it); }
    else ++it;
  }
}

gpu::Handle GpuAssetCache::MeshHandle(gpu::RenderDevice& device, Mesh* m) {
  if (!m) return 0;
  Entry& e = meshes_[m->InstanceId()];
  if (e.handle && e.version == m->Version()) return e.handle;
  if (!m->Valid() || m->Triangles().empty()) {
    return e.handle && e.version == m->Version() ? e.handle : 0;
  }
  // Stays empty when the mesh has its own normals; declared out here because `normals` may point
  // to it until the vertices are built.
  std::vector<glm::vec3> computed;
  const std::vector<glm::vec3>* normals = &m->Normals();
  if (normals->size() != m->Vertices().size()) {
    // Normals for meshes given without them (smooth, area weighted).
    computed.assign(m->Vertices().size(), glm::vec3(0.f));
    const auto& v = m->Vertices();
    const auto& t = m->Triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
      // The cross product's length is twice the triangle's area, so summing it unnormalised gives
      // larger triangles more weight.
      glm::vec3 n = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
      computed[t[i]] += n;
      computed[t[i + 1]] += n;
      computed[t[i + 2]] += n;
    }
    for (auto& n : computed) {
      float len = glm::length(n);
      // A vertex in no triangle, or in degenerate ones, has a sum near zero that cannot be
      // normalised, so it gets a fixed normal.
      n = len > 1e-12f ? n / len : glm::vec3(0, 0, -1);
    }
    normals = &computed;
  }
  std::vector<gpu::Vertex> verts(m->Vertices().size());
  for (size_t i = 0; i < verts.size(); ++i) {
    verts[i].position = m->Vertices()[i];
    verts[i].normal = (*normals)[i];
    // Short or missing uvs fall back to zero and colours to white, vertex by vertex.
    verts[i].uv = i < m->Uvs().size() ? m->Uvs()[i] : glm::vec2(0.f);
    verts[i].color = i < m->Colors().size() ? Rgba(m->Colors()[i]) : glm::vec4(1.f);
  }
  std::vector<uint32_t> idx(m->Triangles().begin(), m->Triangles().end());
  // An existing handle is refilled rather than replaced, so it stays the same across versions.
  if (e.handle) device.UpdateMesh(e.handle, verts, idx);
  else e.handle = device.CreateMesh(verts, idx);
  e.owner = RefBase(m);
  e.version = m->Version();
  return e.handle;
}

// Loading comes first because the size and pixels are read from the texture below.
gpu::Handle GpuAssetCache::TextureHandle(gpu::RenderDevice& device, Texture* t) {
  if (!t || !t->EnsureLoaded()) return 0;
  Entry& e = textures_[t->InstanceId()];
  if (e.handle && e.version == t->Version()) return e.handle;
  bool linear = t->filter == TextureFilter::Linear, repeat = t->wrap == TextureWrap::Repeat;
  if (e.handle) device.UpdateTexture(e.handle, t->Width(), t->Height(), t->Pixels().data(), linear, repeat);
  else e.handle = device.CreateTexture(t->Width(), t->Height(), t->Pixels().data(), linear, repeat);
  e.owner = RefBase(t);
  e.version = t->Version();
  return e.handle;
}

void GpuAssetCache::Release(gpu::RenderDevice* device) {
  if (device) {
    for (auto& [id, e] : meshes_) device->DestroyMesh(e.handle);
    for (auto& [id, e] : textures_) device->DestroyTexture(e.handle);
  }
  meshes_.clear();
  textures_.clear();
}

}  // namespace platform
