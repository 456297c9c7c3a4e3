// Scene effects checked on real pixels of an offscreen GL ES context
// (SDL_VIDEODRIVER=offscreen): trails behind moving objects, world-space
// text, sprites and textured quads from PNG files, sprites with their own
// material, and glTF models drawn by a mesh renderer. Probes at chosen
// points and pixel counts in regions rather than whole reference images.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "offscreen_render_fixture.h"
#include "platform/render/display.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/render/texture.h"
#include "platform/render/trail_renderer.h"
#include "platform/object/scene_object.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class RenderEffects : public testing_support::OffscreenRender {
 protected:
  // Each test gets its own content folder for the files it writes.
  void Configure(EngineConfig& cfg) override {
    root_ = fs::temp_directory_path() /
            ("render_effects_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    cfg.contentRoot = root_.string();
  }
  void TearDown() override {
    OffscreenRender::TearDown();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  static float Sum(const Color& c) { return c.r + c.g + c.b; }
  // Lit pixels (any channel above `threshold`) in a screen rectangle,
  // origin bottom-left; with the channel sums for the average colour.
  struct Region {
    int lit = 0;
    double r = 0, g = 0, b = 0;
    double sx = 0, sy = 0;  // sum of lit pixel positions
  };
  Region Scan(int x0, int y0, int x1, int y1, int threshold = 40) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    Region out;
    EXPECT_TRUE(rs_->ReadFrame(px, w, h));
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
        const uint8_t* p = &px[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
        if (p[0] <= threshold && p[1] <= threshold && p[2] <= threshold) continue;
        ++out.lit;
        out.r += p[0];
        out.g += p[1];
        out.b += p[2];
        out.sx += x;
        out.sy += y;
      }
    return out;
  }
  Region ScanAll() { return Scan(0, 0, kW, kH); }
  void WritePng(const std::string& rel, int w, int h, const std::vector<uint8_t>& rgba) {
    std::string file = (root_ / rel).string();
    ASSERT_NE(stbi_write_png(file.c_str(), w, h, 4, rgba.data(), w * 4), 0);
  }

  fs::path root_;
};

// --- trails ------------------------------------------------------------------------

class RenderTrail : public RenderEffects {
 protected:
  void SetUp() override {
    RenderEffects::SetUp();
    if (!engine_) return;
    mover = engine_->CreateObject("Ball");
    mover->GetTransform().SetPosition({-2.5f, 0, 10});
    trail = mover->AddComponent<TrailRenderer>();
    trail->time = 3;
    trail->startWidth = trail->endWidth = 1;
    trail->minVertexDistance = 0.05f;
    trail->colorGradient = Gradient::Solid(Color(1, 0, 0));
  }
  // Moves the ball along +X to `toX` at `perFrame` units a frame.
  void MoveTo(float toX, float perFrame = 0.1f) {
    Transform& t = mover->GetTransform();
    while (t.Position().x < toX - 1e-4f) {
      t.SetPosition({std::min(toX, t.Position().x + perFrame), 0, 10});
      Frame();
    }
  }
  // Height in pixels of the lit run through screen column of world x.
  int ThicknessAt(float worldX) {
    int x = static_cast<int>(cam_->WorldToScreenPoint({worldX, 0, 10}).x);
    return Scan(x, 0, x + 1, kH).lit;
  }
  SceneObject* mover = nullptr;
  TrailRenderer* trail = nullptr;
};

TEST_F(RenderTrail, DrawsItsColourBehindAMovingObjectOnly) {
  Frame();
  MoveTo(0.5f);
  Color behind = At({-1.5f, 0, 10});
  EXPECT_GT(behind.r, 0.8f);
  EXPECT_LT(behind.g + behind.b, 0.1f);
  EXPECT_LT(Sum(At({2, 0, 10})), 0.05f);         // ahead of the ball
  EXPECT_LT(Sum(At({-1.5f, 1.5f, 10})), 0.05f);  // beside the ribbon
  EXPECT_GT(trail->PositionCount(), 2);
}

