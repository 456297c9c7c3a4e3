// The shipped play scene's debug menu, driven by touches as a tester would:
// a third finger opens it (and pauses the game), its buttons switch the
// backdrop and the interface, fix the level, step the level (the play scene
// restarts with the menu open again), its tweaker steps the level number,
// a right click closes it, and the switches outlast an application start.
#include <filesystem>

#include <gtest/gtest.h>

#include "e2e_pictures.h"

#include "game/flow/gameplay_manager.h"
#include "game/input/three_fingers_enabler.h"
#include "game/publisher/quenta.h"
#include "game/publisher/quenta_app.h"
#include "havrik/blocks/input_helper.h"
#include "platform/display.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/preference_store.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/render/rect_transform.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/ui_text.h"
#include "platform/scene_object.h"

namespace {

using game::GameplayManager;

const std::string kShipped = std::string(RS_SOURCE_DIR) + "/content";

class DebugMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs_ = std::filesystem::temp_directory_path() / ("rs_e2e_debug_" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(prefs_);
    Start();
  }
  void TearDown() override {
    engine_.reset();
    game::Quenta::Reset();
    platform::Input::Current().Reset();
    havrik::InputHelper::lastFakeTouch.reset();
    game::ThreeFingersEnabler::menuEnabled = false;
    std::filesystem::remove(prefs_);
  }
  // An application start on the same preference file.
  void Start() {
    engine_.reset();
    game::ThreeFingersEnabler::menuEnabled = false;
    game::Quenta::Reset();
    game::QuentaApp::init(kShipped);
    platform::Input::Current().Reset();
    platform::Input::Current().SetScreenSize(1080, 1920);
    platform::EngineConfig c;
    c.contentRoot = kShipped;
    c.preferencesPath = prefs_.string();
    engine_ = std::make_unique<platform::Engine>(c);
    ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
    engine_->SetInputSource(&input_);
    Frames(2);
  }
  void Frames(int n) {
    for (int k = 0; k < n; ++k) engine_->Frame(1.f / 60.f);
  }
  platform::SceneObject* Find(const std::string& path) {
    for (platform::SceneObject* root : engine_->Scenes().ActiveScene()->Roots()) {
      if (path == root->Name()) return root;
      if (path.rfind(root->Name() + "/", 0) == 0)
        if (platform::SceneObject* o = root->FindChild(path.substr(root->Name().size() + 1))) return o;
    }
    return nullptr;
  }
  platform::SceneObject* Panel() { return Find("DebugCanvas/DebugMenu/Panel"); }
  bool PanelOpen() {
    platform::SceneObject* p = Panel();
    return p && p->ActiveInHierarchy();
  }
  // A tap on an element of the panel.
  void Tap(const std::string& name) {
    platform::SceneObject* o = Find("DebugCanvas/DebugMenu/Panel/" + name);
    ASSERT_NE(o, nullptr) << name;
    glm::vec2 c[4];
    o->GetComponent<platform::RectTransform>()->GetScreenCorners(c);
    const glm::vec2 at = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    input_.PushNextFrame({platform::InputEvent::FingerDown(0, at)});
    input_.PushNextFrame({platform::InputEvent::FingerUp(0, at)});
    Frames(3);
  }
  std::string Label(const std::string& button) {
    platform::SceneObject* o = Find("DebugCanvas/DebugMenu/Panel/" + button);
    if (!o) return "?";
    platform::UIText* t = o->GetComponentInChildren<platform::UIText>(true);
    return t ? t->text : "?";
  }
  void ThreeFingers() {
    input_.PushNextFrame({platform::InputEvent::FingerDown(0, {100, 100}), platform::InputEvent::FingerDown(1, {200, 100})});
    input_.PushNextFrame({platform::InputEvent::FingerDown(2, {300, 100})});
    input_.PushNextFrame({platform::InputEvent::FingerUp(0, {100, 100}), platform::InputEvent::FingerUp(1, {200, 100}),
                          platform::InputEvent::FingerUp(2, {300, 100})});
    Frames(4);
  }
  void RightClick() {
    input_.PushNextFrame({platform::InputEvent::MouseDown(1, {50, 50})});
    input_.PushNextFrame({platform::InputEvent::MouseUp(1, {50, 50})});
    Frames(3);
  }
  float InterfaceX() {
    return Find("Canvas/Interface")->GetComponent<platform::RectTransform>()->anchoredPosition.x;
  }
  bool BackdropShown() { return Find("Backdrop") && Find("Backdrop")->ActiveSelf(); }
  // The next frame drawn in a hidden window, as a tester sees it, with where
  // each shown text stood.
  void Picture(const std::string& name, std::unique_ptr<e2e::Picture>& picture,
               std::map<std::string, e2e::Readout>& texts) {
    platform::DisplayOptions d;
    d.visible = false;
    std::unique_ptr<platform::Display> display = platform::Display::Open(d);
    ASSERT_NE(display, nullptr);
    platform::RenderSystem& render = engine_->System<platform::RenderSystem>();
    render.AttachDisplay(display.get());
    Frames(1);
    const std::filesystem::path file = prefs_.parent_path() / ("rs_e2e_" + name + "_" + std::to_string(::getpid()) + ".png");
    const bool saved = display->SaveScreenshot(file.string());
    texts = e2e::Readouts(*engine_, glm::vec2(display->Width(), display->Height()));
    render.AttachDisplay(nullptr);
    ASSERT_TRUE(saved);
    picture = std::make_unique<e2e::Picture>(file.string());
    if (const char* keep = std::getenv("RS_E2E_KEEP"))
      std::filesystem::copy_file(file, std::filesystem::path(keep) / (name + ".png"),
                                 std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(file);
    ASSERT_TRUE(picture->Ok());
  }
  GameplayManager* Gm() { return GameplayManager::Existing(); }

  std::filesystem::path prefs_;
  platform::ScriptedInput input_;
  std::unique_ptr<platform::Engine> engine_;
};

TEST_F(DebugMenuTest, ATesterOpensTheMenuWithAThirdFingerAndItsControlsWorkAndLast) {
  ASSERT_FALSE(PanelOpen());
  EXPECT_EQ(Label("Background"), "Background On") << "the panel's labels are wired at start";
  EXPECT_EQ(Label("FixLevel"), "Unfixed");

  // Two fingers do nothing; a third one opens the menu and pauses the game.
  input_.PushNextFrame({platform::InputEvent::FingerDown(0, {100, 100}), platform::InputEvent::FingerDown(1, {200, 100})});
  input_.PushNextFrame({platform::InputEvent::FingerUp(0, {100, 100}), platform::InputEvent::FingerUp(1, {200, 100})});
  Frames(3);
  EXPECT_FALSE(PanelOpen());
  ThreeFingers();
  ASSERT_TRUE(PanelOpen());
  EXPECT_TRUE(game::ThreeFingersEnabler::menuEnabled);
  EXPECT_FLOAT_EQ(engine_->GetTime().TimeScale(), 0.f);
  {
    // The panel covers the game and its captions and button labels read.
    std::unique_ptr<e2e::Picture> shot;
    std::map<std::string, e2e::Readout> texts;
    Picture("debug", shot, texts);
    ASSERT_TRUE(shot);
    for (const char* name : {"Panel/Title", "BackgroundFace/Label", "Panel/LevelCaption", "FixLevelFace/Label",
                             "TweakLevelN/Name", "TweakLevelN/Value", "Panel/Hint"})
      e2e::ExpectLegible(*shot, texts, name);
  }

  // Space (play) is ignored while the menu is open.
  input_.PushNextFrame({platform::InputEvent::KeyDown(platform::Key::Space)});
  input_.PushNextFrame({platform::InputEvent::KeyUp(platform::Key::Space)});
  Frames(3);
  EXPECT_FALSE(Gm()->camInitial);

  // The backdrop and interface switches.
  ASSERT_TRUE(BackdropShown());
  Tap("Background");
  EXPECT_FALSE(BackdropShown());
  EXPECT_EQ(Label("Background"), "Background Off");
  EXPECT_EQ(engine_->Preferences().GetInt("activeBack_boolPrefs", -1), 0) << "saved at once";
  const float x0 = InterfaceX();
  Tap("Interface");
  EXPECT_FLOAT_EQ(InterfaceX(), x0 + 1500) << "the interface moves off screen";
  Tap("Interface");
  EXPECT_FLOAT_EQ(InterfaceX(), x0) << "and back";

  // The level tweaker steps the level number by one each way.
  Tap("TweakLevelN/Plus");
  EXPECT_EQ(Gm()->levelN.Value(), 2);
  EXPECT_EQ(Label("TweakLevelN/Value"), "2");
  EXPECT_EQ(Label("TweakLevelN/Name"), "levelN");
  Tap("TweakLevelN/Minus");
  EXPECT_EQ(Gm()->levelN.Value(), 1);

  // Fix the level, then step it: the play scene restarts at level 2 with the
  // menu open again.
  Tap("FixLevel");
  EXPECT_EQ(Label("FixLevel"), "Fixed");
  const uint64_t before = Gm()->InstanceId();
  Tap("NextLevel");
  Frames(2);
  ASSERT_NE(Gm(), nullptr);
  EXPECT_NE(Gm()->InstanceId(), before) << "the play scene was reloaded";
  EXPECT_EQ(Gm()->levelN.Value(), 2);
  EXPECT_EQ(engine_->Preferences().GetInt("levelN_intPrefs", -1), 2);
  EXPECT_TRUE(PanelOpen()) << "the menu comes back after the restart it caused";
  EXPECT_EQ(Label("FixLevel"), "Fixed");
  EXPECT_FALSE(BackdropShown()) << "the switch holds across the restart";

  // A right click closes it and time runs again.
  RightClick();
  EXPECT_FALSE(PanelOpen());
  EXPECT_FALSE(game::ThreeFingersEnabler::menuEnabled);
  EXPECT_FLOAT_EQ(engine_->GetTime().TimeScale(), 1.f);

  // The switches and the level outlast the application.
  Start();
  EXPECT_EQ(Gm()->levelN.Value(), 2);
  EXPECT_FALSE(BackdropShown());
  EXPECT_FALSE(PanelOpen()) << "a new start opens no menu";
  EXPECT_EQ(Label("Background"), "Background Off");
  EXPECT_EQ(Label("FixLevel"), "Fixed");
}

}  // namespace
