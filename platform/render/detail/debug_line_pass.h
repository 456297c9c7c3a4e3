// The debug-line pass of the frame builder: the lines of the engine's
// DebugLines store gathered once a frame into one line list, and drawn by
// every camera that draws some layer, after its scene, in one draw over
// everything (no depth test, so a line inside or behind an object is still
// seen), in their own colour and alpha and unfogged. Through the render
// device only, like the rest of the frame builder.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/render/detail/render_device.h"

namespace platform {

class Camera;
class DebugLines;

class DebugLinePass {
 public:
  // This frame's lines: the store's, or none when there is no store or
  // drawing them is switched off.
  void Build(const DebugLines* store, bool enabled);
  // Draws them for `cam` with its view; nothing for a camera that draws no
  // layer, or when there are no lines.
  void Draw(gpu::RenderDevice& device, const Camera& cam, const gpu::ViewUniforms& view) const;

 private:
  // Kept between frames to avoid reallocating.
  std::vector<gpu::Vertex> vertices_;
  std::vector<uint32_t> indices_;
};

}  // namespace platform