TEST_F(RenderTrail, VanishesOnceItStopsEmittingAndItsTimeHasPassed) {
  struct Case {
    const char* name;
    bool stopEmitting;  // else the ball simply stops moving
  };
  for (const Case c : {Case{"stops emitting", true}, Case{"stands still", false}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    trail->time = 0.5f;
    Frame();
    MoveTo(1);
    EXPECT_GT(ScanAll().lit, 50);
    if (c.stopEmitting) trail->emitting = false;
    // Still drawn before its time is up...
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_GT(ScanAll().lit, 20);
    // ...and gone after, while the ball goes on moving (not emitting) or
    // stands still (emitting, but a single point draws nothing).
    for (int i = 0; i < 40; ++i) {
      if (c.stopEmitting) mover->GetTransform().SetPosition(mover->GetTransform().Position() + glm::vec3(0.02f, 0, 0));
      Frame();
    }
    EXPECT_EQ(ScanAll().lit, 0);
    EXPECT_LE(trail->PositionCount(), 1);
    TearDown();
  }
  engine_.reset();
}

TEST_F(RenderTrail, WidthRunsFromStartAtTheObjectToEndAtTheTail) {
  trail->startWidth = 1.2f;
  trail->endWidth = 0.2f;
  Frame();
  MoveTo(2.5f);
  int head = ThicknessAt(2.f), middle = ThicknessAt(0), tail = ThicknessAt(-2.f);
  // 1 world unit at this depth is about 17 pixels.
  EXPECT_GT(head, 14);
  EXPECT_GT(head, middle + 3);
  EXPECT_GT(middle, tail + 3);
  EXPECT_GT(tail, 0);
}

TEST_F(RenderTrail, ColourFollowsItsGradientFromObjectToTail) {
  trail->colorGradient = Gradient::TwoColor(Color(1, 0, 0), Color(0, 0, 1));
  Frame();
  MoveTo(2.5f);
  Color head = At({2.f, 0, 10}), tail = At({-2.f, 0, 10});
  EXPECT_GT(head.r, 0.7f);
  EXPECT_LT(head.b, 0.3f);
  EXPECT_GT(tail.b, 0.7f);
  EXPECT_LT(tail.r, 0.3f);
}

TEST_F(RenderTrail, TrailMaterialTintsTheRibbon) {
  auto* mat = engine_->Assets().Create<Material>("trailMat");
  mat->shader = "trail";
  mat->SetMainColor(Color(0, 1, 0));
  trail->colorGradient = Gradient::Solid(Color::White());
  trail->SetSharedMaterial(mat);
  Frame();
  MoveTo(1);
  Color c = At({-1.f, 0, 10});
  EXPECT_GT(c.g, 0.8f);
  EXPECT_LT(c.r + c.b, 0.1f);
}

// --- world-space text -------------------------------------------------------------------

TEST_F(RenderEffects, TextMeshDrawsItsColourAroundItsAnchor) {
  struct Case {
    const char* name;
    TextAnchor anchor;
    int dx, dy;  // expected side of the text's centre from the object (-1, 0, 1)
  };
  const Case cases[] = {
      {"middle centre", TextAnchor::MiddleCenter, 0, 0},
      {"upper left", TextAnchor::UpperLeft, 1, -1},
      {"lower right", TextAnchor::LowerRight, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SceneObject* o = engine_->CreateObject("Label");
    o->GetTransform().SetPosition({0, 0, 8});
    auto* t = o->AddComponent<TextMesh>();
    t->text = "+50";
    t->anchor = c.anchor;
    t->color = Color(0, 1, 0);
    Frame();
    Region all = ScanAll();
    ASSERT_GT(all.lit, 30);
    EXPECT_GT(all.g / all.lit, 3 * (all.r + all.b) / all.lit + 50);  // green glyphs
    glm::vec3 origin = cam_->WorldToScreenPoint({0, 0, 8});
    float cx = static_cast<float>(all.sx / all.lit) - origin.x, cy = static_cast<float>(all.sy / all.lit) - origin.y;
    auto side = [](float d) { return d > 4 ? 1 : d < -4 ? -1 : 0; };
    EXPECT_EQ(side(cx), c.dx) << cx;
    EXPECT_EQ(side(cy), c.dy) << cy;
    TearDown();
  }
  engine_.reset();
}

TEST_F(RenderEffects, TextMeshSizeScalesWithFontSizeAndEmptyTextDrawsNothing) {
  SceneObject* o = engine_->CreateObject("Label");
  o->GetTransform().SetPosition({0, 0, 8});
  auto* t = o->AddComponent<TextMesh>();
  t->text = "";
  Frame();
  EXPECT_EQ(ScanAll().lit, 0);
  t->text = "88";
  Frame();
  int small = ScanAll().lit;
  t->fontSize = 20;
  Frame();
  int large = ScanAll().lit;
  EXPECT_GT(small, 10);
  EXPECT_GT(large, small * 3);  // twice the size: about four times the pixels
}

// --- sprites and textures -----------------------------------------------------------------

// 2 x 2: red green over blue white (top row first in the file).
const std::vector<uint8_t> kQuadrants = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

struct QuadrantProbe {
  const char* name;
  glm::vec2 at;  // in units of half the drawn size, from the centre
  Color expected;
};
const QuadrantProbe kProbes[] = {{"top left red", {-0.5f, 0.5f}, {1, 0, 0}},
                                 {"top right green", {0.5f, 0.5f}, {0, 1, 0}},
                                 {"bottom left blue", {-0.5f, -0.5f}, {0, 0, 1}},
                                 {"bottom right white", {0.5f, -0.5f}, {1, 1, 1}}};

void ExpectColour(const Color& got, const Color& want) {
  EXPECT_NEAR(got.r, want.r, 0.1f);
  EXPECT_NEAR(got.g, want.g, 0.1f);
  EXPECT_NEAR(got.b, want.b, 0.1f);
}

TEST_F(RenderEffects, SpriteShowsThePngUpRightAndUnmirrored) {
  WritePng("quad.png", 2, 2, kQuadrants);
  engine_->Assets().LoadDocument(R"({"assets": [
      {"id": "quadTex", "class": "Texture", "fields": {"path": "quad.png", "filter": "Point"}},
      {"id": "quadSprite", "class": "Sprite", "fields": {"texture": {"asset": "quadTex"}, "pixelsPerUnit": 1}}]})",
                                 "sprites.json");
  SceneObject* o = engine_->CreateObject("Sign");
  o->GetTransform().SetPosition({0, 0, 6});
  auto* sr = o->AddComponent<SpriteRenderer>();
  sr->sprite = engine_->Assets().Find<Sprite>("quadSprite");
  Frame();
  for (const QuadrantProbe& p : kProbes) {
    SCOPED_TRACE(p.name);
    ExpectColour(At({p.at.x * 2, p.at.y * 2, 6}), p.expected);  // 2 px at 1 px per unit: 2 x 2 units
  }
  // Flipped on X, left and right swap.
  sr->flipX = true;
  Frame();
  ExpectColour(At({-1, 1, 6}), {0, 1, 0});
  ExpectColour(At({1, -1, 6}), {0, 0, 1});
  // The renderer's colour tints the texture.
  sr->flipX = false;
  sr->color = Color(1, 0, 0);
  Frame();
  ExpectColour(At({1, -1, 6}), {1, 0, 0});
  ExpectColour(At({1, 1, 6}), {0, 0, 0});
}

