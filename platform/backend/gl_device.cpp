// The OpenGL ES 3.0 render device: the built-in shaders, buffers for static
// meshes, streamed buffers for dynamic geometry and instances, textures,
// and an offscreen frame target that is copied to the window at the end of
// each frame and kept for screenshots (with a smaller one for the scene
// when it is drawn at a lower resolution than the interface). Every GL call of the renderer is in
// this file; the display (sdl_display.cpp) only makes the context.
//
// Draws are cheap on our side: uniform locations are looked up once per
// program, uniforms and fixed-function state are only sent when they differ
// from what the context already holds (the cache is reset at every
// BeginFrame, so state changed behind our back lasts one frame at most).
//
// A context can be lost (a browser takes a WebGL context away under memory
// pressure or a GPU reset) and given back (gl_context.h). While it is lost
// the device makes no GL calls: frames draw nothing, meshes and textures
// are only recorded. When it is back, the next frame first builds the
// programs, buffers, textures and frame target again, from the copies of
// every upload the device keeps when its display asked for them.
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "platform/backend/gl_context.h"
#include "platform/base/log.h"
#include "platform/render/detail/render_device.h"

namespace platform::gpu {

namespace {
RenderDevice* g_active = nullptr;
// Bumped at every loss; a device made on an earlier generation is lost.
int g_contextGeneration = 0;
// The generation whose context came back (-1: none did).
int g_restoredGeneration = -1;
bool g_keepSources = false;

const char* kVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iM0;
layout(location = 5) in vec4 iM1;
layout(location = 6) in vec4 iM2;
layout(location = 7) in vec4 iM3;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vWorld = w.xyz;
  // Normals take the inverse transpose of the model matrix; its cofactor
  // matrix has the same direction (the fragment shader normalises), costs
  // three cross products instead of an inverse per vertex, and the sign of
  // the determinant keeps mirrored objects' normals pointing out.
  mat3 a = mat3(m);
  mat3 c = mat3(cross(a[1], a[2]), cross(a[2], a[0]), cross(a[0], a[1]));
  vNormal = (dot(a[0], c[0]) < 0.0 ? -c : c) * aNormal;
  vUv = aUv;
  vColor = aColor * iColor;
  gl_Position = uViewProj * w;
}
)";

const char* kFragmentHead = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _TopColor;
uniform vec4 _BottomColor;
uniform float _Fog;
uniform float uHasTex;
uniform vec3 uCamPos;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbSky;
uniform vec3 uAmbEquator;
uniform vec3 uAmbGround;
uniform vec3 uFogColor;
uniform float uFogDensity;
vec3 applyFog(vec3 c) {
  if (uFogDensity <= 0.0 || _Fog < 0.5) return c;
  float d = distance(vWorld, uCamPos) * uFogDensity;
  float f = exp(-d * d);
  return mix(uFogColor, c, f);
}
)";

const char* kFragmentBodies[] = {
    // lit
    R"(void main() {
  vec4 base = texture(_MainTex, vUv) * _Color * vColor;
  vec3 n = normalize(vNormal);
  float ndl = max(dot(n, -normalize(uLightDir)), 0.0);
  vec3 amb = n.y >= 0.0 ? mix(uAmbEquator, uAmbSky, n.y) : mix(uAmbEquator, uAmbGround, -n.y);
  fragColor = vec4(applyFog(base.rgb * (amb + uLightColor * ndl)), base.a);
})",
    // unlit
    R"(void main() {
  vec4 base = texture(_MainTex, vUv) * _Color * vColor;
  fragColor = vec4(applyFog(base.rgb), base.a);
})",
    // backdrop
    R"(void main() {
  vec4 c = mix(_BottomColor, _TopColor, clamp(vUv.y, 0.0, 1.0)) * vColor;
  fragColor = c;
})",
    // sprite
    R"(void main() {
  fragColor = texture(_MainTex, vUv) * _Color * vColor;
})",
    // ui
    R"(void main() {
  fragColor = texture(_MainTex, vUv) * _Color * vColor;
})",
    // particle
    R"(void main() {
  vec4 t = texture(_MainTex, vUv);
  if (uHasTex < 0.5) t.a = clamp(1.0 - length(vUv * 2.0 - 1.0), 0.0, 1.0);
  vec4 c = t * _Color * vColor;
  fragColor = vec4(applyFog(c.rgb), c.a);
})",
    // trail
    R"(void main() {
  vec4 c = texture(_MainTex, vUv) * _Color * vColor;
  fragColor = vec4(applyFog(c.rgb), c.a);
})",
};

