// The scene drawn at a lower resolution than the interface: the display's
// world scale shrinks the target the cameras draw into, and the canvases
// still draw at the screen's own pixels, on real pixels of an offscreen
// GL ES context.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "offscreen_render_fixture.h"
#include "platform/render/canvas.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/rect_transform.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"

using namespace platform;

namespace {

class WorldScale : public testing_support::OffscreenRender {
 protected:
  void TearDown() override {
    if (display_) display_->SetWorldScale(1);  // the display outlives the test
    OffscreenRender::TearDown();
  }

  // A red block on the left of the lower half of the screen, and a white
  // chip with black text across the upper part.
  void BuildScene() {
    auto* red = engine_->Assets().Create<Material>();
    red->shader = "unlit";
    red->SetMainColor({1, 0, 0});
    SceneObject* block = engine_->CreateObject("block");
    block->GetTransform().SetPosition({-1.3f, -1.5f, 8});
    block->GetTransform().SetLocalScale({2, 2, 2});
    auto* r = block->AddComponent<MeshRenderer>();
    r->primitive = PrimitiveType::Cube;
    r->SetSharedMaterial(red);

    SceneObject* co = engine_->CreateObject("Canvas");
    auto* canvas = co->AddComponent<Canvas>();
    canvas->referenceResolution = {kW, kH};
    auto element = [&](glm::vec2 pos, glm::vec2 size, Transform* parent) {
      SceneObject* o = engine_->CreateObject("element", parent);
      auto* rt = o->AddComponent<RectTransform>();
      rt->anchorMin = rt->anchorMax = {0, 0};
      rt->pivot = {0, 0};
      rt->anchoredPosition = pos;
      rt->sizeDelta = size;
      return o;
    };
    SceneObject* chip = element(kChip0, kChipSize, &co->GetTransform());
    chip->AddComponent<UIImage>()->color = Color::White();
    auto* text = element({0, 0}, kChipSize, &chip->GetTransform())->AddComponent<UIText>();
    text->text = "Wg";
    text->fontSize = 36;
    text->color = Color::Black();
    text->alignment = TextAnchor::MiddleCenter;
  }

  std::vector<uint8_t> Render(double scale) {
    display_->SetWorldScale(scale);
    Frame();
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(rs_->ReadFrame(px, w, h));
    EXPECT_EQ(w, kW) << "the frame keeps the screen's size at scale " << scale;
    EXPECT_EQ(h, kH) << "the frame keeps the screen's size at scale " << scale;
    return px;
  }
  // Red of a pixel, screen coordinates (bottom-left origin).
  static int Red(const std::vector<uint8_t>& px, int x, int y) {
    return px[(static_cast<size_t>(kH - 1 - y) * kW + x) * 4];
  }
  // Along row y: where the block's right edge falls (the first pixel less
  // than half red) and how many pixels are neither red nor black there.
  struct Edge {
    int at = -1, blurred = 0;
  };
  static Edge BlockEdge(const std::vector<uint8_t>& px, int y) {
    Edge e;
    for (int x = 0; x < kW; ++x) {
      const int r = Red(px, x, y);
      if (e.at < 0 && x > 0 && r < 128 && Red(px, x - 1, y) >= 128) e.at = x;
      e.blurred += r > 25 && r < 230;
    }
    return e;
  }

  static constexpr glm::vec2 kChip0{10, 130}, kChipSize{100, 50};
  static constexpr int kBlockRow = 60;
};

TEST_F(WorldScale, TheSceneShrinksWhileTheInterfaceKeepsEveryPixel) {
  BuildScene();
  const std::vector<uint8_t> full = Render(1);
  EXPECT_EQ(rs_->LastFrameStats().worldSize, glm::ivec2(kW, kH));
  const Edge sharp = BlockEdge(full, kBlockRow);
  ASSERT_GT(sharp.at, 10) << "the block shows on the left";
  ASSERT_LT(sharp.at, kW - 10);
  EXPECT_LE(sharp.blurred, 1) << "at full size the block's edge is one step";
  // The text on the chip has hard edges to compare: black glyph pixels and
  // white chip pixels side by side.
  int glyph = 0;
  for (int y = 131; y < 179; ++y)
    for (int x = 11; x < 109; ++x) glyph += Red(full, x, y) < 40;
  ASSERT_GT(glyph, 60) << "the text shows on its chip";

  const struct {
    double scale;
    glm::ivec2 world;
  } rows[] = {{0.5, {60, 100}}, {0.25, {30, 50}}, {0.7, {84, 140}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.scale);
    const std::vector<uint8_t> px = Render(row.scale);
    EXPECT_EQ(rs_->LastFrameStats().worldSize, row.world);
    // Every pixel of the chip and its text is the full-size frame's.
    int differ = 0;
    for (int y = static_cast<int>(kChip0.y); y < static_cast<int>(kChip0.y + kChipSize.y); ++y)
      for (int x = static_cast<int>(kChip0.x); x < static_cast<int>(kChip0.x + kChipSize.x); ++x)
        for (int c = 0; c < 3; ++c)
          differ += px[(static_cast<size_t>(kH - 1 - y) * kW + x) * 4 + c] !=
                    full[(static_cast<size_t>(kH - 1 - y) * kW + x) * 4 + c];
    EXPECT_EQ(differ, 0) << "the interface is drawn at the screen's resolution";
    // The scene comes up smooth from fewer pixels, in the same place.
    const Edge soft = BlockEdge(px, kBlockRow);
    EXPECT_NEAR(soft.at, sharp.at, 1.0 / row.scale + 1) << "the scene fills the screen as before";
    EXPECT_GE(soft.blurred, row.scale <= 0.5 ? 2 : 1) << "the scene is drawn at fewer pixels and scaled up";
  }
  // Back at full size the frame is what it was.
  EXPECT_EQ(Render(1), full);
}

TEST_F(WorldScale, OutOfRangeScalesAreKeptInside) {
  const struct {
    double asked, kept;
  } rows[] = {{1, 1},     {0.5, 0.5}, {2, 1}, {0, 0.125}, {-3, 0.125}, {0.01, 0.125},
              {std::numeric_limits<double>::quiet_NaN(), 1}, {std::numeric_limits<double>::infinity(), 1}};
  for (const auto& row : rows) {
    display_->SetWorldScale(row.asked);
    EXPECT_DOUBLE_EQ(display_->WorldScale(), row.kept) << row.asked;
  }
  // The smallest share still draws the scene.
  BuildScene();
  display_->SetWorldScale(0.125);
  Frame();
  EXPECT_EQ(rs_->LastFrameStats().worldSize, glm::ivec2(15, 25));
}

}  // namespace
