// The debug panel on the gameplay manager: the interface root's offset, the
// scheme and level steps with their wrap and floor, the fix switches, the
// backdrop, the labels and the saves.
#include "game/content/color_scheme_so.h"
#include "game/flow/gameplay_manager.h"
#include "game/persistence/singleton_preferences.h"
#include "platform/base/preference_store.h"
#include "platform/render/material.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/ui_text.h"
#include "ui_fixture.h"

using namespace game;

namespace {

// The fixture builds a small scene by hand: an interface root under a canvas, a menu, a backdrop
// and a manager with its triggers, switches and labels wired. A test sets the starting switches,
// calls Open(), raises triggers by name through Press(), and reads the outcome from the switches,
// labels and root position.
class DebugPanelTest : public ui_test::UiTest {
 protected:
  DebugPanelTest() {
    platform::SceneObject* canvas = MakeCanvas();
    root_ = Obj("Interface", canvas);
    // The root starts at x = 25 rather than 0, so a test can tell a return to the scene's own
    // position from a reset to zero.
    Rect(root_, {25, 0}, {540, 960});
    menu_ = Obj("MainMenu", root_);
    backdrop_ = Obj("Backdrop");
    prefs_ = Obj("Prefs")->AddComponent<SingletonPreferences>();

    platform::SceneObject* o = Obj("Manager");
    // Inactive before the component is added, so the manager's start-up waits for Open(), when the
    // references below are in place.
    o->SetActive(false);
    gm_ = o->AddComponent<GameplayManager>();
    gm_->backOnoff.Reset(Trig("backOnoff"));
    gm_->interfOnoff.Reset(Trig("interfOnoff"));
    gm_->fixColor.Reset(Trig("fixColor"));
    gm_->nextColor.Reset(Trig("nextColor"));
    gm_->prevColor.Reset(Trig("prevColor"));
    gm_->fixPinata.Reset(Trig("fixPinata"));
    gm_->nextPinata.Reset(Trig("nextPinata"));
    gm_->prevPinata.Reset(Trig("prevPinata"));
    gm_->onRestart.Reset(Trig("onRestart"));
    // A restart shows here only as a raise of this trigger, so tests compare the count before and
    // after a press.
    restarts_ = CountRaises(gm_->onRestart.Get());
    gm_->textBack.Reset(Obj("t1")->AddComponent<platform::UIText>());
    gm_->textInterface.Reset(Obj("t2")->AddComponent<platform::UIText>());
    gm_->textPinataFixed.Reset(Obj("t3")->AddComponent<platform::UIText>());
    gm_->textSchemeFixed.Reset(Obj("t4")->AddComponent<platform::UIText>());
    // The map keys are also the asset names. On() must be given one of these, since operator[]
    // would add a null entry for another name and On() would then dereference it.
    for (const char* n : {"activeInterface", "activeBack", "pinataFixed", "schemeFixed", "menuOpened"})
      switches_[n] = Var<havrik::BooleanVariable>(n);
    switches_["activeInterface"]->SetValue(true);
    switches_["activeBack"]->SetValue(true);
    gm_->activeInterface.Reset(switches_["activeInterface"]);
    gm_->activeBack.Reset(switches_["activeBack"]);
    gm_->pinataFixed.Reset(switches_["pinataFixed"]);
    gm_->schemeFixed.Reset(switches_["schemeFixed"]);
    gm_->menuOpened.Reset(switches_["menuOpened"]);
    gm_->schemeTaken.Reset(Int("schemeTaken", 0));
    // Three schemes give the indexes 0 to 2, which the wrap cases rely on.
    for (int i = 0; i < 3; ++i) gm_->colorSchemes.emplace_back(Var<ColorSchemeSO>("scheme" + std::to_string(i)));
    level_ = Int("Level", 1);
    // The level has to go through the variable: tests write and read level_ directly, and a
    // constant-mode reference would not follow it.
    gm_->levelN.useMode = havrik::UseMode::useVariable;
    gm_->levelN.variable.Reset(level_);
    gm_->mainMenu.Reset(menu_);
    gm_->fogBackground.Reset(backdrop_->AddComponent<platform::SpriteRenderer>());
    backMat_ = Var<platform::Material>("backNormal");
    gm_->backNormalMat.Reset(backMat_);
    // Puts the level among the persisted integers, which is what lets a test read it back from the
    // preference file as Level_intPrefs.
    prefs_->intToPersist.emplace_back(level_);
  }
  // Wakes the manager (its own start-up runs on the bare test scene) and
  // wires the panel as a scene would.
  void Open() {
    // Switches that a test wants at the start must be set before this, because DebugPanel()
    // applies them to the root, the backdrop and the labels.
    gm_->Object().SetActive(true);
    Frame();
    gm_->DebugPanel();
  }
  // The name must be one passed to Trig in the constructor. Handlers run inside Raise(), so tests
  // check results at once, with no frame in between.
  void Press(const char* trigger) { engine_.Assets().Find<havrik::SimpleTrigger>(trigger)->Raise(); }
  float RootX() const { return root_->GetComponent<platform::RectTransform>()->anchoredPosition.x; }
  bool On(const char* name) { return switches_[name]->Value(); }

