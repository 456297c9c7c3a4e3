// Interface input: the canvas clicker (receivers under the finger, missed
// taps, the once-per-frame rule) and the three-finger menu gesture.
#include <map>
#include <memory>

#include "game/bot/run_options.h"
#include "game/input/three_fingers_enabler.h"
#include "game/input/ui_clicker_host.h"
#include "game/input/ui_clicker_reciever.h"
#include "game/persistence/singleton_preferences.h"
#include "platform/base/preference_store.h"
#include "platform/render/canvas_raycaster.h"
#include "platform/render/ui_image.h"
#include "platform/base/time.h"
#include "platform/object/transform.h"
#include "ui_fixture.h"

using namespace game;
using platform::InputEvent;

namespace {

// Feeds scripted finger and mouse events into the engine one frame at a time and checks which
// triggers are raised and whether the debug menu opens. `Step` queues the events of one frame and
// then runs it, while `Counted` ties a trigger to a counter that `Count` reads back by name. The
// clicker tests put receivers on a canvas and press at known points. The gesture tests configure a
// sleeping enabler, wake it with `Begin` and then send touches. The enabler keeps part of its
// state in statics, so that fixture resets them around each test.
class InputTest : public ui_test::UiTest {
 protected:
  InputTest() { engine_.SetInputSource(&script_); }
  // `script_` is a member of this class and is destroyed before the base class, so the engine must
  // let go of it here.
  ~InputTest() override { engine_.SetInputSource(nullptr); }

  // The counter is filed under the trigger's name. Reusing a name within one test replaces the
  // earlier counter, so its raises can no longer be read.
  havrik::SimpleTrigger* Counted(const std::string& name) {
    havrik::SimpleTrigger* t = Trig(name);
    counts_[name] = CountRaises(t);
    return t;
  }
  // `at` throws for a name that was never passed to `Counted`, so a misspelt name fails the test
  // instead of reading as zero.
  int Count(const std::string& name) { return counts_.at(name)->n; }
  // Events must be queued before the frame runs. An empty list still runs a frame, which is how
  // the tests hold a finger down or let a release settle.
  void Step(const std::vector<InputEvent>& events) {
    script_.PushNextFrame(events);
    Frame();
  }

  platform::ScriptedInput script_;
  std::map<std::string, ui_test::RaiseCounter*> counts_;
};

class UiClickerTest : public InputTest {
 protected:
  UiClickerTest() {
    canvas_ = MakeCanvas();
    // The raycaster sits on the canvas and the host on a child object, so the host has to find it
    // among its parents.
    canvas_->AddComponent<platform::CanvasRaycaster>();
    platform::SceneObject* hostObj = Obj("Clicker", canvas_);
    host_ = hostObj->AddComponent<UIClickerHost>();
    host_->onClick.Reset(Counted("click"));
    host_->onRaise.Reset(Counted("raise"));
    host_->onClickMissed.Reset(Counted("clickMissed"));
    host_->onRaiseMissed.Reset(Counted("raiseMissed"));
  }
  // An element of the canvas (centred at `pos` from the screen centre) with a receiver.
  UIClickerReciever* Element(const std::string& name, glm::vec2 pos, bool press = true, bool out = true) {
    platform::SceneObject* o = Obj(name, canvas_);
    Rect(o, pos, {100, 100});
    // The image is what the raycast hits. A receiver without a graphic that accepts raycasts gets
    // no reaction.
    o->AddComponent<platform::UIImage>();
    auto* r = o->AddComponent<UIClickerReciever>();
    // With `press` or `out` false the trigger stays unset, and the receiver then does not react to
    // that edge.
    if (press) r->reactOnPress.Reset(Counted(name + ".press"));
    if (out) r->reactOnOut.Reset(Counted(name + ".out"));
    return r;
  }
  // `kCentre` is the screen point of an element placed at {0, 0}, which covers x 220..320 and y
  // 430..530. `kEmpty` lies outside all the elements these tests make.
  static constexpr glm::vec2 kCentre{270, 480};
  static constexpr glm::vec2 kEmpty{20, 20};

