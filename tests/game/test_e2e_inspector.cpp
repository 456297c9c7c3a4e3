// The inspector over the shipped game in a real window, as a designer uses
// it: F1 opens it, a click on the ball's row of the scene tree selects the
// ball, a click on Pause stops the game's clock while the frames still
// draw (the picture is kept), the Level map button writes the map of the
// level on screen, and F1 closes it again; none of the clicks
// reaches the game, which is still on its main menu.
#if RS_INSPECTOR  // the overlay is the desktop build's
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "bot_run_fixture.h"
#include "game/flow/gameplay_manager.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta_app.h"
#include "platform/app/runner.h"
#include "platform/base/preference_store.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/inspector/inspector_overlay.h"
#include "platform/render/display.h"
#include "platform/render/render_system.h"

namespace {

const std::string kShipped = std::string(RS_SOURCE_DIR) + "/content";

class Designer : public platform::RunExtension {
 public:
  int ParseOption(const std::vector<std::string>&, size_t&, std::string&) override { return 0; }
  bool Begin(platform::Engine& engine, platform::InputSource*&, std::string& error) override {
    display_ = engine.System<platform::RenderSystem>().AttachedDisplay();
    if (!display_) return error = "the run has no window", false;
    engine.GetTime().SetTargetFrameRate(0);
    return true;
  }
  void BeforeFrame(platform::Engine& engine, long frame, float& dt) override {
    dt = 1.f / 60.f;
    platform::InspectorOverlay* overlay = platform::InspectorOverlay::Running();
    game::GameplayManager* gm = game::GameplayManager::Existing();
    if (!overlay || !gm) return;
    // Frames are counted from the main menu's first showing.
    if (menu_ < 0 && gm->mainMenu && gm->mainMenu->ActiveInHierarchy()) menu_ = frame;
    if (menu_ < 0) return;
    frame -= menu_;
    auto click = [&](const glm::vec4& r) {
      const glm::vec2 at{(r.x + r.z) / 2, (r.y + r.w) / 2};
      display_->PostEvent(platform::InputEvent::MouseMove(at));
      display_->PostEvent(platform::InputEvent::MouseDown(0, at));
      release_ = at;
    };
    if (release_) {
      display_->PostEvent(platform::InputEvent::MouseUp(0, *release_));
      release_.reset();
      return;
    }
    auto f1 = [&] {
      display_->PostEvent(platform::InputEvent::KeyDown(platform::Key::F1));
      display_->PostEvent(platform::InputEvent::KeyUp(platform::Key::F1));
    };
    if (frame == 10) f1();
    if (frame == 12) openAfterF1 = overlay->IsOpen();
    if (frame == 14) {
      auto balls = engine.FindObjectsOfType<game::PlayerBall>(true);
      glm::vec4 row;
      if (!balls.empty() && overlay->RowRect(balls.front()->Object(), row)) {
        ball_ = &balls.front()->Object();
        click(row);
      }
    }
    if (frame == 18) {
      selectedBall = ball_ && overlay->Session().Selected() == ball_;
      glm::vec4 box;
      if (overlay->ControlRect("Pause", box)) click(box);
    }
    if (frame == 22) {
      paused = overlay->Session().paused;
      time_ = engine.GetTime().GameTime();
    }
    if (frame == 30) {
      glm::vec4 button;
      if (overlay->ControlRect("Level map", button)) click(button);
      map_ = std::filesystem::path(engine.Preferences().Path()).parent_path() / "level-map.png";
    }
    if (frame == 34) {
      mapWritten = std::filesystem::is_regular_file(map_) && std::filesystem::file_size(map_) > 1000;
      mapSaid = overlay->Session().Message().find("level map written to") != std::string::npos;
    }
    if (frame == 40) display_->SaveScreenshot(picture);  // the last frame, overlay and all
    if (frame == 50) {
      clockStood = engine.GetTime().GameTime() == time_;
      glm::vec4 box;
      if (overlay->ControlRect("Pause", box)) click(box);
    }
    if (frame == 54) {
      f1();
      built_ = overlay->FramesBuilt();
    }
    if (frame == 60) {
      closed = !overlay->IsOpen();
      stoppedBuilding = overlay->FramesBuilt() == built_;  // F1 is read in its frame, before the overlay builds
      clockRuns = engine.GetTime().GameTime() > time_;
      game::GameplayManager* gm = game::GameplayManager::Existing();
      stillOnMenu = gm && gm->mainMenu && gm->mainMenu->ActiveInHierarchy();
      engine.Quit();
    }
  }

  // A press the game's input saw while the inspector was open: its clicks
  // must stay the inspector's wherever its windows lie over the game.
  void AfterFrame(platform::Engine&, long) override {
    platform::InspectorOverlay* overlay = platform::InspectorOverlay::Running();
    if (!overlay || !overlay->IsOpen()) return;
    const platform::Input& in = platform::Input::Current();
    if (in.GetMouseButtonDown(0) || in.GetMouseButton(0) || in.TouchCount() > 0) gameSawPress = true;
  }

  std::string picture;
  bool gameSawPress = false;
  bool openAfterF1 = false, selectedBall = false, paused = false, clockStood = false, closed = false,
       stoppedBuilding = false, clockRuns = false, stillOnMenu = false, mapWritten = false, mapSaid = false;

 private:
  platform::Display* display_ = nullptr;
  platform::SceneObject* ball_ = nullptr;
  std::optional<glm::vec2> release_;
  double time_ = 0;
  long built_ = 0;
  long menu_ = -1;
  std::filesystem::path map_;
};

class InspectorWindowTest : public e2e::BotRunFixture {
 protected:
  InspectorWindowTest() : BotRunFixture("rs_e2e_inspector_") {}
  void SetUp() override {
    BotRunFixture::SetUp();
    if (!platform::Display::Available()) GTEST_SKIP() << "no window can be opened here";
  }
};

TEST_F(InspectorWindowTest, F1OpensItAndItsClicksSelectAndPauseWithoutReachingTheGame) {
  platform::ClearRunExtensions();
  FreshProfile("p");
  game::QuentaApp::StartWithTheRun();
  Designer designer;
  platform::AddRunExtension(&designer);
  const std::filesystem::path shots = std::filesystem::path(RS_BINARY_DIR) / "e2e-window" / "inspector";
  std::filesystem::create_directories(shots);
  platform::RunOptions o;
  o.seeded = true;
  o.seed = 7;
  o.frames = 900;
  o.contentRoot = kShipped;
  designer.picture = (shots / "paused-ball-selected.png").string();
  ASSERT_EQ(platform::RunApplication(o), 0);
  EXPECT_TRUE(designer.openAfterF1);
  EXPECT_TRUE(designer.selectedBall) << "a click on the ball's row selects the ball";
  EXPECT_TRUE(designer.paused) << "a click on Pause";
  EXPECT_TRUE(designer.clockStood) << "paused, the game's clock stands";
  EXPECT_TRUE(designer.mapWritten) << "the Level map button writes the level's map beside the saves";
  EXPECT_TRUE(designer.mapSaid) << "and says where";
  EXPECT_TRUE(designer.closed);
  EXPECT_TRUE(designer.stoppedBuilding) << "closed, no ImGui frame";
  EXPECT_TRUE(designer.clockRuns) << "unpaused, the clock runs again";
  EXPECT_TRUE(designer.stillOnMenu) << "the clicks were the inspector's, not the game's";
  EXPECT_FALSE(designer.gameSawPress) << "the game's input saw none of the inspector's clicks";
}

}  // namespace
#endif  // RS_INSPECTOR
