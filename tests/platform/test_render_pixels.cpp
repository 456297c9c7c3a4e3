// Rendering checked on real pixels of an offscreen GL ES context
// (SDL_VIDEODRIVER=offscreen): probes at chosen points rather than whole
// reference images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "offscreen_render_fixture.h"
#include "platform/core/debug_lines.h"
#include "platform/render/display.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/canvas.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/rect_transform.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/texture.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"

using namespace platform;

namespace {

class RenderPixels : public testing_support::OffscreenRender {
 protected:
  Material* MakeMaterial(const char* shader, Color color) {
    auto* m = engine_->Assets().Create<Material>();
    m->shader = shader;
    m->SetMainColor(color);
    return m;
  }
  MeshRenderer* Cube(glm::vec3 pos, Material* m, float scale = 1) {
    SceneObject* o = engine_->CreateObject("cube");
    o->GetTransform().SetPosition(pos);
    o->GetTransform().SetLocalScale(glm::vec3(scale));
    auto* r = o->AddComponent<MeshRenderer>();
    r->primitive = PrimitiveType::Cube;
    r->SetSharedMaterial(m);
    return r;
  }
  Canvas* MakeCanvas() {
    SceneObject* o = engine_->CreateObject("Canvas");
    auto* c = o->AddComponent<Canvas>();
    c->referenceResolution = {kW, kH};
    return c;
  }
  template <class T>
  T* Element(Canvas* canvas, glm::vec2 pos, glm::vec2 size, Transform* parent = nullptr) {
    SceneObject* o = engine_->CreateObject("element", parent ? parent : &canvas->GetTransform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return o->AddComponent<T>();
  }
};

TEST_F(RenderPixels, CameraLooksAlongPlusZWithXRightAndYUp) {
  Material* red = MakeMaterial("unlit", {1, 0, 0});
  Material* green = MakeMaterial("unlit", {0, 1, 0});
  Cube({1.5f, 0, 8}, red);
  Cube({0, 2.5f, 8}, green);
  Frame();
  Color right = AtPixel(kW * 3 / 4 + 10, kH / 2);
  Color up = AtPixel(kW / 2, kH / 2 + 54);
  Color behind = AtPixel(kW / 4, kH / 2);
  EXPECT_GT(right.r, 0.9f);
  EXPECT_GT(up.g, 0.9f);
  EXPECT_LT(behind.r + behind.g + behind.b, 0.05f);
}

TEST_F(RenderPixels, FogTurnsFarObjectsTowardsTheFogColour) {
  RenderSettings& s = rs_->Settings();
  s.fog = true;
  s.fogColor = {1, 0, 0};
  s.fogDensity = 0.03f;
  Material* white = MakeMaterial("unlit", Color::White());
  glm::vec3 nearPos{-1, 0, 5}, farPos{6, 0, 35};
  Cube(nearPos, white);
  Cube(farPos, white, 4);
  Frame();
  Color n = At(nearPos), f = At(farPos);
  // Fog keeps red and takes away green and blue with distance.
  EXPECT_GT(n.g, 0.85f);
  EXPECT_LT(f.g, 0.6f);
  EXPECT_GT(f.r, 0.9f);
  EXPECT_LT(f.g, n.g);
}

TEST_F(RenderPixels, LitSurfaceFacingTheLightIsBrighterThanOneFacingAway) {
  RenderSettings& s = rs_->Settings();
  s.lightDirection = {0, 0, 1};  // shining away from the camera, onto faces that look at it
  Material* white = MakeMaterial("lit", Color::White());
  Cube({0, 0, 5}, white);
  Frame();
  Color lit = AtPixel(kW / 2, kH / 2);
  s.lightDirection = {0, 0, -1};
  Frame();
  Color dark = AtPixel(kW / 2, kH / 2);
  EXPECT_GT(lit.r, dark.r + 0.3f);
}

// Normals follow the model matrix: a face keeps its lighting when its
// object is scaled unevenly, mirrored or turned, and lights up once turned
// towards the light.
TEST_F(RenderPixels, LightingFollowsScaledMirroredAndTurnedObjects) {
  struct Case {
    const char* name;
    glm::vec3 scale;
    glm::vec3 euler;
  };
  const Case cases[] = {
      {"plain", {1, 1, 1}, {0, 0, 0}},
      {"stretched", {2, 0.5f, 3}, {0, 0, 0}},
      {"mirrored in x", {-1, 1, 1}, {0, 0, 0}},
      {"mirrored in z", {1, 1, -1}, {0, 0, 0}},
      {"turned a quarter", {1, 1, 1}, {0, 45, 0}},
  };
  RenderSettings& s = rs_->Settings();
  s.lightDirection = {0, 0, 1};  // onto the faces that look at the camera
  s.ambientSkyColor = s.ambientEquatorColor = s.ambientGroundColor = Color::Black();
  Material* white = MakeMaterial("lit", Color::White());
  MeshRenderer* cube = Cube({0, 0, 6}, white);
  float reference = 0;
  for (const Case& c : cases) {
    cube->GetTransform().SetLocalScale(c.scale);
    cube->GetTransform().SetEulerAngles(c.euler);
    Frame();
    Color px = AtPixel(kW / 2, kH / 2);
    if (&c == &cases[0]) reference = px.r;
    if (c.euler == glm::vec3(0.f)) {
      EXPECT_NEAR(px.r, reference, 0.02f) << c.name;
    }
    EXPECT_GT(px.r, 0.5f) << c.name;
  }
  EXPECT_GT(reference, 0.9f);
  // A sphere flattened along the view is a lens whose normals stay close to
  // the view axis away from its centre: lit almost fully, not shaded as if
  // its surface were tilted sideways.
  cube->Object().SetActive(false);
  MeshRenderer* lens = Cube({0, 0, 6}, white);
  lens->primitive = PrimitiveType::Sphere;
  lens->GetTransform().SetLocalScale({2, 2, 0.4f});
  Frame();
  EXPECT_GT(At({0.6f, 0, 6 - 0.16f}).r, 0.8f);
  lens->Object().SetActive(false);
  cube->Object().SetActive(true);
  // Facing away from the light, with no ambient light: dark whatever the scale.
  s.lightDirection = {0, 0, -1};
  for (const Case& c : cases) {
    cube->GetTransform().SetLocalScale(c.scale);
    cube->GetTransform().SetEulerAngles(c.euler);
    Frame();
    EXPECT_LT(AtPixel(kW / 2, kH / 2).r, 0.05f) << c.name;
  }
}

TEST_F(RenderPixels, BackdropShowsTopColourAboveBottomColour) {
  Material* back = MakeMaterial("backdrop", Color::White());
  back->SetColor("_TopColor", {0, 1, 0});
  back->SetColor("_BottomColor", {0, 0, 1});
  SceneObject* o = engine_->CreateObject("backdrop");
  o->GetTransform().SetPosition({0, 0, 50});
  o->GetTransform().SetLocalScale({200, 200, 1});
  auto* sr = o->AddComponent<SpriteRenderer>();
  sr->SetSharedMaterial(back);
  Frame();
  Color top = AtPixel(kW / 2, kH - 3), bottom = AtPixel(kW / 2, 2);
  EXPECT_GT(top.g, top.b);
  EXPECT_GT(bottom.b, bottom.g);
}

TEST_F(RenderPixels, MaterialChangesShowOnTheNextFrameOnEveryUser) {
  Material* shared = MakeMaterial("unlit", {1, 0, 0});
  glm::vec3 a{-1.2f, 0, 6}, b{1.2f, 0, 6};
  MeshRenderer* ra = Cube(a, shared);
  Cube(b, shared);
  Frame();
  EXPECT_GT(At(a).r, 0.9f);
  shared->SetMainColor({0, 1, 0});
  Frame();
  EXPECT_GT(At(a).g, 0.9f);
  EXPECT_GT(At(b).g, 0.9f);
  // A private copy changes only its own renderer.
  ra->GetMaterial()->SetMainColor({0, 0, 1});
  Frame();
  EXPECT_GT(At(a).b, 0.9f);
  EXPECT_GT(At(b).g, 0.9f);
  EXPECT_EQ(shared->GetMainColor(), Color(0, 1, 0));
}

TEST_F(RenderPixels, RenderersSharingMeshAndMaterialAreDrawnTogether) {
  Material* m1 = MakeMaterial("lit", {1, 0, 0});
  Material* m2 = MakeMaterial("lit", {0, 1, 0});
  for (int i = 0; i < 200; ++i) Cube({(i % 20) - 10.f, (i / 20) - 5.f, 30}, i % 2 ? m1 : m2, 0.5f);
  Frame();
  EXPECT_EQ(rs_->LastFrameStats().drawCalls, 2);
  EXPECT_EQ(rs_->LastFrameStats().instances, 200);
}

struct FillCase {
  FillMethod method;
  int origin;
  glm::vec2 filledProbe, emptyProbe;  // fractions of the rectangle
};

TEST_F(RenderPixels, FilledImageAtHalfCoversHalfItsRectangle) {
  const FillCase cases[] = {
      {FillMethod::Horizontal, 0, {0.25f, 0.5f}, {0.75f, 0.5f}},
      {FillMethod::Horizontal, 1, {0.75f, 0.5f}, {0.25f, 0.5f}},
      {FillMethod::Vertical, 0, {0.5f, 0.25f}, {0.5f, 0.75f}},
      {FillMethod::Radial360, 0, {0.25f, 0.5f}, {0.75f, 0.5f}},  // from the top, clockwise: right half first
  };
  Canvas* canvas = MakeCanvas();
  auto* img = Element<UIImage>(canvas, {20, 40}, {80, 80});
  img->color = {1, 1, 1};
  img->type = ImageType::Filled;
  img->fillAmount = 0.5f;
  for (const FillCase& c : cases) {
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    Frame();
    Color in = AtPixel(20 + static_cast<int>(80 * c.filledProbe.x), 40 + static_cast<int>(80 * c.filledProbe.y));
    Color out = AtPixel(20 + static_cast<int>(80 * c.emptyProbe.x), 40 + static_cast<int>(80 * c.emptyProbe.y));
    if (c.method == FillMethod::Radial360) std::swap(in, out);
    EXPECT_GT(in.r, 0.9f) << static_cast<int>(c.method) << "/" << c.origin;
    EXPECT_LT(out.r, 0.1f) << static_cast<int>(c.method) << "/" << c.origin;
  }
}

TEST_F(RenderPixels, ImageAlphaBlendsOverWhatIsBehind) {
  cam_->backgroundColor = {0, 0, 1};
  Canvas* canvas = MakeCanvas();
  auto* img = Element<UIImage>(canvas, {10, 10}, {50, 50});
  img->color = {1, 0, 0, 0.5f};
  Frame();
  Color c = AtPixel(30, 30);
  EXPECT_NEAR(c.r, 0.5f, 0.05f);
  EXPECT_NEAR(c.b, 0.5f, 0.05f);
}

TEST_F(RenderPixels, CanvasScalesToItsReferenceResolution) {
  Canvas* canvas = MakeCanvas();
  canvas->referenceResolution = {kW * 2, kH * 2};  // half-size units on this screen
  auto* img = Element<UIImage>(canvas, {100, 100}, {40, 40});
  img->color = {0, 1, 0};
  Frame();
  EXPECT_GT(AtPixel(60, 60).g, 0.9f);
  EXPECT_LT(AtPixel(75, 75).g, 0.1f);
}

TEST_F(RenderPixels, TextDrawsInsideItsRectangle) {
  Canvas* canvas = MakeCanvas();
  auto* text = Element<UIText>(canvas, {10, 60}, {100, 60});
  text->text = "Level 12";
  text->fontSize = 24;
  text->alignment = TextAnchor::MiddleCenter;
  Frame();
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(rs_->ReadFrame(px, w, h));
  int inside = 0, outside = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sy = h - 1 - y;  // screen y, bottom-up
      bool lit = px[(static_cast<size_t>(y) * w + x) * 4] > 60;
      bool in = x >= 10 && x < 110 && sy >= 60 && sy < 120;
      (in ? inside : outside) += lit ? 1 : 0;
    }
  EXPECT_GT(inside, 40);
  EXPECT_EQ(outside, 0);
}

// Plain images share the glyph atlas with texts (its white corner), so a run
// of both is one draw; they must look exactly as with a white texture, and
// later elements still cover earlier ones.
TEST_F(RenderPixels, ImagesBatchedWithTextKeepTheirColourAndOrder) {
  const struct {
    const char* name;
    ImageType type;
    FillMethod method;
  } cases[] = {
      {"simple", ImageType::Simple, FillMethod::Horizontal},
      {"filled", ImageType::Filled, FillMethod::Vertical},
      {"radial", ImageType::Filled, FillMethod::Radial360},
  };
  const Color colour(0.2f, 0.6f, 1.f);
  Canvas* canvas = MakeCanvas();
  auto* under = Element<UIText>(canvas, {0, 100}, {kW, 60});
  under->text = "MM";
  under->fontSize = 40;
  under->alignment = TextAnchor::MiddleCenter;
  auto* img = Element<UIImage>(canvas, {10, 10}, {100, 180});  // covers the text
  img->color = colour;
  img->fillAmount = 0.999f;
  auto* over = Element<UIText>(canvas, {0, 20}, {kW, 60});
  over->text = "MM";
  over->fontSize = 40;
  over->color = Color(1, 0, 0);
  over->alignment = TextAnchor::MiddleCenter;
  for (const auto& c : cases) {
    img->type = c.type;
    img->fillMethod = c.method;
    Frame();
    EXPECT_EQ(rs_->LastFrameStats().drawCalls, 1) << c.name;
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(rs_->ReadFrame(px, w, h));
    auto at = [&](int x, int sy) { return &px[(static_cast<size_t>(h - 1 - sy) * w + x) * 4]; };
    int underShows = 0, overShows = 0, exact = 0, probed = 0;
    for (int sy = 100; sy < 160; ++sy)
      for (int x = 30; x < 55; ++x) underShows += at(x, sy)[0] > 250 && at(x, sy)[1] > 250 ? 1 : 0;
    for (int sy = 20; sy < 80; ++sy)
      for (int x = 30; x < 90; ++x) overShows += at(x, sy)[0] > 200 && at(x, sy)[1] < 50 ? 1 : 0;
    for (int sy = 84; sy < 96; ++sy)  // between the texts: the image alone
      for (int x = 15; x < 105; ++x, ++probed) {
        const uint8_t* p = at(x, sy);
        exact += std::abs(p[0] - 51) <= 1 && std::abs(p[1] - 153) <= 1 && p[2] == 255 ? 1 : 0;
      }
    EXPECT_EQ(underShows, 0) << c.name;    // the image covers the first text
    EXPECT_GT(overShows, 40) << c.name;    // the second text covers the image
    EXPECT_EQ(exact, probed) << c.name;    // the image's own colour, untouched
  }
}

// Debug lines are drawn over the scene (a cube in front does not hide them)
// in their colour and alpha, and disappear when their time is up.
TEST_F(RenderPixels, DebugLinesShowOverTheSceneUntilTheirTimeIsUp) {
  Cube({0, 0, 4}, MakeMaterial("unlit", Color::White()));
  auto& lines = engine_->System<DebugLines>();
  lines.Add({-20, 0, 10}, {20, 0, 10}, Color(1, 0, 0), 0.5f);  // across the whole view
  lines.Add({-20, 3, 10}, {20, 3, 10}, Color(0, 0, 1, 0.5f), 0.5f);
  auto redNear = [&](glm::vec3 world) {
    glm::vec3 s = cam_->WorldToScreenPoint(world);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        Color c = AtPixel(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy);
        if (c.r > 0.9f && c.g < 0.1f && c.b < 0.1f) return true;
      }
    return false;
  };
  auto blueNear = [&](glm::vec3 world) {
    glm::vec3 s = cam_->WorldToScreenPoint(world);
    float best = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) best = std::max(best, AtPixel(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy).b);
    return best;
  };
  Frame();
  for (float x : {-2.5f, -1.2f, 0.f, 1.2f, 2.5f}) EXPECT_TRUE(redNear({x, 0, 10})) << x;  // 0: over the cube
  EXPECT_NEAR(blueNear({2, 3, 10}), 0.5f, 0.05f);  // half alpha over black
  EXPECT_LT(At({0, -3, 10}).r, 0.1f);  // nowhere near the lines

  for (int i = 0; i < 40; ++i) Frame();  // past the half second
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(rs_->ReadFrame(px, w, h));
  int red = 0;
  for (size_t i = 0; i < px.size(); i += 4)
    if (px[i] > 200 && px[i + 1] < 50) ++red;
  EXPECT_EQ(red, 0);
  EXPECT_TRUE(lines.Lines().empty());
}