  platform::SceneObject *root_, *menu_, *backdrop_;
  SingletonPreferences* prefs_;
  GameplayManager* gm_;
  havrik::IntegerVariable* level_;
  platform::Material* backMat_;
  std::map<std::string, havrik::BooleanVariable*> switches_;
  ui_test::RaiseCounter* restarts_;
};

TEST_F(DebugPanelTest, InterfaceSwitchMovesTheRootAndOtherButtonsKeepIt) {
  Open();
  EXPECT_FLOAT_EQ(RootX(), 25);
  EXPECT_EQ(gm_->textInterface->text, "Interface On");
  Press("interfOnoff");
  EXPECT_FALSE(On("activeInterface"));
  // Off moves the root 1500 to the right of its own place: 25 + 1500 = 1525.
  EXPECT_FLOAT_EQ(RootX(), 1525);
  Press("backOnoff");  // refreshes the panel: the root stays off
  Press("fixPinata");
  // Two refreshes while off must not add the shift again, which would give 3025 and then 4525.
  EXPECT_FLOAT_EQ(RootX(), 1525);
  EXPECT_EQ(gm_->textInterface->text, "Interface Off");
  Press("interfOnoff");
  EXPECT_FLOAT_EQ(RootX(), 25);
  Press("fixColor");
  EXPECT_FLOAT_EQ(RootX(), 25);
}

TEST_F(DebugPanelTest, InterfaceOffAtStartIsMovedAsideByThePanel) {
  switches_["activeInterface"]->SetValue(false);
  Open();
  EXPECT_FLOAT_EQ(RootX(), 1525);
  Press("interfOnoff");
  EXPECT_FLOAT_EQ(RootX(), 25);
  gm_->DebugPanel();  // wiring again neither doubles the handlers nor moves the root
  EXPECT_FLOAT_EQ(RootX(), 25);
  // This press is what exposes doubled handlers: two of them would flip the switch off and on
  // again, leaving the root at 25 and the switch true.
  Press("interfOnoff");
  EXPECT_FLOAT_EQ(RootX(), 1525);
  EXPECT_FALSE(On("activeInterface"));
}

TEST_F(DebugPanelTest, SchemeStepsWrapAndFixTheScheme) {
  Open();
  struct Case {
    int from;
    const char* button;
    int to;
  } cases[] = {{2, "nextColor", 0}, {0, "nextColor", 1}, {0, "prevColor", 2}, {1, "prevColor", 0}};
  for (const auto& c : cases) {
    gm_->colorschemeN = c.from;
    // Cleared for each case, so a true afterwards comes from this press and not from the one
    // before.
    switches_["schemeFixed"]->SetValue(false);
    Press(c.button);
    EXPECT_EQ(gm_->colorschemeN, c.to) << c.button << " from " << c.from;
    EXPECT_EQ(gm_->schemeTaken->Value(), c.to);
    EXPECT_TRUE(On("schemeFixed"));
    EXPECT_EQ(gm_->textSchemeFixed->text, "Fixed");
  }
  gm_->colorschemeN = 1;
  Press("fixColor");  // unfix: the taken scheme stays
  EXPECT_FALSE(On("schemeFixed"));
  EXPECT_EQ(gm_->textSchemeFixed->text, "Unfixed");
  // Zero differs from the current scheme, 1, so the 1 expected below can only have been taken from
  // colorschemeN.
  gm_->schemeTaken->SetValue(0);
  Press("fixColor");  // fix: takes the current scheme
  EXPECT_TRUE(On("schemeFixed"));
  EXPECT_EQ(gm_->schemeTaken->Value(), 1);
}

TEST_F(DebugPanelTest, LevelStepsRestartNeverBelowOneAndSave) {
  Open();
  // PREV stops at 1; NEXT is one step up from wherever the number stands,
  // a damaged one below 1 included.
  struct Case {
    int from;
    const char* button;
    int to;
  } cases[] = {{1, "prevPinata", 1}, {0, "prevPinata", 1}, {4, "prevPinata", 3},
               {-3, "nextPinata", -2}, {0, "nextPinata", 1}, {1, "nextPinata", 2}};
  for (const auto& c : cases) {
    level_->SetValue(c.from);
    switches_["menuOpened"]->SetValue(false);
    // The count is taken anew for each case because a restart is expected even when the level does
    // not move, as with PREV at 1.
    const int restarts0 = restarts_->n;
    Press(c.button);
    EXPECT_EQ(level_->Value(), c.to) << c.button << " from " << c.from;
    EXPECT_EQ(restarts_->n, restarts0 + 1) << c.button << " from " << c.from;
    EXPECT_TRUE(On("menuOpened"));
  }
  // The last case left the level at 2, so one more step gives 3.
  Press("nextPinata");
  EXPECT_EQ(level_->Value(), 3);
  // A second store opened on the same path reads what has reached the file, not the value held in
  // memory, so this proves that the press itself saved.
  platform::PreferenceStore saved("unused", engine_.Config().preferencesPath);
  EXPECT_EQ(saved.GetInt("Level_intPrefs"), 3);
  Press("fixPinata");
  EXPECT_TRUE(On("pinataFixed"));
  EXPECT_EQ(gm_->textPinataFixed->text, "Fixed");
}

TEST_F(DebugPanelTest, BackdropFollowsItsSwitchWithAFreshNormalMaterial) {
  switches_["activeBack"]->SetValue(false);
  Open();
  EXPECT_FALSE(backdrop_->ActiveSelf());
  EXPECT_EQ(gm_->textBack->text, "Background Off");
  // The backdrop's colours were blended towards the perfect fog: the panel
  // drops that for a private copy of the normal material.
  const platform::Color normalTop{0.1f, 0.2f, 0.9f, 1}, blendedTop{0.9f, 0.8f, 0.1f, 1};
  backMat_->SetColor("_TopColor", normalTop);
  auto* blended = Var<platform::Material>("fogBlend");
  blended->SetColor("_TopColor", blendedTop);
  platform::SpriteRenderer* back = gm_->fogBackground.Get();
  // Set after Open(), so that the refresh made by the next press, not the first wiring, has to
  // replace the blended material.
  back->SetSharedMaterial(blended);
  Press("backOnoff");
  EXPECT_TRUE(backdrop_->ActiveSelf());
  EXPECT_EQ(gm_->textBack->text, "Background On");
  platform::Material* mat = back->SharedMaterial();
  ASSERT_NE(mat, nullptr);
  EXPECT_NE(mat, backMat_) << "a private copy";
  EXPECT_NE(mat, blended);
  EXPECT_EQ(mat->GetColor("_TopColor"), normalTop) << "of the normal material";
  // Blending the copy, as the fog does, leaves the normal material alone.
  mat->SetColor("_TopColor", blendedTop);
  // If the copy shared its colours with backMat_, blending it would change the normal material,
  // and later refreshes would copy the blended colours.
  EXPECT_EQ(backMat_->GetColor("_TopColor"), normalTop);
}

}  // namespace
