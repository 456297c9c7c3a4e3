/*
 * Turns the stored debug lines into one indexed vertex list and submits it as a single draw. Build
 * has to run first in a frame; Draw then only reads the two lists, so several cameras can share
 * them.
 */
#include "platform/render/detail/debug_line_pass.h"

#include "platform/core/debug_lines.h"
#include "platform/render/camera.h"

namespace platform {

void DebugLinePass::Build(const DebugLines* store, bool enabled) {
  // Cleared before the early return, so switching the lines off does not leave the last frame's
  // behind.
  vertices_.clear();
  indices_.clear();
  if (!store || !enabled) return;
  for (const DebugLines::Line& l : store->Lines()) {
    // Each line adds two vertices of its own: the second line has base 2 and adds indices 2 and 3.
    const uint32_t base = static_cast<uint32_t>(vertices_.size());
    const glm::vec4 c{l.color.r, l.color.g, l.color.b, l.color.a};
    vertices_.push_back({l.from, {0, 0, -1}, {0, 0}, c});
    vertices_.push_back({l.to, {0, 0, -1}, {0, 0}, c});
    indices_.push_back(base);
    indices_.push_back(base + 1);
  }
}

// Debug lines are a developer's overlay: every camera that draws some layer
// shows them, on top of the scene.
void DebugLinePass::Draw(gpu::RenderDevice& device, const Camera& cam, const gpu::ViewUniforms& view) const {
  if (indices_.empty() || cam.cullingMask.value == 0) return;
  // The draw call carries pointers to these two, and being static they outlive it.
  static const gpu::Instance identity{glm::mat4(1.f), glm::vec4(1.f)};
  static const gpu::NamedFloat noFog{"_Fog", 0.f};
  gpu::DrawCall dc;
  dc.shader = ShaderKind::Unlit;
  dc.primitive = gpu::Primitive::Lines;
  dc.blend = BlendMode::Alpha;
  dc.depthTest = false;
  dc.depthWrite = false;
  dc.vertices = vertices_.data();
  dc.vertexCount = vertices_.size();
  dc.indices = indices_.data();
  dc.indexCount = indices_.size();
  dc.instances = &identity;
  dc.instanceCount = 1;
  dc.floats = &noFog;
  dc.floatCount = 1;
  dc.view = &view;
  device.Draw(dc);
}

}  // namespace platform
