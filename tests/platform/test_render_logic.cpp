// Renderer and canvas behaviour that needs no GPU: camera conversions, the
// canvas ray caster, particle emission, material data, mesh edits, and what
// the frame builder hands to a device (through the counting device).
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/debug_lines.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/log.h"
#include "platform/render/camera.h"
#include "platform/render/canvas.h"
#include "platform/render/canvas_raycaster.h"
#include "platform/render/detail/counting_device.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/rect_transform.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"

using namespace platform;

namespace {

class RenderLogic : public ::testing::Test {
 protected:
  RenderLogic() {
    EngineConfig cfg;
    cfg.loadContent = false;
    engine = std::make_unique<Engine>(cfg);
    saved = Input::Current().ScreenSize();
    Input::Current().SetScreenSize(540, 960);
  }
  ~RenderLogic() override { Input::Current().SetScreenSize(saved.x, saved.y); }
  std::unique_ptr<Engine> engine;
  glm::ivec2 saved{0};
};

TEST_F(RenderLogic, MainCameraIsTheEnabledOneTaggedMainCamera) {
  SceneObject* other = engine->CreateObject("other");
  other->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), nullptr);
  SceneObject* main = engine->CreateObject("main");
  main->SetTag("MainCamera");
  auto* cam = main->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), cam);
  cam->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(RenderLogic, ScreenAndWorldConversionsRoundTrip) {
  SceneObject* o = engine->CreateObject("cam");
  o->GetTransform().SetPosition({3, 5, -10});
  o->GetTransform().SetEulerAngles({20, 35, 0});
  auto* cam = o->AddComponent<Camera>();
  const glm::vec3 screens[] = {{0, 0, 1}, {270, 480, 10}, {540, 960, 3.5f}, {100, 800, 250}};
  for (bool ortho : {false, true}) {
    cam->orthographic = ortho;
    for (glm::vec3 s : screens) {
      glm::vec3 w = cam->ScreenToWorldPoint(s);
      glm::vec3 back = cam->WorldToScreenPoint(w);
      EXPECT_NEAR(back.x, s.x, 1e-2f);
      EXPECT_NEAR(back.y, s.y, 1e-2f);
      EXPECT_NEAR(back.z, s.z, 1e-3f);
      glm::vec3 v = cam->ScreenToViewportPoint(s);
      EXPECT_NEAR(v.x, s.x / 540.f, 1e-5f);
      EXPECT_NEAR(v.y, s.y / 960.f, 1e-5f);
      // The ray through the point passes through the world point.
      Ray r = cam->ScreenPointToRay(s);
      glm::vec3 toPoint = w - r.origin;
      float along = glm::dot(toPoint, r.direction);
      EXPECT_LT(glm::length(toPoint - r.direction * along), 1e-2f);
    }
  }
  // The centre of the screen looks along the camera's forward.
  cam->orthographic = false;
  Ray centre = cam->ScreenPointToRay({270, 480, 0});
  EXPECT_NEAR(glm::dot(centre.direction, o->GetTransform().Forward()), 1.f, 1e-4f);
}