GLuint Compile(GLenum type, const std::string& src, std::string& log) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    log = buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The uniforms the device itself sets; material properties come by name.
enum Uniform {
  kViewProj, kCamPos, kLightDir, kLightColor, kAmbSky, kAmbEquator, kAmbGround, kFogColor, kFogDensity,
  kColor, kTopColor, kBottomColor, kFog, kMainTex, kHasTex, kUniformCount
};
const char* const kUniformNames[kUniformCount] = {
    "uViewProj", "uCamPos", "uLightDir", "uLightColor", "uAmbSky", "uAmbEquator", "uAmbGround", "uFogColor",
    "uFogDensity", "_Color", "_TopColor", "_BottomColor", "_Fog", "_MainTex", "uHasTex"};

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Program {
  GLuint id = 0;
  GLint fixed[kUniformCount] = {};
  // Material property name -> location (-1: the shader does not read it).
  std::unordered_map<std::string, GLint, NameHash, std::equal_to<>> named;
  // What this program's uniforms hold, by location, so unchanged values are
  // not sent again.
  std::vector<glm::vec4> values;
  std::vector<uint8_t> known;
  ViewUniforms view;
  bool viewKnown = false;

  GLint Loc(std::string_view name) {
    auto it = named.find(name);
    if (it != named.end()) return it->second;
    GLint l = glGetUniformLocation(id, std::string(name).c_str());
    named.emplace(std::string(name), l);
    return l;
  }
  // True when `v` differs from what location `l` holds (and records it).
  bool Changed(GLint l, const glm::vec4& v) {
    size_t i = static_cast<size_t>(l);
    if (i >= values.size()) {
      values.resize(i + 1);
      known.resize(i + 1, 0);
    }
    if (known[i] && values[i] == v) return false;
    known[i] = 1;
    values[i] = v;
    return true;
  }
  void Set4(GLint l, const glm::vec4& v) {
    if (l >= 0 && Changed(l, v)) glUniform4fv(l, 1, glm::value_ptr(v));
  }
  void Set3(GLint l, const glm::vec3& v) {
    if (l >= 0 && Changed(l, glm::vec4(v, 0.f))) glUniform3fv(l, 1, glm::value_ptr(v));
  }
  void Set1(GLint l, float v) {
    if (l >= 0 && Changed(l, glm::vec4(v, 0.f, 0.f, 0.f))) glUniform1f(l, v);
  }
};

bool SameView(const ViewUniforms& a, const ViewUniforms& b) {
  return a.viewProjection == b.viewProjection && a.cameraPosition == b.cameraPosition &&
         a.lightDirection == b.lightDirection && a.lightColor == b.lightColor && a.ambientSky == b.ambientSky &&
         a.ambientEquator == b.ambientEquator && a.ambientGround == b.ambientGround && a.fogColor == b.fogColor &&
         a.fogDensity == b.fogDensity;
}

struct MeshBuffers {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
};

// A static mesh; with its vertices and indices when the device keeps sources.
struct StaticMesh {
  MeshBuffers gl;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
};

struct TextureInfo {
  GLuint id = 0;
  // The upload, when the device keeps sources (pixels bottom row first).
  int width = 0, height = 0;
  bool linear = false, repeat = false;
  std::vector<uint8_t> pixels;
};

class GlDevice final : public RenderDevice {
 public:
  bool Init() {
    generation_ = g_contextGeneration;
    keepSources_ = g_keepSources;
    if (!BuildContextObjects()) return false;
    const uint8_t white[4] = {255, 255, 255, 255};
    white_ = CreateTexture(1, 1, white, false, false);
    return true;
  }

