// Records calls and does nothing else; see counting_device.h.
#include "platform/render/detail/counting_device.h"

namespace platform::gpu {

// Keeps the books of a graphics backend without drawing: creating hands out a handle and remembers
// it as alive, destroying forgets it, and drawing copies the call's state into a list for the
// frame. Meshes and textures take their handles from one shared counter, so the two kinds do not
// share numbers. The list is emptied when a frame begins, not when it ends, so it can still be
// read after EndFrame, while the totals keep growing.
Handle CountingDevice::CreateMesh(const std::vector<Vertex>&, const std::vector<uint32_t>&) {
  ++totals_.meshesCreated;
  meshes_.insert(next_);
  return next_++;
}

void CountingDevice::UpdateMesh(Handle mesh, const std::vector<Vertex>&, const std::vector<uint32_t>&) {
  if (meshes_.count(mesh)) ++totals_.meshUpdates;
}

void CountingDevice::DestroyMesh(Handle mesh) {
  if (meshes_.erase(mesh)) ++totals_.meshesDestroyed;
}

Handle CountingDevice::CreateTexture(int, int, const uint8_t*, bool, bool) {
  ++totals_.texturesCreated;
  textures_.insert(next_);
  return next_++;
}

void CountingDevice::UpdateTexture(Handle texture, int width, int height, const uint8_t*, bool, bool) {
  // An empty size or a handle that is not alive leaves the total unchanged.
  if (textures_.count(texture) && width > 0 && height > 0) ++totals_.textureUpdates;
}

void CountingDevice::DestroyTexture(Handle texture) {
  if (textures_.erase(texture)) ++totals_.texturesDestroyed;
}

void CountingDevice::BeginFrame(int width, int height, int worldWidth, int worldHeight) {
  draws_.clear();
  // Stays 0 in a frame that does not call BeginInterface, which stores the number of draws made so
  // far.
  sceneDraws_ = 0;
  frameSize_ = {width, height};
  worldSize_ = {worldWidth, worldHeight};
}

void CountingDevice::SetViewport(int, int, int, int) {}

void CountingDevice::Clear(bool, bool, const glm::vec4&) { ++totals_.clears; }

void CountingDevice::Draw(const DrawCall& dc) {
  // Tested before the mesh lookup, so a dead mesh drawn with no instances is not counted as stale.
  if (dc.instanceCount == 0) return;
  if (dc.mesh) {
    if (!meshes_.count(dc.mesh)) {
      ++totals_.staleDraws;
      return;
    }
  } else {
    if (!dc.vertexCount || !dc.indexCount) return;
    totals_.vertexBytes += dc.vertexCount * sizeof(Vertex) + dc.indexCount * sizeof(uint32_t);
  }
  totals_.instanceBytes += dc.instanceCount * sizeof(Instance);
  RecordedDraw r;
  r.shader = dc.shader;
  r.primitive = dc.primitive;
  r.blend = dc.blend;
  r.depthTest = dc.depthTest;
  r.depthWrite = dc.depthWrite;
  r.mesh = dc.mesh;
  r.texture = dc.texture;
  r.vertexCount = dc.vertexCount;
  r.indexCount = dc.indexCount;
  r.instanceCount = dc.instanceCount;
  draws_.push_back(r);
}

void CountingDevice::EndFrame() { ++totals_.frames; }

bool CountingDevice::ReadFrame(std::vector<uint8_t>&, int&, int&) { return false; }

}  // namespace platform::gpu