TEST_F(RenderLogic, CanvasRaycasterReturnsElementsUnderThePointFrontFirst) {
  SceneObject* root = engine->CreateObject("Canvas");
  auto* canvas = root->AddComponent<Canvas>();
  canvas->referenceResolution = {540, 960};
  auto* caster = root->AddComponent<CanvasRaycaster>();
  auto make = [&](const char* name, Transform* parent, glm::vec2 pos, glm::vec2 size) {
    SceneObject* o = engine->CreateObject(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return o->AddComponent<UIImage>();
  };
  UIImage* back = make("back", &root->GetTransform(), {0, 0}, {540, 960});
  UIImage* panel = make("panel", &root->GetTransform(), {100, 100}, {200, 200});
  UIImage* button = make("button", &panel->GetTransform(), {50, 50}, {50, 50});  // relative to the panel
  UIImage* label = make("label", &root->GetTransform(), {100, 100}, {300, 300});
  label->raycastTarget = false;
  UIImage* hidden = make("hidden", &root->GetTransform(), {0, 0}, {540, 960});
  hidden->Object().SetActive(false);

  auto names = [&](glm::vec2 p) {
    std::vector<std::string> out;
    for (const CanvasHit& h : caster->Raycast(p)) out.push_back(h.object->Name());
    return out;
  };
  EXPECT_EQ(names({170, 170}), (std::vector<std::string>{"button", "panel", "back"}));
  EXPECT_EQ(names({120, 120}), (std::vector<std::string>{"panel", "back"}));
  EXPECT_EQ(names({500, 900}), (std::vector<std::string>{"back"}));
  EXPECT_TRUE(names({-5, 10}).empty());
  // Scaling an element about its pivot grows what it catches.
  button->GetTransform().SetLocalScale({2, 2, 1});
  EXPECT_EQ(names({245, 245}).front(), "button");
  (void)back;
}

TEST_F(RenderLogic, RectTransformStretchesWithItsAnchors) {
  SceneObject* root = engine->CreateObject("Canvas");
  auto* canvas = root->AddComponent<Canvas>();
  canvas->referenceResolution = {1080, 1920};  // scale 0.5 on 540 x 960
  SceneObject* o = engine->CreateObject("bar", &root->GetTransform());
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 0};
  rt->sizeDelta = {-100, 50};
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);
  EXPECT_FLOAT_EQ(rt->Rect().width, 980);
  EXPECT_FLOAT_EQ(rt->Rect().height, 50);
  rt->SetSizeWithCurrentAnchors(RectAxis::Horizontal, 500);
  EXPECT_FLOAT_EQ(rt->Rect().width, 500);
  glm::vec2 c[4];
  rt->GetScreenCorners(c);
  EXPECT_NEAR(c[2].x - c[0].x, 250, 1e-3f);  // screen pixels at scale 0.5
}

TEST_F(RenderLogic, ParticleSystemEmitsByBurstAndRateAndStops) {
  SceneObject* o = engine->CreateObject("fx");
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->Stop(true);
  ps->rateOverTime = 10;
  ps->bursts = {{0, 5}, {0.5f, 3}};
  ps->startLifetime = 2;
  ps->duration = 1;
  ps->looping = false;
  ps->Play();
  EXPECT_TRUE(ps->IsPlaying());
  EXPECT_EQ(ps->ParticleCount(), 5);
  ps->Simulate(0.6f);  // the 0.5 s burst and 6 by rate
  EXPECT_EQ(ps->ParticleCount(), 14);
  ps->Simulate(0.5f);  // the cycle ends: a one-shot effect stops emitting
  EXPECT_FALSE(ps->IsPlaying());
  EXPECT_TRUE(ps->IsAlive());
  ps->Simulate(3.f);
  EXPECT_EQ(ps->ParticleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());
  // Simulation speed scales the clock; gravity pulls particles down.
  ps->simulationSpeed = 2;
  ps->gravityModifier = 1;
  ps->startSpeed = 0;
  ps->Emit(1);
  ps->Simulate(0.5f);
  EXPECT_NEAR(ps->Particles()[0].age, 1.f, 1e-5f);
  EXPECT_LT(ps->Particles()[0].velocity.y, -9.f);
}

TEST_F(RenderLogic, MaterialLoadsFromJsonAndReportsAnUnknownShader) {
  LogCapture log;
  const char* doc = R"({"assets": [
    {"id": "tex", "class": "Texture", "fields": {"path": "none.png"}},
    {"id": "back", "class": "Material", "fields": {"shader": "backdrop",
       "colors": [{"name": "_TopColor", "value": "#FF0000"}, {"name": "_BottomColor", "value": [0, 0, 1]}],
       "floats": [{"name": "_Fog", "value": 0}], "ints": [{"name": "_Variant", "value": 3}],
       "textures": [{"name": "_MainTex", "value": {"asset": "tex"}}]}},
    {"id": "bad", "class": "Material", "fields": {"shader": "glossy"}}]})";
  engine->Assets().LoadDocument(doc, "mats.json");
  auto* back = engine->Assets().Find<Material>("back");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Kind(), ShaderKind::Backdrop);
  EXPECT_EQ(back->GetColor("_TopColor"), Color(1, 0, 0));
  EXPECT_EQ(back->GetColor("_BottomColor"), Color(0, 0, 1));
  EXPECT_EQ(back->GetFloat("_Fog"), 0.f);
  EXPECT_EQ(back->GetInt("_Variant"), 3);
  EXPECT_EQ(back->GetTexture("_MainTex"), engine->Assets().Find<Texture>("tex"));
  EXPECT_EQ(back->GetColor("_Missing"), Color::White());
  EXPECT_TRUE(log.Contains("'bad'"));
  EXPECT_TRUE(log.Contains("glossy"));
  // A duplicate is independent of its source.
  auto* copy = static_cast<Material*>(engine->Assets().Duplicate(*back));
  copy->SetColor("_TopColor", {0, 1, 0});
  EXPECT_EQ(back->GetColor("_TopColor"), Color(1, 0, 0));
  EXPECT_EQ(copy->GetColor("_BottomColor"), Color(0, 0, 1));
}