  // The programs and the streamed buffers: what every context needs first.
  bool BuildContextObjects() {
    for (int i = 0; i < static_cast<int>(ShaderKind::Count); ++i) {
      std::string log;
      GLuint vs = Compile(GL_VERTEX_SHADER, kVertex, log);
      GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, std::string(kFragmentHead) + kFragmentBodies[i], log) : 0;
      if (!vs || !fs) {
        Log::Error(std::string("Render: shader '") + ShaderSet::Name(static_cast<ShaderKind>(i)) +
                   "' failed to compile: " + log);
        if (vs) glDeleteShader(vs);
        return false;
      }
      GLuint p = glCreateProgram();
      glAttachShader(p, vs);
      glAttachShader(p, fs);
      glLinkProgram(p);
      glDeleteShader(vs);
      glDeleteShader(fs);
      GLint ok = 0;
      glGetProgramiv(p, GL_LINK_STATUS, &ok);
      if (!ok) {
        char buf[2048];
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        Log::Error(std::string("Render: shader link failed: ") + buf);
        glDeleteProgram(p);
        return false;
      }
      Program& prog = programs_[i];
      prog = Program{};
      prog.id = p;
      for (int u = 0; u < kUniformCount; ++u) prog.fixed[u] = glGetUniformLocation(p, kUniformNames[u]);
      for (int u = kColor; u <= kFog; ++u) prog.named.emplace(kUniformNames[u], prog.fixed[u]);
      // The only sampler always reads unit 0.
      glUseProgram(p);
      if (prog.fixed[kMainTex] >= 0) glUniform1i(prog.fixed[kMainTex], 0);
    }
    glUseProgram(0);
    state_.program = 0;
    glGenBuffers(1, &instanceVbo_);
    dynamic_ = MakeBuffers();
    return true;
  }

  // Everything again on a context that came back: the handles the renderer
  // holds keep their meaning. False (logged) when the shaders fail to build
  // on it, and the device stays lost.
  bool Restore() {
    generation_ = g_contextGeneration;
    state_ = GlState{};
    instanceVbo_ = 0;
    world_ = frame_ = Target{};
    hasFrame_ = false;
    if (!keepSources_) Log::Warning("Render: the context came back, but no copies of meshes or textures were kept");
    if (!BuildContextObjects()) {
      // Stays lost, with no GL calls, until another context comes back.
      failedRestore_ = generation_;
      generation_ = -1;
      return false;
    }
    for (auto& [h, m] : meshes_) {
      m.gl = MakeBuffers();
      Upload(m.gl, m.vertices.data(), m.vertices.size(), m.indices.data(), m.indices.size(), GL_STATIC_DRAW);
    }
    for (auto& [h, t] : textures_) {
      glGenTextures(1, &t.id);
      if (!t.pixels.empty()) UploadTexture(t, t.width, t.height, t.pixels.data(), t.linear, t.repeat);
    }
    Log::Info("Render: the context came back; " + std::to_string(meshes_.size()) + " meshes and " +
              std::to_string(textures_.size()) + " textures rebuilt");
    return true;
  }

  // The context this device's objects live in is gone.
  bool Lost() const { return generation_ != g_contextGeneration; }

  ~GlDevice() override {
    if (g_active == this) g_active = nullptr;
    if (Lost()) return;  // the context (and everything in it) is gone
    for (auto& [h, m] : meshes_) FreeBuffers(m.gl);
    FreeBuffers(dynamic_);
    for (auto& [h, t] : textures_) glDeleteTextures(1, &t.id);
    for (Program& p : programs_)
      if (p.id) glDeleteProgram(p.id);
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    FreeTarget(world_);
    FreeTarget(frame_);
  }

  Handle CreateMesh(const std::vector<Vertex>& v, const std::vector<uint32_t>& i) override {
    StaticMesh m;
    if (!Lost()) {
      m.gl = MakeBuffers();
      Upload(m.gl, v.data(), v.size(), i.data(), i.size(), GL_STATIC_DRAW);
    }
    if (keepSources_) {
      m.vertices = v;
      m.indices = i;
    }
    Handle h = next_++;
    meshes_[h] = std::move(m);
    return h;
  }
  void UpdateMesh(Handle h, const std::vector<Vertex>& v, const std::vector<uint32_t>& i) override {
    auto it = meshes_.find(h);
    if (it == meshes_.end()) return;
    if (!Lost()) Upload(it->second.gl, v.data(), v.size(), i.data(), i.size(), GL_STATIC_DRAW);
    if (keepSources_) {
      it->second.vertices = v;
      it->second.indices = i;
    }
  }
  void DestroyMesh(Handle h) override {
    auto it = meshes_.find(h);
    if (it == meshes_.end()) return;
    if (!Lost()) FreeBuffers(it->second.gl);
    meshes_.erase(it);
  }

  Handle CreateTexture(int w, int h, const uint8_t* rgba, bool linear, bool repeat) override {
    TextureInfo t;
    if (!Lost()) glGenTextures(1, &t.id);
    Handle handle = next_++;
    textures_[handle] = std::move(t);
    UpdateTexture(handle, w, h, rgba, linear, repeat);
    return handle;
  }
  void UpdateTexture(Handle handle, int w, int h, const uint8_t* rgba, bool linear, bool repeat) override {
    auto it = textures_.find(handle);
    if (it == textures_.end() || w <= 0 || h <= 0) return;
    // Rows arrive top first; GL's first row is v = 0, the bottom.
    flip_.resize(static_cast<size_t>(w) * h * 4);
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) std::memcpy(&flip_[row * (h - 1 - y)], rgba + row * y, row);
    TextureInfo& t = it->second;
    if (!Lost()) UploadTexture(t, w, h, flip_.data(), linear, repeat);
    if (keepSources_) {
      t.width = w;
      t.height = h;
      t.linear = linear;
      t.repeat = repeat;
      t.pixels = flip_;
    }
  }
  void DestroyTexture(Handle h) override {
    auto it = textures_.find(h);
    if (it == textures_.end()) return;
    if (!Lost()) {
      if (state_.texture == it->second.id) state_.texture = 0;  // GL falls back to no texture
      glDeleteTextures(1, &it->second.id);
    }
    textures_.erase(it);
  }

  void BeginFrame(int w, int h, int worldW, int worldH) override {
    if (Lost() && g_restoredGeneration == g_contextGeneration && failedRestore_ != g_contextGeneration) Restore();
    if (Lost()) {
      hasFrame_ = false;  // the last frame went with the context
      return;
    }
    worldW = std::clamp(worldW, 1, std::max(1, w));
    worldH = std::clamp(worldH, 1, std::max(1, h));
    // The scene's target, with its depth buffer; the frame's own only when
    // the scene is drawn smaller (the interface needs no depth).
    SizeTarget(world_, worldW, worldH, true);
    if (worldW != w || worldH != h) SizeTarget(frame_, w, h, false);
    else FreeTarget(frame_);
    glBindFramebuffer(GL_FRAMEBUFFER, world_.fbo);
    drawCalls_ = 0;
    hasFrame_ = true;
    // Fixed-function state is context state that others (the display, a
    // screenshot) may touch between frames: start each frame from a known
    // one. Uniforms belong to our programs and stay cached.
    state_ = GlState{};
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glActiveTexture(GL_TEXTURE0);
  }

  void BeginInterface() override {
    if (Lost() || !frame_.fbo) return;
    // Filtered, so the scene scales up smooth rather than in blocks.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, world_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame_.fbo);
    glBlitFramebuffer(0, 0, world_.width, world_.height, 0, 0, frame_.width, frame_.height, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
  }

  void SetViewport(int x, int y, int w, int h) override {
    if (Lost()) return;
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
  }

  void Clear(bool color, bool depth, const glm::vec4& c) override {
    if (Lost()) return;
    GLbitfield bits = 0;
    if (color) {
      glClearColor(c.r, c.g, c.b, c.a);
      bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
      SetDepthWrite(true);
      bits |= GL_DEPTH_BUFFER_BIT;
    }
    glEnable(GL_SCISSOR_TEST);
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
  }

  void Draw(const DrawCall& dc) override {
    if (dc.instanceCount == 0 || Lost()) return;
    const MeshBuffers* mb = nullptr;
    if (dc.mesh) {
      auto it = meshes_.find(dc.mesh);
      if (it == meshes_.end()) return;
      mb = &it->second.gl;
    } else {
      if (!dc.vertexCount || !dc.indexCount) return;
      Upload(dynamic_, dc.vertices, dc.vertexCount, dc.indices, dc.indexCount, GL_STREAM_DRAW);
      mb = &dynamic_;
    }
    Program& p = programs_[static_cast<int>(dc.shader)];
    if (state_.program != p.id) {
      glUseProgram(p.id);
      state_.program = p.id;
    }
    if (dc.view && !(p.viewKnown && SameView(p.view, *dc.view))) {
      const ViewUniforms& v = *dc.view;
      if (p.fixed[kViewProj] >= 0) glUniformMatrix4fv(p.fixed[kViewProj], 1, GL_FALSE, glm::value_ptr(v.viewProjection));
      p.Set3(p.fixed[kCamPos], v.cameraPosition);
      p.Set3(p.fixed[kLightDir], v.lightDirection);
      p.Set3(p.fixed[kLightColor], v.lightColor);
      p.Set3(p.fixed[kAmbSky], v.ambientSky);
      p.Set3(p.fixed[kAmbEquator], v.ambientEquator);
      p.Set3(p.fixed[kAmbGround], v.ambientGround);
      p.Set3(p.fixed[kFogColor], v.fogColor);
      p.Set1(p.fixed[kFogDensity], v.fogDensity);
      p.view = v;
      p.viewKnown = true;
    }
    // A property the material lacks reads as neutral: resolve the material's
    // values over the neutral ones first, then send each location once.
    pending_.clear();
    pending_.push_back({p.fixed[kColor], glm::vec4(1.f), false});
    pending_.push_back({p.fixed[kTopColor], glm::vec4(1.f), false});
    pending_.push_back({p.fixed[kBottomColor], glm::vec4(1.f), false});
    pending_.push_back({p.fixed[kFog], glm::vec4(1.f, 0.f, 0.f, 0.f), true});
    auto put = [&](GLint l, const glm::vec4& v, bool scalar) {
      if (l < 0) return;
      for (PendingUniform& u : pending_)
        if (u.location == l) {
          u.value = v;
          u.scalar = scalar;
          return;
        }
      pending_.push_back({l, v, scalar});
    };
    for (size_t i = 0; i < dc.vec4Count; ++i) put(p.Loc(dc.vec4s[i].name), dc.vec4s[i].value, false);
    for (size_t i = 0; i < dc.floatCount; ++i)
      put(p.Loc(dc.floats[i].name), glm::vec4(dc.floats[i].value, 0.f, 0.f, 0.f), true);
    for (const PendingUniform& u : pending_) {
      if (u.scalar) p.Set1(u.location, u.value.x);
      else p.Set4(u.location, u.value);
    }
    p.Set1(p.fixed[kHasTex], dc.texture ? 1.f : 0.f);
    auto tex = textures_.find(dc.texture ? dc.texture : white_);
    BindTexture(tex != textures_.end() ? tex->second.id : 0);

    if (state_.depthTest != static_cast<int>(dc.depthTest)) {
      if (dc.depthTest) glEnable(GL_DEPTH_TEST);
      else glDisable(GL_DEPTH_TEST);
      state_.depthTest = dc.depthTest;
    }
    SetDepthWrite(dc.depthWrite);
    BlendMode blend = dc.blend == BlendMode::Alpha || dc.blend == BlendMode::Additive ? dc.blend : BlendMode::Opaque;
    if (state_.blend != static_cast<int>(blend)) {
      switch (blend) {
        case BlendMode::Alpha:
          glEnable(GL_BLEND);
          glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
          break;
        case BlendMode::Additive:
          glEnable(GL_BLEND);
          glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
          break;
        default:
          glDisable(GL_BLEND);
          break;
      }
      state_.blend = static_cast<int>(blend);
    }

    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dc.instanceCount * sizeof(Instance)), dc.instances,
                 GL_STREAM_DRAW);
    BindVertexArray(mb->vao);
    glDrawElementsInstanced(dc.primitive == Primitive::Lines ? GL_LINES : GL_TRIANGLES, mb->indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(dc.instanceCount));
    ++drawCalls_;
  }

  void EndFrame() override {
    if (Lost()) return;
    const Target& t = Shown();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  bool BindFrameTarget(int& w, int& h) override {
    const Target& t = Shown();
    if (!hasFrame_ || !t.fbo || Lost()) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, t.width, t.height);
    w = t.width;
    h = t.height;
    return true;
  }

  bool ReadFrame(std::vector<uint8_t>& rgba, int& w, int& h) override {
    const Target& t = Shown();
    if (!hasFrame_ || !t.fbo || Lost()) return false;
    w = t.width;
    h = t.height;
    std::vector<uint8_t> bottomUp(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    rgba.resize(bottomUp.size());
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) std::memcpy(&rgba[row * y], &bottomUp[row * (h - 1 - y)], row);
    return true;
  }

  int DrawCallsThisFrame() const override { return drawCalls_; }
  void Finish() override {
    if (!Lost()) glFinish();
  }

 private:
  // An offscreen colour target (and depth buffer when asked), kept while
  // its size holds.
  struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
  };
  void SizeTarget(Target& t, int w, int h, bool depth) {
    if (t.fbo && t.width == w && t.height == h) return;
    t.width = w;
    t.height = h;
    if (!t.fbo) glGenFramebuffers(1, &t.fbo);
    if (!t.color) glGenRenderbuffers(1, &t.color);
    glBindRenderbuffer(GL_RENDERBUFFER, t.color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    if (depth) {
      if (!t.depth) glGenRenderbuffers(1, &t.depth);
      glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      Log::Error("Render: the offscreen frame target is incomplete");
  }
  void FreeTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteRenderbuffers(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = Target{};
  }
  // The target that holds the whole frame: the scene's when it is drawn at
  // full size.
  const Target& Shown() const { return frame_.fbo ? frame_ : world_; }

  // `pixels`: bottom row first.
  void UploadTexture(TextureInfo& t, int w, int h, const uint8_t* pixels, bool linear, bool repeat) {
    BindTexture(t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  }

  void BindTexture(GLuint id) {
    if (state_.texture == id) return;
    glBindTexture(GL_TEXTURE_2D, id);
    state_.texture = id;
  }
  void BindVertexArray(GLuint vao) {
    if (state_.vao == vao) return;
    glBindVertexArray(vao);
    state_.vao = vao;
  }
  void SetDepthWrite(bool on) {
    if (state_.depthWrite == static_cast<int>(on)) return;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    state_.depthWrite = on;
  }

  MeshBuffers MakeBuffers() {
    MeshBuffers b;
    glGenVertexArrays(1, &b.vao);
    glGenBuffers(1, &b.vbo);
    glGenBuffers(1, &b.ibo);
    BindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    auto attr = [](GLuint loc, GLint n, size_t offset, GLsizei stride) {
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
    };
    attr(0, 3, offsetof(Vertex, position), sizeof(Vertex));
    attr(1, 3, offsetof(Vertex, normal), sizeof(Vertex));
    attr(2, 2, offsetof(Vertex, uv), sizeof(Vertex));
    attr(3, 4, offsetof(Vertex, color), sizeof(Vertex));
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (int c = 0; c < 4; ++c) {
      attr(4 + c, 4, offsetof(Instance, model) + sizeof(glm::vec4) * c, sizeof(Instance));
      glVertexAttribDivisor(4 + c, 1);
    }
    attr(8, 4, offsetof(Instance, color), sizeof(Instance));
    glVertexAttribDivisor(8, 1);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
    return b;
  }
  void Upload(MeshBuffers& b, const Vertex* v, size_t nv, const uint32_t* i, size_t ni, GLenum usage) {
    BindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(nv * sizeof(Vertex)), v, usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ni * sizeof(uint32_t)), i, usage);
    b.indexCount = static_cast<GLsizei>(ni);
  }
  void FreeBuffers(MeshBuffers& b) {
    if (state_.vao == b.vao) state_.vao = 0;  // deleting the bound array unbinds it
    glDeleteVertexArrays(1, &b.vao);
    glDeleteBuffers(1, &b.vbo);
    glDeleteBuffers(1, &b.ibo);
  }

  // What the context holds; ~0 / -1: unknown, set before use.
  struct GlState {
    GLuint program = ~0u, texture = ~0u, vao = ~0u;
    int depthTest = -1, depthWrite = -1, blend = -1;
  };
  struct PendingUniform {
    GLint location;
    glm::vec4 value;
    bool scalar;
  };

  Program programs_[static_cast<int>(ShaderKind::Count)];
  GlState state_;
  std::vector<PendingUniform> pending_;
  std::unordered_map<Handle, StaticMesh> meshes_;
  std::unordered_map<Handle, TextureInfo> textures_;
  MeshBuffers dynamic_;
  GLuint instanceVbo_ = 0;
  Target world_, frame_;
  Handle next_ = 1;
  Handle white_ = 0;
  int drawCalls_ = 0;
  bool hasFrame_ = false;
  int generation_ = 0;
  bool keepSources_ = false;
  int failedRestore_ = -1;  // the generation whose context could not be used
  std::vector<uint8_t> flip_;
};
}  // namespace

std::unique_ptr<RenderDevice> CreateGlDevice() {
  auto d = std::make_unique<GlDevice>();
  if (!d->Init()) return nullptr;
  return d;
}

RenderDevice* ActiveDevice() { return g_active; }
void SetActiveDevice(RenderDevice* device) { g_active = device; }
void NotifyContextLost() { ++g_contextGeneration; }
void NotifyContextRestored() { g_restoredGeneration = g_contextGeneration; }
void KeepSourcesForRestore(bool keep) { g_keepSources = keep; }

}  // namespace platform::gpu
