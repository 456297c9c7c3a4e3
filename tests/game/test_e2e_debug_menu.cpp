// The shipped play scene's debug menu, driven by touches as a tester would:
// a third finger opens it (and pauses the game), its buttons switch the
// backdrop and the interface, fix the level, step the level (the play scene
// restarts with the menu open again), its tweaker steps the level number,
// a right click closes it, and the switches outlast an application start.
#include <cmath>
#include <filesystem>
#include <vector>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include "app_start.h"
#include "e2e_pictures.h"
#include "screen_audit.h"
#include "screenshot_fixture.h"

#include "game/content/color_scheme_so.h"
#include "game/flow/gameplay_manager.h"
#include "game/input/three_fingers_enabler.h"
#include "game/publisher/quenta_app.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/inspector/inspector_hooks.h"
#include "platform/base/preference_store.h"
#include "platform/object/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/render/rect_transform.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/ui_text.h"
#include "platform/object/scene_object.h"

namespace {

using game::GameplayManager;

const std::string kShipped = std::string(RS_SOURCE_DIR) + "/content";

class DebugMenuTest : public e2e::AppStartTest {
 protected:
  DebugMenuTest() : AppStartTest("rs_e2e_debug_") {}
  void SetUp() override {
    AppStartTest::SetUp();
    Start();
  }
  // An application start on the same preference file.
  void Start() {
    StopApp();
    game::QuentaApp::init(kShipped);
    engine_ = e2e::MakeEngine(kShipped, prefs_);
    ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
    engine_->SetInputSource(&input_);
    Frames(2);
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
  bool BackdropShown() { return Find("Rig/Backdrop") && Find("Rig/Backdrop")->ActiveSelf(); }
  GameplayManager* Gm() { return GameplayManager::Existing(); }

  platform::ScriptedInput input_;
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
    e2e::Screenshot shot;
    ASSERT_NO_FATAL_FAILURE(e2e::TakeScreenshot(*engine_, "debug", shot));
    for (const char* name : {"Panel/Title", "BackgroundFace/Label", "Panel/LevelCaption", "FixLevelFace/Label",
                             "TweakLevelN/Name", "TweakLevelN/Value", "Panel/Hint"})
      e2e::ExpectLegible(*shot.picture, shot.texts, name);
    // Every caption and label of the panel fits its box: none is cut.
    const glm::ivec2 size = platform::Input::Current().ScreenSize();
    for (const std::string& f : e2e::TextsThatDoNotFit(*engine_, glm::vec2(size)))
      if (f.find("DebugMenu") != std::string::npos) ADD_FAILURE() << f;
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

// The game's look now is what `scheme` stores: a copy of the scheme made to
// capture the game's current values holds the same numbers.
bool LooksLike(platform::Engine& engine, const game::ColorSchemeSO& scheme) {
  auto* now = static_cast<game::ColorSchemeSO*>(engine.Assets().Duplicate(scheme));
  now->GetSchemeFromGame();
  bool same = now->elements.size() == scheme.elements.size();
  for (size_t c = 0; same && c < scheme.elements.size(); ++c) {
    const auto &a = scheme.elements[c].elements, &b = now->elements[c].elements;
    same = a.size() == b.size();
    for (size_t e = 0; same && e < a.size(); ++e) {
      same = a[e].colorData.size() == b[e].colorData.size() && a[e].floatData.size() == b[e].floatData.size();
      for (size_t k = 0; same && k < a[e].colorData.size(); ++k)
        same = glm::distance(a[e].colorData[k].ToVec4(), b[e].colorData[k].ToVec4()) < 1e-3f;
      for (size_t k = 0; same && k < a[e].floatData.size(); ++k)
        same = std::abs(a[e].floatData[k] - b[e].floatData[k]) < 1e-5f;
    }
  }
  engine.Assets().Remove(now);
  return same;
}

TEST_F(DebugMenuTest, TheSchemeButtonsRecolourTheLevelAndEverySwitchIsSavedAtOnce) {
  const std::vector<platform::Ref<game::ColorSchemeSO>> schemes = Gm()->colorSchemes;
  ASSERT_GE(schemes.size(), 3u);
  const int last = static_cast<int>(schemes.size()) - 1;
  ASSERT_EQ(Gm()->colorschemeN, 0);
  ASSERT_TRUE(LooksLike(*engine_, *schemes[0]));
  ASSERT_FALSE(LooksLike(*engine_, *schemes[1])) << "the schemes differ";
  ThreeFingers();
  ASSERT_TRUE(PanelOpen());
  // What is on disk, read as the next start reads it.
  const auto saved = [&] { return platform::PreferenceStore("unused", prefs_.string()); };

  struct Step {
    const char* button;
    int scheme;
  };
  for (const Step& s : {Step{"NextScheme", 1}, Step{"PrevScheme", 0}, Step{"PrevScheme", last}}) {
    SCOPED_TRACE(std::string(s.button) + " to " + std::to_string(s.scheme));
    Tap(s.button);
    EXPECT_EQ(Gm()->colorschemeN, s.scheme);
    EXPECT_TRUE(LooksLike(*engine_, *schemes[static_cast<size_t>(s.scheme)])) << "the level takes the scheme's colours";
    EXPECT_EQ(Label("FixScheme"), "Fixed");
    EXPECT_EQ(saved().GetInt("schemeFixed_boolPrefs", -1), 1);
    EXPECT_EQ(saved().GetInt("schemeTaken_intPrefs", -1), s.scheme);
  }

  // Every other switch is on disk as soon as it is flipped.
  struct Switch {
    const char* button;
    const char* key;
  };
  for (const Switch& w : {Switch{"FixScheme", "schemeFixed_boolPrefs"}, Switch{"FixLevel", "pinataFixed_boolPrefs"},
                          Switch{"Interface", "activeInterface_boolPrefs"}, Switch{"Background", "activeBack_boolPrefs"}}) {
    SCOPED_TRACE(w.button);
    const int before = saved().GetInt(w.key, -1);
    ASSERT_NE(before, -1) << "the switch is kept in the store";
    Tap(w.button);
    EXPECT_EQ(saved().GetInt(w.key, -1), 1 - before);
    Tap(w.button);
    EXPECT_EQ(saved().GetInt(w.key, -1), before);
  }

  // A new start keeps the fixed scheme of the panel over the level's own.
  Start();
  EXPECT_EQ(Gm()->colorschemeN, last);
  EXPECT_TRUE(LooksLike(*engine_, *Gm()->colorSchemes[static_cast<size_t>(last)]));
}

}  // namespace

// The INSPECTOR button shows only where an inspector can open, and a tap on
// it asks the inspector to open (or close) as F1 does.
TEST_F(DebugMenuTest, TheInspectorButtonAsksForTheInspectorWhereThereIsOne) {
  ThreeFingers();
  ASSERT_TRUE(PanelOpen());
  platform::SceneObject* button = Find("DebugCanvas/DebugMenu/Panel/Inspector");
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->ActiveSelf()) << "a headless run has no inspector";

  struct Available {
    Available() { platform::SetInspectorAvailable(true); }
    ~Available() { platform::SetInspectorAvailable(false); }
  } available;
  Start();
  ThreeFingers();
  ASSERT_TRUE(PanelOpen());
  ASSERT_TRUE(Find("DebugCanvas/DebugMenu/Panel/Inspector")->ActiveInHierarchy());
  EXPECT_FALSE(platform::TakeInspectorToggleRequest());
  Tap("Inspector");
  EXPECT_TRUE(platform::TakeInspectorToggleRequest());
  {
    e2e::Screenshot shot;
    ASSERT_NO_FATAL_FAILURE(e2e::TakeScreenshot(*engine_, "debug-inspector", shot));
    for (const char* name : {"InspectorFace/Label", "Panel/Hint"}) e2e::ExpectLegible(*shot.picture, shot.texts, name);
  }
}
