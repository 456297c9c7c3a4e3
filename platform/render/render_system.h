// The render system: draws every enabled camera's view of the scene and then
// every canvas, once per frame after the late ticks, into the attached
// display; also advances particle effects and animators after the frame
// ticks, and samples trails, with or without a display.
//
// Headless (no display attached) nothing is drawn and Render() costs only
// the trail sampling. The runner opens a Display (platform/render/display.h) when a
// window or a screenshot is wanted and calls
//     engine.System<RenderSystem>().AttachDisplay(display.get());
// before the first frame, then display->Present() after each Frame(). Call
// AttachDisplay(nullptr) (or destroy the engine) before closing the display:
// that frees the GPU objects while the context still exists.
//
// Global fog and ambient light: Settings() (see render_settings.h), loaded
// from project.json's "render" section when the system is created.
//
// Debug lines: when the engine has a DebugLines store (debug_lines.h; this
// system never creates it), its lines are drawn by every camera that draws
// any layer, after the scene and before the canvases, on top of everything
// (no depth test) in their own colour and alpha.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/base/color.h"
#include "platform/core/engine_system.h"
#include "platform/render/render_settings.h"

namespace platform {

class Engine;
class Display;
class Component;
class Camera;
namespace gpu {
class RenderDevice;
}

struct RenderFrameStats {
  int drawCalls = 0;
  int instances = 0;      // renderers drawn through instanced batches
  double buildMs = 0;     // CPU: walking the scene, culling by layer, batching, vertex building
  double submitMs = 0;    // CPU: handing the draws and buffers to the driver
  glm::ivec2 worldSize{0};  // pixels the scene was drawn at (the interface: the whole screen)
};

class RenderSystem : public EngineSystem {
 public:
  explicit RenderSystem(Engine& engine);
  ~RenderSystem() override;

  int Order() const override { return 1000; }
  void AfterUpdate(float dt) override;
  void Render() override;

  // Draws into `display` from now on (null: stop drawing, free GPU objects).
  void AttachDisplay(Display* display);
  Display* AttachedDisplay() const;
  // Draws through `device` with no display (tests and benchmarks, e.g. the
  // counting device of render/detail): frames are the ScreenSize() below.
  // Null: stop drawing. Replaces any attached display.
  void AttachDevice(std::unique_ptr<gpu::RenderDevice> device);
  // True when frames are being drawn (a display with a working context, or
  // an attached device).
  bool Drawing() const;

  RenderSettings& Settings();
  // Pixels of the screen drawn to: the display's drawable size; headless,
  // the input's screen size, else 540 x 960.
  glm::ivec2 ScreenSize() const;

  const RenderFrameStats& LastFrameStats() const;
  // The last drawn frame: one pixel (origin bottom-left, like the screen)
  // or the whole image (RGBA8, top row first). False when nothing was drawn.
  bool ReadPixel(int x, int y, Color& out) const;
  bool ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) const;
  // Draws what `camera` sees (enabled or not, registered or not; no canvas,
  // no debug lines) into a picture of `width` x `height` pixels of its own
  // and reads it back (RGBA8, top row first), for pictures that are not the
  // screen: a level's map. While it draws, ScreenSize() is that size, so the
  // camera's aspect and conversions are the picture's. The display is not
  // presented; the next frame draws the screen as before. False when
  // nothing draws (no device, a lost context) or the size is not positive.
  // Renderers (and particle systems, trails, texts) for which `skip`
  // answers true are left out of the picture.
  bool RenderToImage(Camera& camera, int width, int height, std::vector<uint8_t>& rgba,
                     const std::function<bool(const Component&)>& skip = {});
  // Waits for the GPU to finish the frame (benchmarks).
  void FinishGpu();

  // Cameras, lights, renderers, animators and canvases register while they
  // are active and enabled.
  void Register(Component* component);
  void Unregister(Component* component);
  Camera* MainCamera() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
