// The frame builder: walks the registered cameras, renderers and canvases,
// batches what can be drawn together and hands draw calls to the render
// device (render_device.h). No GL here: the device is the only backend.
//
// Per camera: opaque mesh renderers grouped by (mesh, material) into
// instanced draws; then transparent things (sprites, world texts,
// particles, trails, transparent meshes) back to front, consecutive ones
// with the same material and texture merged into one draw; then the debug
// lines of the engine's DebugLines store, if there is one
// (detail/debug_line_pass.h). The cameras draw into a target of the
// screen's size times the display's world scale, which the device then
// scales up to the screen; the canvases draw at the screen's own size, so a
// lowered world scale costs the scene pixels and leaves the interface sharp.
// After every camera, each canvas in sortingOrder, elements in
// hierarchy order, merged the same way; untextured images borrow the white
// corner of a neighbouring text's glyph atlas so they merge with the text.
#include "platform/render/render_system.h"

#include <algorithm>
#include <functional>
#include <chrono>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/debug_lines.h"
#include "platform/render/display.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/log.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/canvas.h"
#include "platform/render/detail/debug_line_pass.h"
#include "platform/render/detail/gpu_asset_cache.h"
#include "platform/render/detail/render_device.h"
#include "platform/render/json_settings.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/render/trail_renderer.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"
#include "platform/object/scene_object.h"

namespace platform {

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

glm::vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }
glm::vec4 V4(const Color& c) { return {c.r, c.g, c.b, c.a}; }

template <class T>
void Remove(std::vector<T*>& list, T* item) {
  std::erase(list, item);
}
// Keeps a component that registers twice from being drawn or advanced twice per frame.
template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
}  // namespace

// Holds the registered components as plain pointers that it does not own, the device, and the
// scratch lists of the frame. Cameras and canvases share dyn, arena and arenaIdx, so each pass
// clears them first and must finish drawing before the next one starts.
struct RenderSystem::Impl {
  explicit Impl(Engine& e) : engine(e) {}
  Engine& engine;
  RenderSettings settings;
  Display* display = nullptr;
  std::unique_ptr<gpu::RenderDevice> device;
  RenderFrameStats stats;

  std::vector<Camera*> cameras;
  std::vector<Light*> lights;
  std::vector<MeshRenderer*> meshes;
  std::vector<SpriteRenderer*> sprites;
  std::vector<TrailRenderer*> trails;
  std::vector<ParticleSystem*> particles;
  std::vector<TextMesh*> texts;
  std::vector<Animator*> animators;
  std::vector<Canvas*> canvases;

  GpuAssetCache gpuAssets;

  // Default materials of the shaders, for renderers and elements without one.
  Material defaults[static_cast<int>(ShaderKind::Count)];

  // Frame scratch, kept to avoid reallocating every frame.
  struct OpaqueItem {
    gpu::Handle mesh;
    Material* material;
    gpu::Instance instance;
  };
  std::vector<OpaqueItem> opaque;
  std::vector<gpu::Instance> instances;
  // One transparent or canvas item. Either mesh is set and the item is drawn alone with its
  // instance, or mesh is 0 and the item owns the ranges vStart/vCount of arena and iStart/iCount
  // of arenaIdx. Its indices count from the start of arena, not from vStart.
  struct DynItem {
    float sortKey;  // larger draws first (distance)
    int order;      // render queue / sorting order; lower draws first
    int sequence;
    Material* material;
    ShaderKind shader;
    BlendMode blend;
    gpu::Handle texture;
    gpu::Handle mesh;       // transparent static mesh (drawn alone)
    gpu::Instance instance;
    uint32_t vStart, vCount, iStart, iCount;
    Font* font;             // canvas: the text's font, or the atlas an untextured image borrows
    bool untextured;        // canvas: an image that would draw with the white texture
  };
  std::vector<DynItem> dyn;
  std::vector<gpu::Vertex> arena;
  std::vector<uint32_t> arenaIdx;
  std::vector<gpu::Vertex> scratchV;
  std::vector<uint32_t> scratchI;
  std::vector<gpu::NamedVec4> vec4s;
  std::vector<gpu::NamedFloat> floats;
  std::vector<Camera*> cameraOrder;
  std::vector<Canvas*> canvasOrder;
  // This frame's debug lines, built once and drawn by every camera.
  DebugLinePass debugLines;

  // Set while RenderToImage draws: the picture's size stands for the screen's.
  glm::ivec2 imageTarget{0};
  // The pixels the scene is drawn at: the screen's, times the display's
  // world scale (the interface always gets the whole screen).
  glm::ivec2 World(glm::ivec2 screen) const {
    // Without a display there is no world scale. Otherwise 1080 x 1920 at scale 0.5 gives 540 x
    // 960, and the clamp keeps each side at 1 pixel or more and never above the screen's.
    if (!display) return screen;
    const double k = display->WorldScale();
    return {std::clamp(static_cast<int>(std::lround(screen.x * k)), 1, screen.x),
            std::clamp(static_cast<int>(std::lround(screen.y * k)), 1, screen.y)};
  }

  // The size is taken from the first source that has one: the picture being rendered, the display
  // while a device exists, the input system's screen size, then a fixed portrait size, so callers
  // always get positive numbers.
  glm::ivec2 Screen() const {
    if (imageTarget.x > 0 && imageTarget.y > 0) return imageTarget;
    if (display && device) return {std::max(1, display->Width()), std::max(1, display->Height())};
    glm::ivec2 s = Input::Current().ScreenSize();
    if (s.x > 0 && s.y > 0) return s;
    return {540, 960};
  }

  // The order matters: the cached assets are released while their device still exists, and the
  // active-device pointer is cleared before the device it points to is destroyed. Another device
  // that has become active in the meantime is left alone.
  void ReleaseGpu() {
    gpuAssets.Release(device.get());
    if (device && gpu::ActiveDevice() == device.get()) gpu::SetActiveDevice(nullptr);
    device.reset();
  }