TEST_F(RenderEffects, TexturedQuadMeshShowsThePngColours) {
  WritePng("quad.png", 2, 2, kQuadrants);
  auto* tex = engine_->Assets().Create<Texture>("quadTex");
  tex->path = "quad.png";
  tex->filter = TextureFilter::Point;
  auto* mat = engine_->Assets().Create<Material>("quadMat");
  mat->shader = "unlit";
  mat->SetTexture("_MainTex", tex);
  SceneObject* o = engine_->CreateObject("Poster");
  o->GetTransform().SetPosition({0, 0, 6});
  o->GetTransform().SetLocalScale({3, 3, 1});
  auto* r = o->AddComponent<MeshRenderer>();
  r->primitive = PrimitiveType::Quad;
  r->SetSharedMaterial(mat);
  Frame();
  for (const QuadrantProbe& p : kProbes) {
    SCOPED_TRACE(p.name);
    ExpectColour(At({p.at.x * 1.5f, p.at.y * 1.5f, 6}), p.expected);
  }
}

TEST_F(RenderEffects, SpriteWithAMissingOrCorruptTextureDrawsWhiteWithOneError) {
  for (const char* file : {"nothere.png", "broken.png"}) {
    SCOPED_TRACE(file);
    SetUp();
    std::ofstream(root_ / "broken.png", std::ios::binary) << "\x89PNG\r\n\x1a\nnot really";
    auto* tex = engine_->Assets().Create<Texture>("signTex");
    tex->path = file;
    auto* sp = engine_->Assets().Create<Sprite>("signSprite");
    sp->texture = tex;
    SceneObject* o = engine_->CreateObject("Sign");
    o->GetTransform().SetPosition({0, 0, 6});
    auto* sr = o->AddComponent<SpriteRenderer>();
    sr->sprite = sp;
    LogCapture log;
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(log.Count(LogKind::Error), 1);
    EXPECT_TRUE(log.Contains(file));
    EXPECT_TRUE(log.Contains("signTex"));
    ExpectColour(At({0, 0, 6}), Color::White());  // a 1 x 1 unit white quad
    EXPECT_LT(Sum(At({0.8f, 0, 6})), 0.05f);
    TearDown();
  }
  engine_.reset();
}