TEST_F(RenderPixels, ScreenshotIsAReadablePng) {
  Cube({0, 0, 5}, MakeMaterial("unlit", {1, 1, 0}));
  Frame();
  display_->Present();
  std::string path = (std::filesystem::temp_directory_path() / "render_shot_test.png").string();
  std::remove(path.c_str());
  ASSERT_TRUE(display_->SaveScreenshot(path));
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  std::string error;
  ASSERT_TRUE(Texture::DecodeFile(path, w, h, rgba, error)) << error;
  EXPECT_EQ(w, display_->Width());
  EXPECT_EQ(h, display_->Height());
  size_t centre = (static_cast<size_t>(h / 2) * w + w / 2) * 4;
  EXPECT_GT(rgba[centre], 200);
  EXPECT_GT(rgba[centre + 1], 200);
  EXPECT_LT(rgba[centre + 2], 50);
  std::remove(path.c_str());
}

}  // namespace

namespace {

// A camera looking straight down (its +Y along world +Z), as a map of the
// ground is drawn: world +X to the right of the picture, +Z up it.
class TopDownPictures : public RenderPixels {
 protected:
  static constexpr int kPicW = 100, kPicH = 50;
  Camera* TopDown(float halfHeight) {
    SceneObject* o = engine_->CreateObject("TopDown");
    o->GetTransform().SetPosition({0, 20, 0});
    o->GetTransform().SetEulerAngles({90, 0, 0});
    auto* cam = o->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = halfHeight;
    cam->nearClipPlane = 0.5f;
    cam->farClipPlane = 40;
    cam->backgroundColor = Color::Black();
    cam->SetEnabled(false);  // drawn into pictures only, never on the screen
    return cam;
  }
  // Pixel (column, row from the top) of a world point in a kPicW x kPicH
  // picture of a camera at x 0, z 0 seeing `halfHeight` up and down and
  // twice that sideways.
  static glm::ivec2 Expected(glm::vec3 world, float halfHeight) {
    const float halfWidth = halfHeight * kPicW / kPicH;
    return {static_cast<int>((world.x / halfWidth + 1) * 0.5f * kPicW),
            static_cast<int>((1 - (world.z / halfHeight + 1) * 0.5f) * kPicH)};
  }
  static Color Pixel(const std::vector<uint8_t>& rgba, glm::ivec2 p) {
    const size_t i = (static_cast<size_t>(p.y) * kPicW + p.x) * 4;
    return Color(rgba[i] / 255.f, rgba[i + 1] / 255.f, rgba[i + 2] / 255.f, 1);
  }
  // Width in pixels of the run of reddish pixels through `row`.
  static int RedRun(const std::vector<uint8_t>& rgba, int row) {
    int run = 0;
    for (int x = 0; x < kPicW; ++x) {
      const size_t i = (static_cast<size_t>(row) * kPicW + x) * 4;
      if (rgba[i] > 200 && rgba[i + 1] < 60) ++run;
    }
    return run;
  }
};

TEST_F(TopDownPictures, AnOrthographicViewDrawsAtThePictureSizeWithTheScaleOfItsSize) {
  Material* red = MakeMaterial("unlit", {1, 0, 0});
  Material* green = MakeMaterial("unlit", {0, 1, 0});
  const glm::vec3 high{6, 0, 2.5f}, low{-6, -8, -2.5f};  // one lower by 8: an orthographic view keeps its size
  Cube(high, red, 2);
  Cube(low, red, 2);
  Cube({-6, 0, 2.5f}, green, 2);
  Cube({0, 0, 0}, red, 2);
  Camera* cam = TopDown(5);
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(rs_->RenderToImage(*cam, kPicW, kPicH, rgba));
  ASSERT_EQ(rgba.size(), size_t{kPicW} * kPicH * 4);
  EXPECT_GT(Pixel(rgba, Expected(high, 5)).r, 0.9f);
  EXPECT_GT(Pixel(rgba, Expected(low, 5)).r, 0.9f);
  EXPECT_GT(Pixel(rgba, Expected({-6, 0, 2.5f}, 5)).g, 0.9f);
  const Color empty = Pixel(rgba, Expected({6, 0, -2.5f}, 5));
  EXPECT_LT(empty.r + empty.g + empty.b, 0.05f);
  // 2 units of 20 across 100 pixels, at either height.
  EXPECT_NEAR(RedRun(rgba, Expected(high, 5).y), 10, 1);
  EXPECT_NEAR(RedRun(rgba, Expected(low, 5).y), 10, 1);
  EXPECT_NEAR(RedRun(rgba, Expected({0, 0, 0}, 5).y), 10, 1);
  // Half the size seen is twice the scale.
  cam->orthographicSize = 2.5f;
  ASSERT_TRUE(rs_->RenderToImage(*cam, kPicW, kPicH, rgba));
  EXPECT_NEAR(RedRun(rgba, Expected({0, 0, 0}, 2.5f).y), 20, 1);
}

TEST_F(TopDownPictures, ThePictureLeavesTheScreenAsItWas) {
  MeshRenderer* yellow = Cube({0, 0, 5}, MakeMaterial("unlit", {1, 1, 0}));
  Camera* top = TopDown(5);
  std::vector<uint8_t> rgba;
  // A renderer the picture skips is left out of it, and of it alone.
  ASSERT_TRUE(rs_->RenderToImage(*top, kPicW, kPicH, rgba,
                                 [&](const Component& c) { return &c == yellow; }));
  EXPECT_LT(Pixel(rgba, Expected({0, 0, 4.9f}, 5)).g, 0.05f);
  ASSERT_TRUE(rs_->RenderToImage(*top, kPicW, kPicH, rgba));
  EXPECT_GT(Pixel(rgba, Expected({0, 0, 4.9f}, 5)).g, 0.9f);
  // While no picture is drawn, the screen is the screen: its size, the main
  // camera's aspect, and the frame drawn by the enabled cameras only.
  EXPECT_EQ(rs_->ScreenSize(), glm::ivec2(kW, kH));
  EXPECT_NEAR(cam_->Aspect(), static_cast<float>(kW) / kH, 1e-6f);
  Frame();
  std::vector<uint8_t> screen;
  int w = 0, h = 0;
  ASSERT_TRUE(rs_->ReadFrame(screen, w, h));
  EXPECT_EQ(w, kW);
  EXPECT_EQ(h, kH);
  EXPECT_GT(AtPixel(kW / 2, kH / 2).g, 0.9f);  // the yellow cube, seen by the main camera
  EXPECT_FALSE(rs_->RenderToImage(*top, 0, kPicH, rgba));
  EXPECT_FALSE(rs_->RenderToImage(*top, kPicW, -1, rgba));
}

}  // namespace