  gpu::Handle MeshHandle(Mesh* m) { return gpuAssets.MeshHandle(*device, m); }
  gpu::Handle TextureHandle(Texture* t) { return gpuAssets.TextureHandle(*device, t); }

  Material* Resolve(Material* m, ShaderKind fallback) {
    return m ? m : &defaults[static_cast<int>(fallback)];
  }

  // The draw call gets pointers into vec4s and floats, and into the material's own name strings.
  // They hold only until the next FillMaterial call or a change to the material, so each call must
  // be drawn before the next is filled. Integers are passed as floats.
  void FillMaterial(gpu::DrawCall& dc, Material& m) {
    vec4s.clear();
    floats.clear();
    for (const MaterialColor& c : m.colors) vec4s.push_back({c.name.c_str(), V4(c.value)});
    for (const MaterialFloat& f : m.floats) floats.push_back({f.name.c_str(), f.value});
    for (const MaterialInt& i : m.ints) floats.push_back({i.name.c_str(), static_cast<float>(i.value)});
    dc.vec4s = vec4s.data();
    dc.vec4Count = vec4s.size();
    dc.floats = floats.data();
    dc.floatCount = floats.size();
  }

  // Set while RenderToImage draws with a filter: what it answers true for is left out.
  const std::function<bool(const Component&)>* imageSkip = nullptr;

  // A component is drawn when its layer is in the camera's culling mask and the image filter, if
  // one is set, does not answer true for it.
  bool Visible(const Camera& cam, const Component& c) const {
    return cam.cullingMask.Contains(c.Object().Layer()) && !(imageSkip && (*imageSkip)(c));
  }