TEST_F(RenderEffects, SpriteRendererDrawsWithItsOwnMaterial) {
  struct Case {
    const char* name;
    const char* shader;
    Color color, top, bottom;  // colours of the material; expected at the top and bottom
    Color expectTop, expectBottom;
  };
  const Case cases[] = {
      {"sprite tinted blue", "sprite", {0, 0, 1}, {}, {}, {0, 0, 1}, {0, 0, 1}},
      {"backdrop gradient", "backdrop", {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    auto* mat = engine_->Assets().Create<Material>("own");
    mat->shader = c.shader;
    mat->SetMainColor(c.color);
    mat->SetColor("_TopColor", c.top);
    mat->SetColor("_BottomColor", c.bottom);
    SceneObject* o = engine_->CreateObject("Backdrop");
    o->GetTransform().SetPosition({0, 0, 6});
    o->GetTransform().SetLocalScale({4, 4, 1});
    auto* sr = o->AddComponent<SpriteRenderer>();
    sr->SetSharedMaterial(mat);
    Frame();
    // 1 x 1 unit without a sprite, times the scale: 4 x 4 units.
    Color top = At({0, 1.8f, 6}), bottom = At({0, -1.8f, 6});
    EXPECT_NEAR(top.r, c.expectTop.r, 0.12f);
    EXPECT_NEAR(top.g, c.expectTop.g, 0.12f);
    EXPECT_NEAR(top.b, c.expectTop.b, 0.12f);
    EXPECT_NEAR(bottom.r, c.expectBottom.r, 0.12f);
    EXPECT_NEAR(bottom.g, c.expectBottom.g, 0.12f);
    EXPECT_NEAR(bottom.b, c.expectBottom.b, 0.12f);
    EXPECT_LT(Sum(At({0, 2.4f, 6})), 0.05f);
    TearDown();
  }
  engine_.reset();
}

// --- glTF models -------------------------------------------------------------------------

TEST_F(RenderEffects, GltfModelDrawsWhereItsVerticesAre) {
  // A triangle spanning glTF x in [0, 1]: mirrored, it covers engine x in
  // [-1, 0], so it shows left of the screen centre only.
  const float pos[] = {0, -1, 0, 1, -1, 0, 0, 1, 0};
  std::vector<uint8_t> bin(sizeof pos);
  std::memcpy(bin.data(), pos, sizeof pos);
  std::ofstream(root_ / "tri.bin", std::ios::binary).write(reinterpret_cast<const char*>(bin.data()), bin.size());
  std::ofstream(root_ / "tri.gltf") << R"({"asset": {"version": "2.0"},
      "buffers": [{"byteLength": 36, "uri": "tri.bin"}],
      "bufferViews": [{"buffer": 0, "byteLength": 36}],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}]})";
  engine_->Assets().LoadDocument(R"({"assets": [{"id": "triMesh", "class": "Mesh", "fields": {"model": "tri.gltf"}},
      {"id": "yellow", "class": "Material", "fields": {"shader": "unlit", "colors": [{"name": "_Color", "value": [1, 1, 0]}]}}]})",
                                 "models.json");
  SceneObject* o = engine_->CreateObject("Model");
  o->GetTransform().SetPosition({0, 0, 5});
  o->GetTransform().SetLocalScale(glm::vec3(2));
  auto* r = o->AddComponent<MeshRenderer>();
  r->mesh = engine_->Assets().Find<Mesh>("triMesh");
  r->SetSharedMaterial(engine_->Assets().Find<Material>("yellow"));
  Frame();
  ExpectColour(At({-0.4f, -1.2f, 5}), {1, 1, 0});
  EXPECT_LT(Sum(At({0.6f, -1.2f, 5})), 0.05f);
}

}  // namespace
