// A canvas wired only by scene data: a label, a filled bar, a button pressed
// through the canvas clicker and a drawer, probed in an offscreen frame; and
// every widget's fields loaded from a scene.
#include "game/input/three_fingers_enabler.h"
#include "game/ui/ui_button_logic.h"
#include "game/ui/ui_dynamic_label.h"
#include "game/ui/ui_table.h"
#include "game/ui/ui_things_drawer.h"
#include "havrik/blocks/typed_variables.h"
#include "platform/scene/asset_database.h"
#include "platform/input/input.h"
#include "platform/base/log.h"
#include "platform/offscreen_render_fixture.h"
#include "platform/scene/scene_manager.h"

namespace {

using platform::Color;
using platform::InputEvent;

class UiCanvasPixels : public testing_support::OffscreenRender {
 protected:
  void Configure(platform::EngineConfig& cfg) override {
    cfg.contentRoot = std::string(RS_TEST_DATA) + "/game/data/ui_canvas";
    cfg.loadContent = true;
  }
  void LoadScene() {
    platform::Input::Current().Reset();
    engine_->SetInputSource(&script_);
    ASSERT_TRUE(engine_->Scenes().LoadSceneNow("UiCanvas"));
    cam_ = nullptr;  // the scene brings its own camera
  }
  void Step(const std::vector<InputEvent>& events) {
    script_.PushNextFrame(events);
    Frame();
  }
  void TearDown() override {
    if (engine_) engine_->SetInputSource(nullptr);
    OffscreenRender::TearDown();
  }
  static bool Near(Color c, Color want) {
    return std::abs(c.r - want.r) < 0.1f && std::abs(c.g - want.g) < 0.1f && std::abs(c.b - want.b) < 0.1f;
  }
  int BrightPixelsInRows(int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = 0; x < kW; ++x) {
        Color c = AtPixel(x, y);
        n += c.r > 0.6f && c.g > 0.6f && c.b > 0.6f;
      }
    return n;
  }
  platform::ScriptedInput script_;
};

TEST_F(UiCanvasPixels, LabelBarButtonAndDrawerDrawFromSceneData) {
  platform::LogCapture log;
  LoadScene();
  Step({});
  Step({});
  const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, gray{0.5f, 0.5f, 0.5f, 1}, black{0, 0, 0, 1};
  // Label "07 coins" across the rows 155..185; nothing bright elsewhere above the bar.
  auto* text = engine_->Assets().Find<havrik::StringVariable>("coinsText");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Value(), "07 coins");
  EXPECT_GT(BrightPixelsInRows(160, 180), 20);
  EXPECT_EQ(BrightPixelsInRows(145, 150), 0);
  // Bar 10..110 wide at half: red to x = 60, then background.
  EXPECT_TRUE(Near(AtPixel(15, 130), red));
  EXPECT_TRUE(Near(AtPixel(55, 130), red));
  EXPECT_TRUE(Near(AtPixel(65, 130), black));
  EXPECT_TRUE(Near(AtPixel(105, 130), black));
  // Button face 30..90 x 65..95.
  EXPECT_TRUE(Near(AtPixel(60, 90), green));
  EXPECT_TRUE(Near(AtPixel(60, 60), black));
  // Drawer: fronts over the first two backs, the third back bare.
  EXPECT_TRUE(Near(AtPixel(20, 30), blue));
  EXPECT_TRUE(Near(AtPixel(60, 30), blue));
  EXPECT_TRUE(Near(AtPixel(100, 30), gray));
  EXPECT_TRUE(Near(AtPixel(31, 30), gray));  // the bigger back shows round the front

  // A finger on the face sinks it by half the press depth...
  Step({InputEvent::FingerDown(1, {60, 80})});
  Step({});
  EXPECT_TRUE(Near(AtPixel(60, 90), black));
  EXPECT_TRUE(Near(AtPixel(60, 60), green));
  // ...and lifting it over the button brings it back.
  Step({InputEvent::FingerUp(1, {60, 80})});
  Step({});
  EXPECT_TRUE(Near(AtPixel(60, 90), green));
  EXPECT_TRUE(Near(AtPixel(60, 60), black));
  EXPECT_EQ(log.Count(platform::LogKind::Error), 0);
}

}  // namespace

namespace {

// Every widget class and field loads from scene data (no GL needed).
TEST(UiSceneData, EveryWidgetLoadsFromASceneWithoutErrors) {
  platform::LogCapture log;
  platform::EngineConfig cfg;
  cfg.contentRoot = std::string(RS_TEST_DATA) + "/game/data/ui_canvas";
  platform::Engine engine(cfg);
  ASSERT_TRUE(engine.ContentOk());
  ASSERT_TRUE(engine.Scenes().LoadSceneNow("AllWidgets"));
  engine.Frame(1.f / 60);
  EXPECT_EQ(log.Count(platform::LogKind::Error), 0) << (log.Entries().empty() ? "" : log.Entries()[0].message);
  auto* table = engine.FindObjectOfType<game::UITable>();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Slots().size(), 3u);
  auto* button = engine.FindObjectOfType<game::UIButtonLogic>();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->style, game::UIButtonLogic::PressedStyle::PushRadial);
  EXPECT_EQ(engine.FindObjectOfType<game::UIThingsDrawer>()->placementStyle, game::UIThingsDrawer::PlacementStyle::Radial);
  EXPECT_EQ(engine.FindObjectOfType<game::UIDynamicLabel>()->stepPrefixes, (std::vector<std::string>{"K", "M"}));
  EXPECT_TRUE(engine.FindObjectOfType<game::ThreeFingersEnabler>()->pauseInMenu);
}

}  // namespace
