// A render device that draws nothing and records what it is asked to do:
// the draws of the last frame (shader, blend, geometry and instance counts)
// and running totals of uploads. Two uses: benchmarks measure the CPU cost
// of building and submitting a frame through the render system with the
// driver's own work left out, and tests check batching and upload caching
// without a GL context.
//
// It follows the GL device's rules for what counts as a draw (no instances
// or no geometry: skipped), so both report the same draw calls for a frame.
// Handles it hands out are never reused; a draw naming a mesh that is not
// alive is counted in `staleDraws` and not drawn.
#pragma once
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/render/detail/render_device.h"

namespace platform::gpu {

struct RecordedDraw {
  ShaderKind shader = ShaderKind::Lit;
  Primitive primitive = Primitive::Triangles;
  BlendMode blend = BlendMode::Opaque;
  bool depthTest = true, depthWrite = true;
  Handle mesh = 0, texture = 0;
  size_t vertexCount = 0, indexCount = 0, instanceCount = 0;
};

struct DeviceTotals {
  int frames = 0;
  int meshesCreated = 0, meshUpdates = 0, meshesDestroyed = 0;
  int texturesCreated = 0, textureUpdates = 0, texturesDestroyed = 0;
  int clears = 0;
  int staleDraws = 0;
  uint64_t vertexBytes = 0;    // dynamic vertices and indices handed over in draws
  uint64_t instanceBytes = 0;  // instance data handed over in draws
};

class CountingDevice final : public RenderDevice {
 public:
  Handle CreateMesh(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices) override;
  void UpdateMesh(Handle mesh, const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices) override;
  void DestroyMesh(Handle mesh) override;
  Handle CreateTexture(int width, int height, const uint8_t* rgba, bool linear, bool repeat) override;
  void UpdateTexture(Handle texture, int width, int height, const uint8_t* rgba, bool linear, bool repeat) override;
  void DestroyTexture(Handle texture) override;

  using RenderDevice::BeginFrame;
  void BeginFrame(int width, int height, int worldWidth, int worldHeight) override;
  void BeginInterface() override { sceneDraws_ = draws_.size(); }
  void SetViewport(int x, int y, int width, int height) override;
  void Clear(bool color, bool depth, const glm::vec4& clearColor) override;
  void Draw(const DrawCall& call) override;
  void EndFrame() override;

  // Nothing is drawn, so there are no pixels to read.
  bool ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) override;
  int DrawCallsThisFrame() const override { return static_cast<int>(draws_.size()); }
  void Finish() override {}

  const std::vector<RecordedDraw>& Draws() const { return draws_; }
  const DeviceTotals& Totals() const { return totals_; }
  size_t LiveMeshes() const { return meshes_.size(); }
  size_t LiveTextures() const { return textures_.size(); }
  glm::ivec2 FrameSize() const { return frameSize_; }
  glm::ivec2 WorldSize() const { return worldSize_; }
  // Draws of the last frame made before BeginInterface (the scene's).
  size_t SceneDraws() const { return sceneDraws_; }

 private:
  std::vector<RecordedDraw> draws_;
  DeviceTotals totals_;
  std::unordered_set<Handle> meshes_, textures_;
  Handle next_ = 1;
  glm::ivec2 frameSize_{0};
  glm::ivec2 worldSize_{0};
  size_t sceneDraws_ = 0;
};

}  // namespace platform::gpu
