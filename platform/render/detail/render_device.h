// The narrow interface between the frame builder (render_system.cpp, which
// walks the scene and batches) and a graphics backend (backend/gl_device.cpp
// for OpenGL ES 3). Only plain value types cross it, so another backend
// (WebGL) implements the same list without touching anything above.
//
// Every draw is instanced: static meshes are drawn once per batch with one
// instance per renderer; dynamic geometry (sprites, particles, trails, text,
// the canvas) comes as vertex arrays with a single identity instance.
// Indices are read as triangles, or as line segments (debug lines) when a
// draw asks for them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/render/shader_set.h"

namespace platform::gpu {

struct Vertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
  glm::vec4 color;
};

struct Instance {
  glm::mat4 model;
  glm::vec4 color;
};

using Handle = uint32_t;  // 0 = none

// Per-view values every shader may read.
struct ViewUniforms {
  glm::mat4 viewProjection{1.f};
  glm::vec3 cameraPosition{0.f};
  glm::vec3 lightDirection{0.f, -1.f, 0.f};  // direction the light travels
  glm::vec3 lightColor{1.f};
  glm::vec3 ambientSky{0.5f}, ambientEquator{0.4f}, ambientGround{0.2f};
  glm::vec3 fogColor{0.5f};
  float fogDensity = 0;  // 0: no fog
};

struct NamedVec4 {
  const char* name;
  glm::vec4 value;
};
struct NamedFloat {
  const char* name;
  float value;
};

// How a draw reads its indices: three per triangle, or two per line segment
// (drawn one pixel wide).
enum class Primitive { Triangles, Lines };

struct DrawCall {
  ShaderKind shader = ShaderKind::Lit;
  Primitive primitive = Primitive::Triangles;
  BlendMode blend = BlendMode::Opaque;
  bool depthTest = true;
  bool depthWrite = true;
  Handle mesh = 0;  // static mesh; 0: use the vertex arrays below
  const Vertex* vertices = nullptr;
  size_t vertexCount = 0;
  const uint32_t* indices = nullptr;
  size_t indexCount = 0;
  const Instance* instances = nullptr;
  size_t instanceCount = 0;
  Handle texture = 0;  // 0: white
  const NamedVec4* vec4s = nullptr;
  size_t vec4Count = 0;
  const NamedFloat* floats = nullptr;
  size_t floatCount = 0;
  const ViewUniforms* view = nullptr;
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;

  virtual Handle CreateMesh(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices) = 0;
  virtual void UpdateMesh(Handle mesh, const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices) = 0;
  virtual void DestroyMesh(Handle mesh) = 0;
  virtual Handle CreateTexture(int width, int height, const uint8_t* rgba, bool linear, bool repeat) = 0;
  virtual void UpdateTexture(Handle texture, int width, int height, const uint8_t* rgba, bool linear,
                             bool repeat) = 0;
  virtual void DestroyTexture(Handle texture) = 0;

  // Starts a frame of the given pixel size (an offscreen target the size
  // of the window, kept as "the last frame" for screenshots). The scene is
  // drawn first, into a target of worldWidth x worldHeight (at most the
  // frame's size); BeginInterface then scales it up to the frame, and what
  // is drawn after that lands at the frame's own resolution, so a lowered
  // render resolution leaves the interface sharp. Equal sizes draw
  // everything straight into the frame.
  virtual void BeginFrame(int width, int height, int worldWidth, int worldHeight) = 0;
  void BeginFrame(int width, int height) { BeginFrame(width, height, width, height); }
  // The scene is done; the draws that follow are the interface's.
  virtual void BeginInterface() = 0;
  // Viewport in pixels; clears colour and/or depth inside it.
  virtual void SetViewport(int x, int y, int width, int height) = 0;
  virtual void Clear(bool color, bool depth, const glm::vec4& clearColor) = 0;
  virtual void Draw(const DrawCall& call) = 0;
  // Copies the frame to the window's back buffer.
  virtual void EndFrame() = 0;
  // Binds the last frame's target again, so an overlay draws into it (and
  // into its screenshots), with its size; EndFrame then copies it again.
  // False when there is no frame to draw over.
  virtual bool BindFrameTarget(int& width, int& height) {
    (void)width, (void)height;
    return false;
  }

  // The last frame's pixels, RGBA8, top row first; false when none.
  virtual bool ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
  virtual int DrawCallsThisFrame() const = 0;
  // Waits for the GPU (benchmarks separate CPU and GPU time with it).
  virtual void Finish() = 0;
};

// The OpenGL ES 3 device; needs a current context. Null (logged) when the
// shaders fail to build.
std::unique_ptr<RenderDevice> CreateGlDevice();

// The device of the current context, so a display can read the last frame
// for a screenshot; null when none.
RenderDevice* ActiveDevice();
void SetActiveDevice(RenderDevice* device);
// Called by a display when its context goes away: devices made on it stop
// touching GL (their objects went with the context).
void NotifyContextLost();

}  // namespace platform::gpu