  platform::SceneObject* canvas_;
  UIClickerHost* host_;
};

// The finger lands at x = 280, inside both a (220..320) and b (250..350). Neither receiver blocks
// the other, while the host raises its own click once for the touch, not once per receiver.
TEST_F(UiClickerTest, EveryReceiverUnderTheFingerReacts) {
  Element("a", {0, 0});
  Element("b", {30, 0});
  Step({InputEvent::FingerDown(1, kCentre + glm::vec2(10, 0))});
  EXPECT_EQ(Count("a.press"), 1);
  EXPECT_EQ(Count("b.press"), 1);
  EXPECT_EQ(Count("click"), 1);
  EXPECT_EQ(Count("clickMissed"), 0);
  Step({});  // held: nothing
  EXPECT_EQ(Count("a.press"), 1);
  EXPECT_EQ(Count("click"), 1);
  Step({InputEvent::FingerUp(1, kCentre + glm::vec2(10, 0))});
  EXPECT_EQ(Count("a.out"), 1);
  EXPECT_EQ(Count("b.out"), 1);
  EXPECT_EQ(Count("raise"), 1);
  EXPECT_EQ(Count("raiseMissed"), 0);
}

// A miss is reported in addition to the plain click or raise, not in place of it.
TEST_F(UiClickerTest, TapOnEmptyCanvasIsMissedOnBothEdges) {
  Element("a", {0, 0});
  Step({InputEvent::FingerDown(1, kEmpty)});
  EXPECT_EQ(Count("click"), 1);
  EXPECT_EQ(Count("clickMissed"), 1);
  EXPECT_EQ(Count("raiseMissed"), 0);
  Step({InputEvent::FingerUp(1, kEmpty)});
  EXPECT_EQ(Count("raiseMissed"), 1);
  EXPECT_EQ(Count("raise"), 1);
  EXPECT_EQ(Count("a.press") + Count("a.out"), 0);
}

// Lying under the finger is not enough to count as caught: the receiver must have a trigger for
// that edge. Here the press is caught and the release is missed by the same element.
TEST_F(UiClickerTest, ReceiverWithoutAReleaseTriggerLetsTheReleaseMiss) {
  Element("a", {0, 0}, true, false);
  Step({InputEvent::FingerDown(1, kCentre)});
  EXPECT_EQ(Count("a.press"), 1);
  EXPECT_EQ(Count("clickMissed"), 0);
  Step({InputEvent::FingerUp(1, kCentre)});
  EXPECT_EQ(Count("raiseMissed"), 1);
}

// Touches are handled in list order, and a reaction to an earlier one keeps later touches of that
// frame from being reported as missed. `click` is still raised per touch, hence 2.
TEST_F(UiClickerTest, AReactionCountsForTheLaterTouchesOfTheFrame) {
  Element("a", {0, 0});
  // Finger 1 on the receiver, finger 2 on empty canvas, in one frame.
  Step({InputEvent::FingerDown(1, kCentre), InputEvent::FingerDown(2, kEmpty)});
  EXPECT_EQ(Count("click"), 2);
  EXPECT_EQ(Count("clickMissed"), 0);
  // The other order: the empty touch comes first and misses.
  Step({InputEvent::FingerUp(1, kCentre), InputEvent::FingerUp(2, kEmpty)});
  // A frame without events separates the releases from the new presses.
  Step({});
  Step({InputEvent::FingerDown(3, kEmpty), InputEvent::FingerDown(4, kCentre)});
  // The counter runs over the whole test. It was 0 after the first pair, so this 1 comes from
  // finger 3 alone.
  EXPECT_EQ(Count("clickMissed"), 1);
}

// Both elements lie under the finger, yet a is skipped because its graphic is no raycast target
// and b because its object is inactive. The press therefore counts as missed.
TEST_F(UiClickerTest, HiddenDisabledAndNonTargetElementsAreNotHit) {
  UIClickerReciever* a = Element("a", {0, 0});
  a->Object().GetComponent<platform::UIImage>()->raycastTarget = false;
  UIClickerReciever* b = Element("b", {0, 0});
  b->Object().SetActive(false);
  Step({InputEvent::FingerDown(1, kCentre)});
  EXPECT_EQ(Count("a.press") + Count("b.press"), 0);
  EXPECT_EQ(Count("clickMissed"), 1);
}

// The finger hits two graphics that lead to the same receiver, so hits must be merged per receiver
// or the trigger would be raised twice.
TEST_F(UiClickerTest, AnElementWithTwoGraphicsIsToldOnce) {
  UIClickerReciever* a = Element("a", {0, 0});
  a->Object().AddComponent<platform::UIImage>();
  Step({InputEvent::FingerDown(1, kCentre)});
  EXPECT_EQ(Count("a.press"), 1);
}

// The second host sits two levels below the raycaster: canvas, Panel, Clicker2. Mouse button 0 has
// to take the same path as a finger press.
TEST_F(UiClickerTest, RaycasterMayBeOnTheGrandparentAndTheMouseActsAsAFinger) {
  platform::SceneObject* panel = Obj("Panel", canvas_);
  platform::SceneObject* deep = Obj("Clicker2", panel);
  auto* host2 = deep->AddComponent<UIClickerHost>();
  host2->onClickMissed.Reset(Counted("deepMissed"));
  Element("a", {0, 0});
  Step({InputEvent::MouseMove(kCentre), InputEvent::MouseDown(0, kCentre)});
  EXPECT_EQ(host2->Raycaster(), canvas_->GetComponent<platform::CanvasRaycaster>());
  EXPECT_EQ(Count("a.press"), 2);  // each host tells the receivers under the finger
  EXPECT_EQ(Count("deepMissed"), 0);
}

TEST_F(UiClickerTest, CatchedLineNamesTheElementAtVerbose) {
  havrik::DLog::currentLevel = havrik::DLog::Level::Verbose;
  Element("Play", {0, 0});
  Step({InputEvent::FingerDown(1, kCentre)});
  EXPECT_TRUE(log_.Contains("Catched - Play"));
}

// `React` returns true when the phase has a trigger to raise. The host's missed-tap tests depend
// on that distinction between a receiver that is present and one that reacts.
TEST(ClickerReciever, ReactsOnlyToStartAndEndWithATrigger) {
  platform::EngineConfig cfg;
  cfg.loadContent = false;
  platform::Engine engine(cfg);
  auto* r = engine.CreateObject("E")->AddComponent<UIClickerReciever>();
  EXPECT_FALSE(r->React(platform::TouchPhase::Began));
  r->reactOnPress.Reset(engine.Assets().Create<havrik::SimpleTrigger>("p"));
  EXPECT_TRUE(r->React(platform::TouchPhase::Began));
  EXPECT_FALSE(r->React(platform::TouchPhase::Ended));
  EXPECT_FALSE(r->React(platform::TouchPhase::Moved));
  EXPECT_FALSE(r->React(platform::TouchPhase::Canceled));
}

// --- the three-finger gesture ---------------------------------------------------------------

class GestureTest : public InputTest {
 protected:
  // The object is put to sleep before the enabler is added, so a test can still set its fields
  // before `Begin` wakes it. The menu has its own inactive flag and does not appear just because
  // its parent wakes.
  GestureTest() {
    ThreeFingersEnabler::menuEnabled = false;
    platform::SceneObject* o = Obj("Debug");
    menu_ = Obj("Menu", o);
    menu_->SetActive(false);
    o->SetActive(false);
    enabler_ = o->AddComponent<ThreeFingersEnabler>();
  }
  // Both flags are static and outlive the fixture. One test switches `gestureAllowed` off, which
  // would otherwise disable the gesture in later tests.
  ~GestureTest() override {
    ThreeFingersEnabler::menuEnabled = false;
    ThreeFingersEnabler::gestureAllowed = true;
  }
  // The empty frame lets the enabler start before a test sends its first touches.
  void Begin() {
    enabler_->Object().SetActive(true);
    Step({});
  }
  // `Open` and `Closed` each require the instance flag, the static flag and the menu object to
  // agree. They are not opposites: if one of the three is out of step, both return false.
  bool Open() const { return enabler_->active && ThreeFingersEnabler::menuEnabled && menu_->ActiveSelf(); }
  bool Closed() const { return !enabler_->active && !ThreeFingersEnabler::menuEnabled && !menu_->ActiveSelf(); }

