// The read-outs along the top of the shipped menu as a player sees them:
// the LEVEL chip reads cleanly over the gate behind it, its poles and beam
// not showing through. Probed in the band of the chip above its text, where
// only the chip's own colour should be.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_start.h"
#include "e2e_pictures.h"
#include "screenshot_fixture.h"
#include "game/publisher/quenta_app.h"
#include "platform/core/engine.h"
#include "platform/render/rect_transform.h"
#include "platform/render/ui_image.h"
#include "platform/scene/scene_manager.h"
#include "platform/object/scene_object.h"

namespace {

const std::string kShipped = std::string(RS_SOURCE_DIR) + "/content";

class TopStripTest : public e2e::AppStartTest {
 protected:
  TopStripTest() : AppStartTest("rs_e2e_top_strip_") {}
  void SetUp() override {
    AppStartTest::SetUp();
    if (!platform::Display::Available()) GTEST_SKIP() << "no window can be opened here";
  }
};

TEST_F(TopStripTest, TheLevelChipHidesTheGateBehindIt) {
  game::QuentaApp::init(kShipped);
  engine_ = e2e::MakeEngine(kShipped, prefs_, 540, 960);
  ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
  Frames(40);  // the menu settled, the level title at its full size
  platform::RectTransform* chip = nullptr;
  for (platform::UIImage* image : engine_->FindObjectsOfType<platform::UIImage>())
    if (image->Object().Name() == "LevelLabel" && image->IsActiveAndEnabled()) chip = image->GetRectTransform();
  ASSERT_NE(chip, nullptr) << "the LEVEL chip is shown in the menu";
  e2e::Screenshot shot;
  ASSERT_NO_FATAL_FAILURE(e2e::TakeScreenshot(*engine_, "top_strip", shot));
  const e2e::Picture& p = *shot.picture;

  glm::vec2 c[4];
  chip->GetScreenCorners(c);
  const float screenH = static_cast<float>(platform::Input::Current().ScreenSize().y);
  const float sx = p.w / static_cast<float>(platform::Input::Current().ScreenSize().x), sy = p.h / screenH;
  const float left = std::min({c[0].x, c[1].x, c[2].x, c[3].x}) * sx, right = std::max({c[0].x, c[1].x, c[2].x, c[3].x}) * sx;
  const float top = (screenH - std::max({c[0].y, c[1].y, c[2].y, c[3].y})) * sy;
  const float bottom = (screenH - std::min({c[0].y, c[1].y, c[2].y, c[3].y})) * sy;
  const float tall = bottom - top;
  // Between the rounded ends, from a tenth of the chip's height below its
  // top edge down to where the text's capitals begin.
  std::vector<std::array<int, 3>> band;
  for (int y = static_cast<int>(top + 0.1f * tall); y < static_cast<int>(top + 0.22f * tall); ++y)
    for (int x = static_cast<int>(left + 0.55f * tall); x < static_cast<int>(right - 0.55f * tall); ++x)
      band.push_back(p.At(x, y));
  ASSERT_GT(band.size(), 100u);
  std::array<int, 3> median{};
  for (int k = 0; k < 3; ++k) {
    std::vector<int> v;
    for (const auto& px : band) v.push_back(px[k]);
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    median[k] = v[v.size() / 2];
  }
  int worst = 0;
  for (const auto& px : band)
    for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(px[k] - median[k]));
  EXPECT_LE(worst, 16) << "what is behind the chip shows through it (chip colour " << median[0] << ", " << median[1]
                       << ", " << median[2] << "); RS_E2E_KEEP=<folder> keeps the picture";
}

}  // namespace
