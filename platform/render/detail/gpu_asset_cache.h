// The GPU copies of meshes and textures the frame builder draws with: made
// on first use, uploaded again when the asset's version changes, and freed
// a while after the asset itself is gone. Through the render device only.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "platform/object/object.h"
#include "platform/render/detail/render_device.h"

namespace platform {

class Mesh;
class Texture;

class GpuAssetCache {
 public:
  // The device's copy of `m`; 0 for no mesh, or for one with no triangles
  // or invalid that was never uploaded at this version.
  gpu::Handle MeshHandle(gpu::RenderDevice& device, Mesh* m);
  // The device's copy of `t`; 0 for no texture or one that does not load.
  gpu::Handle TextureHandle(gpu::RenderDevice& device, Texture* t);
  // Called once a frame: every 120 frames, frees the copies of assets that
  // no longer exist.
  void Sweep(gpu::RenderDevice& device);
  // Frees every copy on `device` (null: the device is gone, just forgets).
  void Release(gpu::RenderDevice* device);

 private:
  struct Entry {
    RefBase owner;
    gpu::Handle handle = 0;
    uint64_t version = 0;
  };
  std::unordered_map<uint64_t, Entry> meshes_, textures_;
  int framesSinceSweep_ = 0;
};

}  // namespace platform