  ThreeFingersEnabler* enabler_;
  platform::SceneObject* menu_;
};

// The toggle depends on the third entry of the touch list being new in this frame, not on the
// number of fingers. After finger 3 lifts, the list is 1, 2, 4, and finger 4 in third place is
// already held. Once 4 and 5 lift as well, finger 6 becomes the third entry and closes the menu.
TEST_F(GestureTest, OnlyAThirdFingerTouchingDownToggles) {
  Begin();
  Step({InputEvent::FingerDown(1, {10, 10}), InputEvent::FingerDown(2, {20, 10})});
  EXPECT_TRUE(Closed());
  Step({});
  EXPECT_TRUE(Closed());
  Step({InputEvent::FingerDown(3, {30, 10})});
  EXPECT_TRUE(Open());
  Step({});  // the third finger held: no second toggle
  EXPECT_TRUE(Open());
  Step({InputEvent::FingerDown(4, {40, 10})});  // a fourth finger: the third is not new
  EXPECT_TRUE(Open());
  Step({InputEvent::FingerUp(3, {30, 10})});
  Step({});
  Step({InputEvent::FingerDown(5, {30, 10})});  // fourth in the list, behind finger 4
  EXPECT_TRUE(Open());
  Step({InputEvent::FingerUp(4, {40, 10}), InputEvent::FingerUp(5, {30, 10})});
  Step({});
  Step({InputEvent::FingerDown(6, {30, 10})});
  EXPECT_TRUE(Closed());
}

TEST_F(GestureTest, RightClickTogglesWithoutTouches) {
  Begin();
  Step({InputEvent::MouseDown(1, {5, 5})});
  EXPECT_TRUE(Open());
  // The toggle follows the press, so the button must be released before a second press can close
  // the menu.
  Step({InputEvent::MouseUp(1, {5, 5})});
  Step({InputEvent::MouseDown(1, {5, 5})});
  EXPECT_TRUE(Closed());
}

// The page players get turns the gesture off: neither three fingers nor a
// right click opens the menu, while the testers' start flag still does.
TEST_F(GestureTest, WithoutTheTesterOptionTheGestureDoesNothing) {
  game::DebugGestureOption option;
  std::vector<std::string> args = {"--debug-gesture", "off"};
  size_t i = 0;
  std::string error;
  // The return value 1 means the option was accepted, and `i` has moved from the option's name to
  // its value at index 1.
  ASSERT_EQ(option.ParseOption(args, i, error), 1);
  EXPECT_EQ(i, 1u);
  platform::RunOptions run;
  ASSERT_TRUE(option.Prepare(run, error));
  Begin();
  Step({InputEvent::FingerDown(1, {10, 10}), InputEvent::FingerDown(2, {20, 10})});
  Step({InputEvent::FingerDown(3, {30, 10})});
  EXPECT_TRUE(Closed());
  Step({InputEvent::MouseDown(1, {5, 5})});
  EXPECT_TRUE(Closed());
  // The option blocks the gesture, not the menu: a direct `GoChange` call still opens it.
  enabler_->GoChange();
  EXPECT_TRUE(Open());

  // Values are matched exactly, including case, so "On" is rejected although "on" is accepted. `i`
  // is reset before each parse because a parse can move it.
  for (const char* bad : {"", "yes", "On"}) {
    args = {"--debug-gesture", bad};
    i = 0;
    EXPECT_EQ(option.ParseOption(args, i, error), -1) << bad;
  }
  args = {"--debug-gesture"};
  i = 0;
  EXPECT_EQ(option.ParseOption(args, i, error), -1);
  args = {"--debug-gesture", "on"};
  i = 0;
  ASSERT_EQ(option.ParseOption(args, i, error), 1);
  ASSERT_TRUE(option.Prepare(run, error));
  EXPECT_TRUE(ThreeFingersEnabler::gestureAllowed);
}

TEST_F(GestureTest, PauseInMenuRestoresTheScaleOfTheMomentItOpened) {
  enabler_->pauseInMenu = true;
  Begin();
  // A scale other than 1 shows that closing restores the value found at opening and not a fixed
  // default.
  engine_.GetTime().SetTimeScale(0.3f);
  enabler_->GoChange();
  EXPECT_FLOAT_EQ(engine_.GetTime().TimeScale(), 0);
  enabler_->GoChange();
  EXPECT_FLOAT_EQ(engine_.GetTime().TimeScale(), 0.3f);
}

// The start setting is read through the variable, which must be in place before `Begin`. Opening
// the menu uses the flag up, so it does not stay set for a later start.
TEST_F(GestureTest, MenuOpenedAtStartClearsItsFlag) {
  auto* flag = Var<havrik::BooleanVariable>("openAtStart");
  flag->SetValue(true);
  enabler_->menuOpenedStart.useMode = havrik::UseMode::useVariable;
  enabler_->menuOpenedStart.variable.Reset(flag);
  Begin();
  EXPECT_TRUE(Open());
  EXPECT_FALSE(flag->Value());
}

class GestureSaveTest : public GestureTest {};

TEST_F(GestureSaveTest, OpeningLoadsAndClosingSavesTheListedVariables) {
  auto* level = Int("Level", 4);
  auto* prefs = Obj("Prefs")->AddComponent<SingletonPreferences>();
  prefs->intToPersist.emplace_back(level);
  // The stored 9 differs from the 4 in memory, which makes the load visible. The key is the
  // variable's name followed by "_intPrefs".
  engine_.Preferences().SetInt("Level_intPrefs", 9);
  enabler_->saveStartEnd = true;
  Begin();
  enabler_->GoChange();
  EXPECT_EQ(level->Value(), 9);
  level->SetValue(12);
  enabler_->GoChange();
  // A second store opened on the same path reads what was written to the file, so the check does
  // not pass on a value held just in the engine's memory.
  platform::PreferenceStore reread("unused", engine_.Preferences().Path());
  EXPECT_EQ(reread.GetInt("Level_intPrefs"), 12);
}

}  // namespace