TEST_F(RenderLogic, MeshEditsAreCheckedAndNormalsComputed) {
  Mesh* m = engine->Assets().Create<Mesh>();
  m->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
  m->SetTriangles({0, 1, 2});
  EXPECT_TRUE(m->Valid());
  m->RecalculateNormals();
  // Clockwise seen from -Z: the face looks towards -Z (at a camera looking +Z).
  EXPECT_NEAR(m->Normals()[0].z, -1.f, 1e-5f);
  // New positions first, then the triangles: in between the mesh is invalid.
  m->SetVertices({{0, 0, 0}, {1, 0, 0}});
  EXPECT_FALSE(m->Valid());
  m->SetTriangles({});
  EXPECT_TRUE(m->Valid());
  for (PrimitiveType p : {PrimitiveType::Cube, PrimitiveType::Sphere, PrimitiveType::Cylinder,
                          PrimitiveType::Capsule, PrimitiveType::Plane, PrimitiveType::Quad}) {
    Mesh& b = Mesh::Builtin(p);
    EXPECT_TRUE(b.Valid()) << static_cast<int>(p);
    EXPECT_GT(b.Triangles().size(), 0u);
    EXPECT_EQ(b.Normals().size(), b.Vertices().size());
  }
  EXPECT_NEAR(Mesh::Builtin(PrimitiveType::Sphere).BoundsMax().y, 0.5f, 1e-5f);
}

TEST_F(RenderLogic, HeadlessRenderDrawsNothingAndKeepsRunning) {
  auto& rs = engine->System<RenderSystem>();
  EXPECT_FALSE(rs.Drawing());
  engine->CreateObject("fx")->AddComponent<ParticleSystem>();
  engine->Frame(1.f / 60);
  Color c;
  EXPECT_FALSE(rs.ReadPixel(0, 0, c));
  EXPECT_EQ(rs.ScreenSize(), glm::ivec2(540, 960));
}