  // Corners go lower-left, upper-left, upper-right, lower-right, and uv must follow the same
  // order. The triangles are 0-1-2 and 0-2-3, offset by the arena's size before the push.
  uint32_t Quad(const glm::vec3 p[4], const glm::vec2 uv[4], const glm::vec4& color, glm::vec3 normal = {0, 0, -1}) {
    uint32_t base = static_cast<uint32_t>(arena.size());
    for (int i = 0; i < 4; ++i) arena.push_back({p[i], normal, uv[i], color});
    arenaIdx.insert(arenaIdx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    return base;
  }

  // False when there was no geometry (nothing pushed).
  bool PushDyn(float key, int order, Material* mat, ShaderKind fallback, gpu::Handle tex, uint32_t v0, uint32_t i0) {
    // The caller notes the sizes of arena and arenaIdx as v0 and i0 before adding geometry, and
    // the counts here are what was added since. Three visible glyphs give 12 vertices and 18
    // indices. Nothing else may be pushed between the two steps, or it would become part of this
    // item.
    Material* m = Resolve(mat, fallback);
    DynItem d{};
    d.sortKey = key;
    d.order = order;
    d.sequence = static_cast<int>(dyn.size());
    d.material = m;
    d.shader = m->Kind();
    d.blend = m->EffectiveBlend();
    d.texture = tex;
    d.mesh = 0;
    d.instance = {glm::mat4(1.f), glm::vec4(1.f)};
    d.vStart = v0;
    d.vCount = static_cast<uint32_t>(arena.size()) - v0;
    d.iStart = i0;
    d.iCount = static_cast<uint32_t>(arenaIdx.size()) - i0;
    if (!d.iCount) return false;
    dyn.push_back(d);
    return true;
  }

  // Lays text out as glyph quads; `toWorld` maps layout units (em scale k
  // applied) to output space.
  void EmitText(Font& font, const std::vector<std::string>& lines, float k, float lineSpacing, TextAnchor anchor,
                float boxX, float boxY, float boxW, float boxH, const glm::mat4& toOut, const glm::vec4& color) {
    float lineH = font.LineHeight() * k * lineSpacing;
    float total = lineH * static_cast<float>(lines.size());
    int row = AnchorRow(anchor), col = AnchorColumn(anchor);
    // Finds the top edge of the text block, with y pointing up. In a box from 0 to 100 with 40 of
    // text, row 0 starts at 100, row 1 at 50 + 20 = 70 and row 2 at 40. Text taller than the box
    // runs over its edge.
    float top = row == 0 ? boxY + boxH : row == 1 ? boxY + boxH * 0.5f + total * 0.5f : boxY + total;
    float baseline = top - font.Ascent() * k;
    for (const std::string& line : lines) {
      float w = font.MeasureLine(line) * k;
      // Each line is placed by its own width, so lines of different length are centred or
      // right-aligned one by one.
      float x = col == 0 ? boxX : col == 1 ? boxX + (boxW - w) * 0.5f : boxX + boxW - w;
      for (uint32_t cp : DecodeUtf8(line)) {
        const GlyphQuad& g = font.Glyph(cp);
        // A glyph that is not visible adds no quad but still moves x by its advance.
        if (g.visible) {
          glm::vec2 a = glm::vec2(x, baseline) + g.min * k, b = glm::vec2(x, baseline) + g.max * k;
          glm::vec3 p[4] = {glm::vec3(toOut * glm::vec4(a.x, a.y, 0, 1)), glm::vec3(toOut * glm::vec4(a.x, b.y, 0, 1)),
                            glm::vec3(toOut * glm::vec4(b.x, b.y, 0, 1)), glm::vec3(toOut * glm::vec4(b.x, a.y, 0, 1))};
          glm::vec2 uv[4] = {{g.uv.x, g.uv.y}, {g.uv.x, g.uv.w}, {g.uv.z, g.uv.w}, {g.uv.z, g.uv.y}};
          Quad(p, uv, color);
        }
        x += g.advance * k;
      }
      baseline -= lineH;
    }
  }

  // Draws the items of dyn in order, merging neighbours. Cameras pass true, for sorting and depth
  // testing; canvases pass false, which keeps the order the items were pushed in and ignores
  // depth.
  void DrawDynamic(const gpu::ViewUniforms& view, bool sortByDistance) {
    if (sortByDistance)
      std::stable_sort(dyn.begin(), dyn.end(), [](const DynItem& a, const DynItem& b) {
        // The order value decides first; distance only counts between equal orders, farthest first
        // so that nearer things blend over it. The stable sort keeps the push order for full ties,
        // which stops such items from swapping places between frames.
        if (a.order != b.order) return a.order < b.order;
        return a.sortKey > b.sortKey;
      });
    size_t i = 0;
    while (i < dyn.size()) {
      DynItem& first = dyn[i];
      gpu::DrawCall dc;
      dc.shader = first.shader;
      dc.blend = first.blend;
      dc.view = &view;
      dc.depthTest = sortByDistance;
      dc.depthWrite = first.blend == BlendMode::Opaque && sortByDistance;
      // An item without its own texture, such as a mesh, particles or a trail, takes the main
      // texture of its material.
      dc.texture = first.texture ? first.texture : TextureHandle(first.material->MainTexture());
      FillMaterial(dc, *first.material);
      if (first.mesh) {
        dc.mesh = first.mesh;
        dc.instances = &first.instance;
        dc.instanceCount = 1;
        device->Draw(dc);
        ++i;
        continue;
      }
      scratchV.clear();
      scratchI.clear();
      size_t j = i;
      // Only neighbours in the sorted list are merged, because joining items across a different
      // one would change what blends over what.
      while (j < dyn.size() && !dyn[j].mesh && dyn[j].material == first.material && dyn[j].texture == first.texture &&
             dyn[j].shader == first.shader) {
        uint32_t base = static_cast<uint32_t>(scratchV.size());
        scratchV.insert(scratchV.end(), arena.begin() + dyn[j].vStart, arena.begin() + dyn[j].vStart + dyn[j].vCount);
        // Indices are moved from the arena to the merged list: for an item starting at arena
        // vertex 8 that lands at base 4, index 9 becomes 9 - 8 + 4 = 5. The copy is needed because
        // sorting can put items side by side whose vertices lie apart in the arena.
        for (uint32_t k = 0; k < dyn[j].iCount; ++k) scratchI.push_back(arenaIdx[dyn[j].iStart + k] - dyn[j].vStart + base);
        ++j;
      }
      // Merged vertices are already in world or screen space, so they are drawn once with an
      // identity matrix and white.
      static const gpu::Instance identity{glm::mat4(1.f), glm::vec4(1.f)};
      dc.vertices = scratchV.data();
      dc.vertexCount = scratchV.size();
      dc.indices = scratchI.data();
      dc.indexCount = scratchI.size();
      dc.instances = &identity;
      dc.instanceCount = 1;
      device->Draw(dc);
      i = j;
    }
  }

  // Builds all lists for one camera first and then submits them: clear, opaque groups, transparent
  // items, debug lines. Opaque things must come before the transparent ones, which blend with what
  // is already in the picture. Build time goes to stats.buildMs and submit time is added to
  // submitMs.
  void RenderCamera(Camera& cam, glm::ivec2 target, double& submitMs) {
    auto tBuild = Clock::now();
    // viewportRect holds fractions of the target: x 0.5 and width 0.5 on a target 800 wide give
    // pixels 400 to 800. Width and height are kept at 1 or more.
    int vx = static_cast<int>(cam.viewportRect.x * target.x), vy = static_cast<int>(cam.viewportRect.y * target.y);
    int vw = std::max(1, static_cast<int>(cam.viewportRect.z * target.x));
    int vh = std::max(1, static_cast<int>(cam.viewportRect.w * target.y));

    gpu::ViewUniforms view;
    view.viewProjection = cam.ViewProjection();
    view.cameraPosition = cam.GetTransform().Position();
    Light* light = nullptr;
    // Only the first light in registration order is used; the light in the settings stands in when
    // there is none.
    for (Light* l : lights) { light = l; break; }
    if (light) {
      view.lightDirection = light->GetTransform().Forward();
      view.lightColor = Rgb(light->color) * light->intensity;
    } else {
      glm::vec3 d = settings.lightDirection;
      // Normalizing a zero vector would give NaN, so a zero direction in the settings is read as
      // straight down.
      view.lightDirection = glm::length(d) > 0 ? glm::normalize(d) : glm::vec3(0, -1, 0);
      view.lightColor = Rgb(settings.lightColor) * settings.lightIntensity;
    }
    view.ambientSky = Rgb(settings.ambientSkyColor);
    view.ambientEquator = Rgb(settings.ambientEquatorColor);
    view.ambientGround = Rgb(settings.ambientGroundColor);
    view.fogColor = Rgb(settings.fogColor);
    // Fog that is off is passed as density 0: by the formula in render_settings.h, exp(0) = 1
    // leaves a point its full colour.
    view.fogDensity = settings.fog ? std::max(settings.fogDensity, 0.f) : 0.f;

    glm::vec3 camPos = view.cameraPosition;
    glm::vec3 camRight = cam.GetTransform().Right(), camUp = cam.GetTransform().Up();

    // Opaque meshes, and transparent ones set aside.
    opaque.clear();
    dyn.clear();
    arena.clear();
    arenaIdx.clear();
    for (MeshRenderer* r : meshes) {
      if (!Visible(cam, *r)) continue;
      // A zero handle means there is nothing to draw for this mesh, so the renderer is skipped for
      // this frame.
      gpu::Handle mh = MeshHandle(r->SharedMesh());
      if (!mh) continue;
      Material* m = Resolve(r->SharedMaterial(), ShaderKind::Lit);
      gpu::Instance inst{r->GetTransform().LocalToWorld(), glm::vec4(1.f)};
      if (m->EffectiveBlend() == BlendMode::Opaque) {
        opaque.push_back({mh, m, inst});
      } else {
        DynItem d{};
        // Column 3 of the model matrix is the object's origin, so a transparent mesh is sorted by
        // that one point, not by its nearest surface. The item's vertex and index counts stay
        // zero, as DrawDynamic uses the mesh handle instead.
        d.sortKey = glm::distance(camPos, glm::vec3(inst.model[3]));
        d.order = m->renderQueue;
        d.sequence = static_cast<int>(dyn.size());
        d.material = m;
        d.shader = m->Kind();
        d.blend = m->EffectiveBlend();
        d.mesh = mh;
        d.instance = inst;
        dyn.push_back(d);
      }
    }
    // Sorting by address only serves to bring equal (material, mesh) pairs together for
    // instancing. The order among the groups has no meaning and can differ from run to run.
    std::sort(opaque.begin(), opaque.end(), [](const OpaqueItem& a, const OpaqueItem& b) {
      return a.material != b.material ? a.material < b.material : a.mesh < b.mesh;
    });

    for (SpriteRenderer* s : sprites) {
      if (!Visible(cam, *s)) continue;
      Sprite* sp = s->sprite.Get();
      // Without a sprite the renderer draws a centred square of 1 x 1 units with the whole texture
      // range.
      glm::vec2 size = sp ? sp->WorldSize() : glm::vec2(1.f);
      glm::vec2 pivot = sp ? sp->pivot : glm::vec2(0.5f);
      glm::vec4 uvr = sp ? sp->UvRect() : glm::vec4(0, 0, 1, 1);
      // Flipping swaps the texture edges and leaves the corners in place, so the picture is
      // mirrored inside its own rectangle and the pivot does not move it.
      if (s->flipX) std::swap(uvr.x, uvr.z);
      if (s->flipY) std::swap(uvr.y, uvr.w);
      const glm::mat4& m = s->GetTransform().LocalToWorld();
      // The pivot lands on the object's origin: size 2 x 1 with pivot (0.5, 0) covers x from -1 to
      // 1 and y from 0 to 1.
      float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y, x1 = x0 + size.x, y1 = y0 + size.y;
      glm::vec3 p[4] = {glm::vec3(m * glm::vec4(x0, y0, 0, 1)), glm::vec3(m * glm::vec4(x0, y1, 0, 1)),
                        glm::vec3(m * glm::vec4(x1, y1, 0, 1)), glm::vec3(m * glm::vec4(x1, y0, 0, 1))};
      glm::vec2 uv[4] = {{uvr.x, uvr.y}, {uvr.x, uvr.w}, {uvr.z, uvr.w}, {uvr.z, uvr.y}};
      uint32_t v0 = static_cast<uint32_t>(arena.size()), i0 = static_cast<uint32_t>(arenaIdx.size());
      Quad(p, uv, V4(s->color));
      gpu::Handle tex = sp ? TextureHandle(sp->texture.Get()) : 0;
      Material* mat = s->SharedMaterial();
      // Sorting order and render queue are added into one number, so order 5 in queue 0 ranks the
      // same as order 0 in queue 5. A sprite without a material counts as queue 0.
      PushDyn(glm::distance(camPos, glm::vec3(m[3])), s->sortingOrder + (mat ? mat->renderQueue : 0), mat,
              ShaderKind::Sprite, tex, v0, i0);
    }

    for (TextMesh* t : texts) {
      if (!Visible(cam, *t) || t->text.empty()) continue;
      Font& font = t->UsedFont();
      // characterSize 1 with fontSize 20 gives an em of 2 world units. Dividing by the bake size
      // turns that into the factor k for the font's own measures.
      float em = t->characterSize * static_cast<float>(t->fontSize) / 10.f;
      float k = em / Font::kBakeSize;
      std::vector<std::string> lines;
      // Splits at each newline and keeps empty lines: "a", two newlines and "b" give three lines,
      // and a newline at the end gives an empty last line that still takes up height.
      for (size_t s = 0;;) {
        size_t nl = t->text.find('\n', s);
        lines.push_back(t->text.substr(s, nl == std::string::npos ? std::string::npos : nl - s));
        if (nl == std::string::npos) break;
        s = nl + 1;
      }
      float w = 0;
      for (auto& l : lines) w = std::max(w, font.MeasureLine(l) * k);
      float h = font.LineHeight() * k * t->lineSpacing * static_cast<float>(lines.size());
      int col = AnchorColumn(t->anchor), row = AnchorRow(t->anchor);
      // The box is fitted to the text and placed so that the anchor falls on the object's origin.
      // For the top row it reaches from -h to 0, for the middle from -h/2 to h/2 and for the
      // bottom from 0 to h.
      float bx = col == 0 ? 0 : col == 1 ? -w * 0.5f : -w;
      float by = row == 0 ? -h : row == 1 ? -h * 0.5f : 0;
      uint32_t v0 = static_cast<uint32_t>(arena.size()), i0 = static_cast<uint32_t>(arenaIdx.size());
      const glm::mat4& m = t->GetTransform().LocalToWorld();
      EmitText(font, lines, k, t->lineSpacing, t->anchor, bx, by, w, h, m, V4(t->color));
      PushDyn(glm::distance(camPos, glm::vec3(m[3])), t->SharedMaterial() ? t->SharedMaterial()->renderQueue : 0,
              t->SharedMaterial(), ShaderKind::Sprite, TextureHandle(&font.Atlas()), v0, i0);
    }

    // A whole system becomes one item, sorted by the distance of its object and not of its
    // particles; inside it the particles are drawn in list order.
    for (ParticleSystem* ps : particles) {
      if (!Visible(cam, *ps) || ps->Particles().empty()) continue;
      const glm::mat4& m = ps->GetTransform().LocalToWorld();
      bool local = ps->simulationSpace == ParticleSpace::Local;
      uint32_t v0 = static_cast<uint32_t>(arena.size()), i0 = static_cast<uint32_t>(arenaIdx.size());
      static const glm::vec2 uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
      for (const ParticleSystem::Particle& p : ps->Particles()) {
        // Stays within 0 to 1, since Simulate removes particles whose age has reached their
        // lifetime and EmitOne keeps the lifetime above zero.
        float life = p.age / p.lifetime;
        glm::vec3 c = local ? glm::vec3(m * glm::vec4(p.position, 1)) : p.position;
        float size = p.size * (ps->sizeOverLifetime.Empty() ? 1.f : ps->sizeOverLifetime.Evaluate(life));
        glm::vec4 col = V4(p.color * ps->colorOverLifetime.Evaluate(life));
        // Half-extents along the camera's own axes, which make the quad face the camera whatever
        // way the object is turned.
        glm::vec3 r = camRight * (size * 0.5f), u = camUp * (size * 0.5f);
        if (p.rotation != 0) {
          const float a = glm::radians(p.rotation), ca = std::cos(a), sa = std::sin(a);
          // The old right vector is needed for both results, hence the copy. At 90 degrees right
          // becomes up and up becomes the old left, a counterclockwise turn on screen.
          const glm::vec3 r0 = r;
          r = r0 * ca + u * sa;
          u = u * ca - r0 * sa;
        }
        glm::vec3 q[4] = {c - r - u, c - r + u, c + r + u, c + r - u};
        Quad(q, uv, col);
      }
      Material* mat = ps->SharedMaterial();
      PushDyn(glm::distance(camPos, glm::vec3(m[3])), mat ? mat->renderQueue : 0, mat, ShaderKind::Particle, 0, v0, i0);
    }

    for (TrailRenderer* tr : trails) {
      const auto& pts = tr->Points();
      // One point has no direction to build a ribbon from, and the code below reads a neighbour of
      // each point, so at least two are required.
      if (!Visible(cam, *tr) || pts.size() < 2) continue;
      uint32_t v0 = static_cast<uint32_t>(arena.size()), i0 = static_cast<uint32_t>(arenaIdx.size());
      size_t n = pts.size();
      for (size_t i = 0; i < n; ++i) {
        // Index 0 of the list is the oldest point (the tail).
        float u = n > 1 ? 1.f - static_cast<float>(i) / static_cast<float>(n - 1) : 0.f;
        glm::vec3 p = pts[i].position;
        // Each point looks towards the next newer one; the newest has none and reuses the
        // direction of the segment that leads to it.
        glm::vec3 dir = i + 1 < n ? pts[i + 1].position - p : p - pts[i - 1].position;
        // The cross product is at right angles to both the trail and the line to the camera, so
        // the ribbon shows its width to the viewer. It vanishes when two points coincide or the
        // trail runs straight at the camera, and the camera's right axis is used then.
        glm::vec3 side = glm::cross(dir, camPos - p);
        float len = glm::length(side);
        side = len > 1e-6f ? side / len : camRight;
        // u is 0 at the newest point and 1 at the oldest, so startWidth belongs to the head and
        // endWidth to the tail. The halving is there because the ribbon extends this far to both
        // sides.
        float w = (tr->startWidth + (tr->endWidth - tr->startWidth) * u) * 0.5f;
        glm::vec4 col = V4(tr->colorGradient.Evaluate(u));
        arena.push_back({p - side * w, {0, 0, -1}, {u, 0}, col});
        arena.push_back({p + side * w, {0, 0, -1}, {u, 1}, col});
        if (i > 0) {
          // Each point adds two vertices, so with v0 = 0 and i = 1 b is 2, and the triangles 0-1-3
          // and 0-3-2 join the first pair to the second.
          uint32_t b = v0 + static_cast<uint32_t>(i) * 2;
          arenaIdx.insert(arenaIdx.end(), {b - 2, b - 1, b + 1, b - 2, b + 1, b});
        }
      }
      Material* mat = tr->SharedMaterial();
      // Sorted by the newest point, the moving head of the trail.
      PushDyn(glm::distance(camPos, pts.back().position), mat ? mat->renderQueue : 0, mat, ShaderKind::Trail, 0, v0, i0);
    }
    auto tSubmit = Clock::now();
    stats.buildMs += Ms(tBuild, tSubmit);

    device->SetViewport(vx, vy, vw, vh);
    if (cam.clearFlags != CameraClear::Nothing)
      device->Clear(cam.clearFlags == CameraClear::SolidColor, true, V4(cam.backgroundColor));

    size_t i = 0;
    while (i < opaque.size()) {
      size_t j = i;
      instances.clear();
      // The list is sorted, so equal pairs form one run and j stops at the first different one.
      // Five renderers sharing a mesh and a material become one draw with five instances.
      while (j < opaque.size() && opaque[j].material == opaque[i].material && opaque[j].mesh == opaque[i].mesh)
        instances.push_back(opaque[j++].instance);
      Material& m = *opaque[i].material;
      gpu::DrawCall dc;
      dc.shader = m.Kind();
      dc.blend = BlendMode::Opaque;
      dc.mesh = opaque[i].mesh;
      dc.instances = instances.data();
      dc.instanceCount = instances.size();
      dc.texture = TextureHandle(m.MainTexture());
      dc.view = &view;
      FillMaterial(dc, m);
      device->Draw(dc);
      stats.instances += static_cast<int>(instances.size());
      i = j;
    }
    DrawDynamic(view, true);
    debugLines.Draw(*device, cam, view);
    submitMs += Ms(tSubmit, Clock::now());
  }

  void ImageGeometry(UIImage& img, const glm::mat4& toScreen, const RectF& rect) {
    Sprite* sp = img.sprite.Get();
    glm::vec4 uvr = sp ? sp->UvRect() : glm::vec4(0, 0, 1, 1);
    RectF r = rect;
    // Shrinks the rectangle to the sprite's proportions and centres it. A 100 x 50 sprite (aspect
    // 2) in a 300 x 100 rectangle becomes 200 wide and moves right by 50.
    if (img.preserveAspect && sp) {
      glm::vec4 pr = sp->PixelRect();
      if (pr.z > 0 && pr.w > 0) {
        float aspect = pr.z / pr.w;
        if (r.width / std::max(r.height, 1e-6f) > aspect) {
          float w = r.height * aspect;
          r.x += (r.width - w) * 0.5f;
          r.width = w;
        } else {
          float h = r.width / aspect;
          r.y += (r.height - h) * 0.5f;
          r.height = h;
        }
      }
    }
    glm::vec4 col = V4(img.color);
    // Texture coordinates are always taken relative to the full rectangle r, so a partly filled
    // image is cropped and not squeezed. A side of zero length maps to the start of the range
    // instead of dividing by zero.
    auto uvAt = [&](glm::vec2 p) {
      float fx = r.width != 0 ? (p.x - r.x) / r.width : 0, fy = r.height != 0 ? (p.y - r.y) / r.height : 0;
      return glm::vec2(uvr.x + (uvr.z - uvr.x) * fx, uvr.y + (uvr.w - uvr.y) * fy);
    };
    auto out = [&](glm::vec2 p) { return glm::vec3(toScreen * glm::vec4(p, 0, 1)); };
    float fill = std::clamp(img.fillAmount, 0.f, 1.f);
    // No geometry is added, so PushDyn finds no indices and drops the item.
    if (img.type == ImageType::Filled && fill <= 0) return;
    if (img.type == ImageType::Filled && img.fillMethod == FillMethod::Radial360 && fill < 1) {
      glm::vec2 c = r.Center();
      float hw = r.width * 0.5f, hh = r.height * 0.5f;
      // Finds where a ray from the centre leaves the rectangle: the nearer of the vertical and the
      // horizontal sides wins. A ray almost parallel to a pair of sides gets a huge distance for
      // it, which avoids dividing by zero.
      auto edge = [&](float a) {
        glm::vec2 d(std::cos(a), std::sin(a));
        float t = std::min(std::abs(d.x) > 1e-6f ? hw / std::abs(d.x) : 1e30f, std::abs(d.y) > 1e-6f ? hh / std::abs(d.y) : 1e30f);
        return c + d * t;
      };
      // A step covers at most 1/64 of a turn; fill 0.25 takes 16 steps.
      int steps = std::max(1, static_cast<int>(std::ceil(fill * 64)));
      // The sweep starts at the top, and clockwise is a negative angle: fill 0.25 clockwise runs
      // from 90 down to 0 degrees, the upper right quarter.
      float start = glm::half_pi<float>(), sweep = fill * glm::two_pi<float>() * (img.fillClockwise ? -1.f : 1.f);
      uint32_t base = static_cast<uint32_t>(arena.size());
      arena.push_back({out(c), {0, 0, -1}, uvAt(c), col});
      for (int s = 0; s <= steps; ++s) {
        glm::vec2 p = edge(start + sweep * static_cast<float>(s) / steps);
        arena.push_back({out(p), {0, 0, -1}, uvAt(p), col});
        // A fan around the centre at base: rim point s lies at base + 1 + s, so this triangle
        // joins the centre with the previous rim point and the current one.
        if (s > 0) arenaIdx.insert(arenaIdx.end(), {base, base + s, base + s + 1});
      }
      return;
    }
    RectF q = r;
    if (img.type == ImageType::Filled && fill < 1) {
      if (img.fillMethod == FillMethod::Horizontal) {
        float w = r.width * fill;
        // Origin 1 fills from the far side: width 200 at fill 0.25 keeps the last 50 units,
        // starting 150 in. The vertical case below works the same way from the top.
        if (img.fillOrigin == 1) q.x = r.x + r.width - w;
        q.width = w;
      } else {
        float h = r.height * fill;
        if (img.fillOrigin == 1) q.y = r.y + r.height - h;
        q.height = h;
      }
    }
    glm::vec2 c[4] = {{q.x, q.y}, {q.x, q.y + q.height}, {q.x + q.width, q.y + q.height}, {q.x + q.width, q.y}};
    glm::vec3 p[4];
    glm::vec2 uv[4];
    for (int k = 0; k < 4; ++k) {
      p[k] = out(c[k]);
      uv[k] = uvAt(c[k]);
    }
    Quad(p, uv, col);
  }

  // Untextured canvas images would draw with the white texture and split
  // every run of images and texts into separate draws. Each takes the atlas
  // of the nearest text before it (else after it) in drawing order and
  // samples the atlas's white corner instead, which looks the same; with no
  // text in the canvases they keep the white texture.
  void BorrowWhiteFromAtlases() {
    Font* near = nullptr;
    // The first pass hands each untextured image the font of the last text before it, or null when
    // none has come yet. The backward pass then fills those nulls from the next text after them.
    // Images with a texture of their own are passed over and do not change the font in hand.
    for (DynItem& d : dyn) {
      if (d.untextured) d.font = near;
      else if (d.font) near = d.font;
    }
    near = nullptr;
    for (auto it = dyn.rbegin(); it != dyn.rend(); ++it) {
      if (!it->untextured) {
        if (it->font) near = it->font;
        continue;
      }
      if (!it->font) it->font = near;
      if (!it->font) continue;
      it->texture = TextureHandle(&it->font->Atlas());
      glm::vec2 uv = it->font->WhiteUv();
      // All corners get the same coordinate, so the whole image samples one white spot and shows
      // its plain vertex colour. This rewrites the arena in place and so must happen before
      // DrawDynamic copies the vertices.
      for (uint32_t k = 0; k < it->vCount; ++k) arena[it->vStart + k].uv = uv;
    }
  }

  void RenderCanvases(glm::ivec2 screen, double& submitMs) {
    auto tBuild = Clock::now();
    std::vector<Canvas*>& order = canvasOrder;
    order.assign(canvases.begin(), canvases.end());
    // Canvases with equal sortingOrder keep the order they were registered in. The copy leaves the
    // registration list itself unsorted.
    std::stable_sort(order.begin(), order.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    dyn.clear();
    arena.clear();
    arenaIdx.clear();
    for (Canvas* canvas : order) {
      canvas->Object().ForEachInSubtree([&](SceneObject& o) {
        if (!o.ActiveInHierarchy()) return;
        for (Component* c : o.Components()) {
          if (!c->IsA(UIGraphic::StaticType()) || !c->IsActiveAndEnabled()) continue;
          auto* g = static_cast<UIGraphic*>(c);
          RectTransform& rt = g->Rect();
          glm::mat4 toScreen = rt.PivotToScreen();
          RectF rect = rt.Rect();
          uint32_t v0 = static_cast<uint32_t>(arena.size()), i0 = static_cast<uint32_t>(arenaIdx.size());
          gpu::Handle tex = 0;
          Font* fontUsed = nullptr;
          bool untextured = false;
          if (c->IsA(UIImage::StaticType())) {
            auto* img = static_cast<UIImage*>(g);
            ImageGeometry(*img, toScreen, rect);
            if (img->sprite) tex = TextureHandle(img->sprite->texture.Get());
            // Counts as untextured only when neither the sprite nor the material supplies a
            // texture, since borrowing an atlas would otherwise replace a real picture.
            untextured = !tex && !TextureHandle(Resolve(g->material.Get(), ShaderKind::Ui)->MainTexture());
          } else if (c->IsA(UIText::StaticType())) {
            auto* t = static_cast<UIText*>(g);
            if (t->text.empty()) continue;
            Font& font = t->UsedFont();
            EmitText(font, t->Lines(rect.width), t->fontSize / Font::kBakeSize, t->lineSpacing, t->alignment, rect.x,
                     rect.y, rect.width, rect.height, toScreen, V4(t->color));
            tex = TextureHandle(&font.Atlas());
            fontUsed = &font;
          }
          // Graphics of other kinds add no geometry and drop out here. The two fields below may
          // only be set on success, because otherwise dyn.back() would be the previous element or
          // not exist.
          if (PushDyn(0, 0, g->material.Get(), ShaderKind::Ui, tex, v0, i0)) {
            dyn.back().font = fontUsed;
            dyn.back().untextured = untextured;
          }
        }
      });
    }
    BorrowWhiteFromAtlases();
    auto tSubmit = Clock::now();
    stats.buildMs += Ms(tBuild, tSubmit);
    if (dyn.empty()) return;
    gpu::ViewUniforms view;
    // Maps screen pixels straight to the viewport with the origin at the lower left and y up,
    // which is the space PivotToScreen produces.
    view.viewProjection = glm::ortho(0.f, static_cast<float>(screen.x), 0.f, static_cast<float>(screen.y), -1.f, 1.f);
    device->SetViewport(0, 0, screen.x, screen.y);
    DrawDynamic(view, false);
    submitMs += Ms(tSubmit, Clock::now());
  }
};

RenderSystem::RenderSystem(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
  for (int i = 0; i < static_cast<int>(ShaderKind::Count); ++i) {
    impl_->defaults[i].shader = ShaderSet::Name(static_cast<ShaderKind>(i));
    impl_->defaults[i].SetName(std::string("default ") + impl_->defaults[i].shader);
  }
  // A missing or empty section leaves the defaults of RenderSettings in force, and a section that
  // cannot be read is logged without stopping the start.
  const nlohmann::json& section = engine.Settings().Section("render");
  if (section.is_object() && !section.empty()) {
    std::string error;
    if (!ReadRenderSettings(section, engine.Settings(), impl_->settings, error))
      Log::Error("project.json, section \"render\": " + error);
  }
}

// Runs ReleaseGpu explicitly so that the active-device pointer does not outlive the device.
RenderSystem::~RenderSystem() { impl_->ReleaseGpu(); }

RenderSettings& RenderSystem::Settings() { return impl_->settings; }
glm::ivec2 RenderSystem::ScreenSize() const { return impl_->Screen(); }
const RenderFrameStats& RenderSystem::LastFrameStats() const { return impl_->stats; }
Display* RenderSystem::AttachedDisplay() const { return impl_->display; }
bool RenderSystem::Drawing() const { return impl_->device != nullptr; }

// Replaces whatever device was in use; null just detaches. If no device can be made the display
// stays attached, but Drawing() is false, Render stops early and ScreenSize() falls back to the
// input system's size.
void RenderSystem::AttachDisplay(Display* display) {
  impl_->ReleaseGpu();
  impl_->display = display;
  if (!display) return;
  impl_->device = gpu::CreateGlDevice();
  if (!impl_->device) {
    Log::Error("Render: no usable graphics device; drawing nothing");
    return;
  }
  gpu::SetActiveDevice(impl_->device.get());
}

void RenderSystem::AttachDevice(std::unique_ptr<gpu::RenderDevice> device) {
  impl_->ReleaseGpu();
  // With no display attached the world scale does not apply, so the scene is drawn at the full
  // screen size.
  impl_->display = nullptr;
  impl_->device = std::move(device);
}

// Sorts a component into the one list of its class; a class not named here is ignored. Unregister
// must name the same classes, or a destroyed component's pointer would stay in its list.
void RenderSystem::Register(Component* c) {
  Impl& m = *impl_;
  if (auto* x = dynamic_cast<Camera*>(c)) AddOnce(m.cameras, x);
  else if (auto* x = dynamic_cast<Light*>(c)) AddOnce(m.lights, x);
  else if (auto* x = dynamic_cast<MeshRenderer*>(c)) AddOnce(m.meshes, x);
  else if (auto* x = dynamic_cast<SpriteRenderer*>(c)) AddOnce(m.sprites, x);
  else if (auto* x = dynamic_cast<TrailRenderer*>(c)) AddOnce(m.trails, x);
  else if (auto* x = dynamic_cast<ParticleSystem*>(c)) AddOnce(m.particles, x);
  else if (auto* x = dynamic_cast<TextMesh*>(c)) AddOnce(m.texts, x);
  else if (auto* x = dynamic_cast<Animator*>(c)) AddOnce(m.animators, x);
  else if (auto* x = dynamic_cast<Canvas*>(c)) AddOnce(m.canvases, x);
}

void RenderSystem::Unregister(Component* c) {
  Impl& m = *impl_;
  if (auto* x = dynamic_cast<Camera*>(c)) Remove(m.cameras, x);
  else if (auto* x = dynamic_cast<Light*>(c)) Remove(m.lights, x);
  else if (auto* x = dynamic_cast<MeshRenderer*>(c)) Remove(m.meshes, x);
  else if (auto* x = dynamic_cast<SpriteRenderer*>(c)) Remove(m.sprites, x);
  else if (auto* x = dynamic_cast<TrailRenderer*>(c)) Remove(m.trails, x);
  else if (auto* x = dynamic_cast<ParticleSystem*>(c)) Remove(m.particles, x);
  else if (auto* x = dynamic_cast<TextMesh*>(c)) Remove(m.texts, x);
  else if (auto* x = dynamic_cast<Animator*>(c)) Remove(m.animators, x);
  else if (auto* x = dynamic_cast<Canvas*>(c)) Remove(m.canvases, x);
}

Camera* RenderSystem::MainCamera() const {
  // With several tagged cameras the one registered first wins; without any the result is null.
  for (Camera* c : impl_->cameras)
    if (c->Object().CompareTag("MainCamera")) return c;
  return nullptr;
}

void RenderSystem::AfterUpdate(float dt) {
  // The loops run over copies, because a component that registers or unregisters during the update
  // would otherwise invalidate the iteration.
  std::vector<ParticleSystem*> ps = impl_->particles;
  for (ParticleSystem* p : ps) p->Simulate(dt);
  std::vector<Animator*> an = impl_->animators;
  for (Animator* a : an)
    if (a->IsActiveAndEnabled()) a->Advance(dt);
}

void RenderSystem::Render() {
  Impl& m = *impl_;
  double now = m.engine.GetTime().GameTime();
  // Sampled before the device check, so trails go on recording their points even when nothing is
  // drawn.
  for (TrailRenderer* t : m.trails) t->Sample(now);
  if (!m.device) return;
  m.stats = {};
  glm::ivec2 screen = m.Screen();
  glm::ivec2 world = m.World(screen);
  m.stats.worldSize = world;
  double submitMs = 0;
  auto t0 = Clock::now();
  m.device->BeginFrame(screen.x, screen.y, world.x, world.y);
  submitMs += Ms(t0, Clock::now());
  std::vector<Camera*>& cams = m.cameraOrder;
  cams.assign(m.cameras.begin(), m.cameras.end());
  // Lower depth draws first, so a camera with a higher depth draws over it; equal depths keep
  // their registration order.
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  // Clearing is normally done by the cameras, so without one the frame is cleared to black here,
  // and canvases are not drawn over old contents.
  if (cams.empty()) {
    m.device->SetViewport(0, 0, world.x, world.y);
    m.device->Clear(true, true, glm::vec4(0, 0, 0, 1));
  }
  auto tLines = Clock::now();
  m.debugLines.Build(m.engine.FindSystem<DebugLines>(), m.settings.debugLines);
  m.stats.buildMs += Ms(tLines, Clock::now());
  for (Camera* c : cams) m.RenderCamera(*c, world, submitMs);
  auto tInterface = Clock::now();
  // Separates the two sizes: everything before this goes to the world-sized target and everything
  // after it to the screen at its own size. All cameras must be done by now.
  m.device->BeginInterface();
  submitMs += Ms(tInterface, Clock::now());
  m.RenderCanvases(screen, submitMs);
  auto t1 = Clock::now();
  m.device->EndFrame();
  submitMs += Ms(t1, Clock::now());
  m.stats.submitMs = submitMs;
  m.stats.drawCalls = m.device->DrawCallsThisFrame();
  m.gpuAssets.Sweep(*m.device);
}

bool RenderSystem::ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) const {
  return impl_->device && impl_->device->ReadFrame(rgba, width, height);
}

// Draws one camera into a frame of the given size and reads it back, without canvases or debug
// lines. While it draws, ScreenSize() answers with the picture's size. It returns false when there
// is no device, a side is below 1, or the frame read back has another size.
bool RenderSystem::RenderToImage(Camera& camera, int width, int height, std::vector<uint8_t>& rgba,
                                 const std::function<bool(const Component&)>& skip) {
  Impl& m = *impl_;
  if (!m.device || width < 1 || height < 1) return false;
  // The screen's frame statistics stay those of the last screen frame.
  const RenderFrameStats kept = m.stats;
  m.imageTarget = {width, height};
  double submitMs = 0;
  m.device->BeginFrame(width, height);
  m.device->SetViewport(0, 0, width, height);
  m.device->Clear(true, true, glm::vec4(0, 0, 0, 1));
  // Called without a line store and switched off, so that lines built for the last screen frame do
  // not show up in the picture.
  m.debugLines.Build(nullptr, false);
  // Points at the caller's function, which is only sure to exist during this call, so it is reset
  // right after drawing.
  if (skip) m.imageSkip = &skip;
  m.RenderCamera(camera, m.imageTarget, submitMs);
  m.imageSkip = nullptr;
  int w = 0, h = 0;
  const bool read = m.device->ReadFrame(rgba, w, h) && w == width && h == height;
  m.imageTarget = {0, 0};
  // RenderCamera adds to the statistics, so the saved copy is put back.
  m.stats = kept;
  return read;
}

bool RenderSystem::ReadPixel(int x, int y, Color& out) const {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!ReadFrame(px, w, h) || x < 0 || y < 0 || x >= w || y >= h) return false;
  // y counts from the bottom while the buffer's rows run the other way: in a 200 x 100 frame, x 3
  // and y 0 give (99 * 200 + 3) * 4 = 79212. Each call reads back the whole frame, so ReadFrame is
  // cheaper for many pixels.
  size_t i = (static_cast<size_t>(h - 1 - y) * w + x) * 4;
  out = Color(px[i] / 255.f, px[i + 1] / 255.f, px[i + 2] / 255.f, px[i + 3] / 255.f);
  return true;
}

void RenderSystem::FinishGpu() {
  if (impl_->device) impl_->device->Finish();
}

}  // namespace platform