// The frame builder against a device that only records: batching by mesh
// and material, static geometry uploaded once and again only after an edit,
// canvas elements merged when they share material and texture.
class RenderDeviceCalls : public RenderLogic {
 protected:
  RenderDeviceCalls() {
    auto owned = std::make_unique<gpu::CountingDevice>();
    device = owned.get();
    rs = &engine->System<RenderSystem>();
    rs->AttachDevice(std::move(owned));
    SceneObject* cam = engine->CreateObject("Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
  }
  Material* MakeMaterial(const char* shader) {
    auto* m = engine->Assets().Create<Material>();
    m->shader = shader;
    return m;
  }
  MeshRenderer* Renderer(PrimitiveType prim, Material* m, glm::vec3 pos = {0, 0, 10}) {
    SceneObject* o = engine->CreateObject("r");
    o->GetTransform().SetPosition(pos);
    auto* r = o->AddComponent<MeshRenderer>();
    r->primitive = prim;
    r->SetSharedMaterial(m);
    return r;
  }
  std::vector<size_t> InstanceCounts() const {
    std::vector<size_t> n;
    for (const gpu::RecordedDraw& d : device->Draws()) n.push_back(d.instanceCount);
    std::sort(n.begin(), n.end());
    return n;
  }
  void Frame() { engine->Frame(1.f / 60); }
  gpu::CountingDevice* device = nullptr;
  RenderSystem* rs = nullptr;
};

TEST_F(RenderDeviceCalls, RenderersSharingMeshAndMaterialBecomeOneInstancedDraw) {
  Material* a = MakeMaterial("lit");
  Material* b = MakeMaterial("lit");
  Material* glass = MakeMaterial("lit");
  glass->blend = BlendMode::Alpha;
  for (int i = 0; i < 120; ++i) Renderer(PrimitiveType::Cube, i % 3 ? a : b, {i * 0.1f, 0, 10});
  Renderer(PrimitiveType::Sphere, a);
  MeshRenderer* off = Renderer(PrimitiveType::Cube, a);
  off->Object().SetActive(false);
  // Transparent meshes are drawn one by one, back to front, after the opaque ones.
  Renderer(PrimitiveType::Cube, glass, {0, 0, 5});
  Renderer(PrimitiveType::Cube, glass, {0, 0, 8});
  Frame();
  ASSERT_TRUE(rs->Drawing());
  EXPECT_EQ(rs->LastFrameStats().drawCalls, 5);
  EXPECT_EQ(InstanceCounts(), (std::vector<size_t>{1, 1, 1, 40, 80}));
  EXPECT_EQ(rs->LastFrameStats().instances, 121);
  const auto& draws = device->Draws();
  ASSERT_EQ(draws.size(), 5u);
  EXPECT_EQ(draws[3].blend, BlendMode::Alpha);
  EXPECT_EQ(draws[4].blend, BlendMode::Alpha);
  EXPECT_FALSE(draws[4].depthWrite);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(draws[i].blend, BlendMode::Opaque) << i;
  EXPECT_EQ(device->FrameSize(), glm::ivec2(540, 960));
}

TEST_F(RenderDeviceCalls, StaticMeshesUploadOnceAndAgainOnlyAfterAnEdit) {
  Material* m = MakeMaterial("lit");
  for (int i = 0; i < 10; ++i) Renderer(PrimitiveType::Cube, m);
  MeshRenderer* edited = Renderer(PrimitiveType::Sphere, m);
  Mesh* own = edited->GetMesh();
  for (int i = 0; i < 3; ++i) Frame();
  const gpu::DeviceTotals first = device->Totals();
  EXPECT_EQ(first.meshesCreated, 2);  // the shared cube and the sphere's own copy
  EXPECT_EQ(first.meshUpdates, 0);

  // Moving objects and recolouring materials leave the static geometry alone.
  edited->GetTransform().SetPosition({1, 2, 3});
  m->SetMainColor(Color(1, 0, 0));
  Frame();
  EXPECT_EQ(device->Totals().meshesCreated, first.meshesCreated);
  EXPECT_EQ(device->Totals().meshUpdates, 0);

  std::vector<glm::vec3> v = own->Vertices();
  for (glm::vec3& p : v) p *= 2.f;
  own->SetVertices(v);
  Frame();
  Frame();
  EXPECT_EQ(device->Totals().meshUpdates, 1);
  EXPECT_EQ(device->Totals().meshesCreated, first.meshesCreated);
  EXPECT_EQ(device->Totals().staleDraws, 0);
}

TEST_F(RenderDeviceCalls, CanvasElementsMergeWhileTheyShareMaterialAndTexture) {
  SceneObject* cv = engine->CreateObject("Canvas");
  cv->AddComponent<Canvas>();
  auto element = [&]() {
    SceneObject* e = engine->CreateObject("ui", &cv->GetTransform());
    e->AddComponent<RectTransform>()->sizeDelta = {100, 50};
    return e;
  };
  auto* tex = engine->Assets().Create<Texture>();
  tex->SetPixels(2, 2, std::vector<uint8_t>(16, 255));
  auto* sprite = engine->Assets().Create<Sprite>();
  sprite->texture = tex;
  // Plain images draw with the white corner of the glyph atlas, so they and
  // texts alternate in one draw; an image with its own material or its own
  // texture breaks the run.
  for (int i = 0; i < 3; ++i) element()->AddComponent<UIImage>();
  element()->AddComponent<UIText>()->text = "12";
  element()->AddComponent<UIImage>();
  element()->AddComponent<UIText>()->text = "34";
  element()->AddComponent<UIImage>()->material = MakeMaterial("ui");
  element()->AddComponent<UIImage>();
  element()->AddComponent<UIImage>()->sprite = sprite;
  element()->AddComponent<UIText>()->text = "5";
  Frame();
  ASSERT_EQ(device->Draws().size(), 5u);
  EXPECT_EQ(device->Draws()[0].indexCount, 6u * 4 + 6 * 4);  // four quads and four glyphs
  EXPECT_EQ(device->Draws()[1].indexCount, 6u);              // own material
  EXPECT_EQ(device->Draws()[2].indexCount, 6u);              // the next plain image
  EXPECT_EQ(device->Draws()[3].indexCount, 6u);              // own texture
  EXPECT_EQ(device->Draws()[4].indexCount, 6u);              // one glyph
  EXPECT_EQ(device->Draws()[0].texture, device->Draws()[4].texture);
  EXPECT_EQ(device->Draws()[0].texture, device->Draws()[2].texture);  // it borrows the text's atlas too
  EXPECT_NE(device->Draws()[3].texture, device->Draws()[0].texture);
  for (const gpu::RecordedDraw& d : device->Draws()) {
    EXPECT_EQ(d.shader, ShaderKind::Ui);
    EXPECT_FALSE(d.depthTest);
  }
  // The glyph atlas is uploaded once, not every frame.
  int textures = device->Totals().texturesCreated + device->Totals().textureUpdates;
  Frame();
  EXPECT_EQ(device->Totals().texturesCreated + device->Totals().textureUpdates, textures);
}

TEST_F(RenderDeviceCalls, CanvasImagesWithoutTextKeepTheWhiteTexture) {
  SceneObject* cv = engine->CreateObject("Canvas");
  cv->AddComponent<Canvas>();
  for (int i = 0; i < 4; ++i) {
    SceneObject* e = engine->CreateObject("ui", &cv->GetTransform());
    e->AddComponent<RectTransform>()->sizeDelta = {100, 50};
    e->AddComponent<UIImage>();
  }
  Frame();
  ASSERT_EQ(device->Draws().size(), 1u);
  EXPECT_EQ(device->Draws()[0].texture, 0u);  // no glyph atlas baked for them
  EXPECT_EQ(device->Totals().texturesCreated, 0);
}

// Debug lines: one line draw per camera that draws any layer, however many
// lines there are; nothing when the store does not exist or is empty.
TEST_F(RenderDeviceCalls, DebugLinesAreOneLineDrawPerCamera) {
  auto lineDraws = [&] {
    std::vector<gpu::RecordedDraw> out;
    for (const gpu::RecordedDraw& d : device->Draws())
      if (d.primitive == gpu::Primitive::Lines) out.push_back(d);
    return out;
  };
  Renderer(PrimitiveType::Cube, MakeMaterial("lit"));
  Frame();
  EXPECT_TRUE(lineDraws().empty());
  EXPECT_EQ(engine->FindSystem<DebugLines>(), nullptr);  // drawing does not create the store

  auto& lines = engine->System<DebugLines>();
  const struct {
    int count;
    size_t draws;
  } cases[] = {{1, 1}, {3000, 1}};
  for (const auto& c : cases) {
    lines.Clear();
    for (int i = 0; i < c.count; ++i)
      lines.Add({0, 0, 0}, {1, static_cast<float>(i), 0}, Color(1, 0, 0, (i % 4) / 4.f), 10);
    Frame();
    auto d = lineDraws();
    ASSERT_EQ(d.size(), c.draws) << c.count;
    EXPECT_EQ(d[0].indexCount, 2u * c.count);
    EXPECT_EQ(d[0].blend, BlendMode::Alpha);
    EXPECT_FALSE(d[0].depthTest);  // over the scene
    EXPECT_FALSE(d[0].depthWrite);
    EXPECT_EQ(device->Draws().size(), 2u);  // and the cube
  }

  // A second camera draws them again; one that draws no layer does not.
  SceneObject* second = engine->CreateObject("Camera2");
  second->AddComponent<Camera>()->depth = 1;
  SceneObject* none = engine->CreateObject("UiCamera");
  none->AddComponent<Camera>()->cullingMask = LayerMask(0);
  Frame();
  EXPECT_EQ(lineDraws().size(), 2u);

  // A game that ships with the overlay off draws none of them.
  RenderSettings::Of(*engine).debugLines = false;
  Frame();
  EXPECT_TRUE(lineDraws().empty());
  RenderSettings::Of(*engine).debugLines = true;

  lines.Clear();
  Frame();
  EXPECT_TRUE(lineDraws().empty());
}

}  // namespace
