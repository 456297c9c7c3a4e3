// The shipped play scene's flow as a player drives it: every control is
// pressed where it is drawn (pointer events through the engine's input, the
// canvas ray caster and the clicker host), with a mouse and with a finger,
// and the keys are pressed at the right and at the wrong moments. A state
// that a player reaches only by playing well (a won level) is set up
// through the flow's own outcome call.
#include <cmath>
#include <filesystem>
#include <ostream>
#include <fstream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include "app_start.h"

#include "game/flow/gameplay_manager.h"
#include "game/play/pinjatta_script.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta_app.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/preference_store.h"
#include "platform/render/camera.h"
#include "platform/render/rect_transform.h"
#include "platform/object/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/object/scene_object.h"

namespace {

using game::GameplayManager;

const std::string kShipped = std::string(RS_SOURCE_DIR) + "/content";

enum class Pointer { Mouse, Finger };
const char* Name(Pointer p) { return p == Pointer::Mouse ? "mouse" : "finger"; }

class PointerFlowTest : public e2e::AppStartTest {
 protected:
  PointerFlowTest() : AppStartTest("rs_e2e_pointer_") {}

  // An application start with `level` saved (0: a fresh profile).
  void Start(int level = 0) {
    StopApp();
    game::QuentaApp::init(kShipped);
    engine_ = e2e::MakeEngine(kShipped, prefs_, 540, 960);
    if (level > 0) {
      engine_->Preferences().SetInt("levelN_intPrefs", level);
      engine_->Preferences().Save();
    }
    ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
    engine_->SetInputSource(&input_);
    Frames(2);
    ASSERT_NE(Gm(), nullptr);
  }
  GameplayManager* Gm() { return GameplayManager::Existing(); }
  platform::SceneObject* Find(const std::string& path) {
    for (platform::SceneObject* root : engine_->Scenes().ActiveScene()->Roots()) {
      if (path == root->Name()) return root;
      if (path.rfind(root->Name() + "/", 0) == 0)
        if (platform::SceneObject* o = root->FindChild(path.substr(root->Name().size() + 1))) return o;
    }
    return nullptr;
  }
  bool Shown(const std::string& path) {
    platform::SceneObject* o = Find(path);
    return o && o->ActiveInHierarchy();
  }
  // The centre of an interface element on the screen.
  glm::vec2 CentreOf(const std::string& path) {
    platform::SceneObject* o = Find(path);
    EXPECT_NE(o, nullptr) << path;
    if (!o) return {0, 0};
    glm::vec2 c[4];
    o->GetComponent<platform::RectTransform>()->GetScreenCorners(c);
    return (c[0] + c[1] + c[2] + c[3]) * 0.25f;
  }
  // A press and release on the element, one frame apart, then `after` frames.
  void Press(const std::string& path, Pointer p, int after = 3) {
    ASSERT_TRUE(Shown(path)) << path << " is not on screen";
    const glm::vec2 at = CentreOf(path);
    if (p == Pointer::Mouse) {
      input_.PushNextFrame({platform::InputEvent::MouseMove(at), platform::InputEvent::MouseDown(0, at)});
      input_.PushNextFrame({platform::InputEvent::MouseUp(0, at)});
    } else {
      input_.PushNextFrame({platform::InputEvent::FingerDown(0, at)});
      input_.PushNextFrame({platform::InputEvent::FingerUp(0, at)});
    }
    Frames(2 + after);
  }
  void Key(platform::Key k, int after = 3) {
    input_.PushNextFrame({platform::InputEvent::KeyDown(k)});
    input_.PushNextFrame({platform::InputEvent::KeyUp(k)});
    Frames(2 + after);
  }
  // Frames until `done` holds, at most `seconds` of game frames.
  template <class F>
  bool Until(F done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
  int SavedLevel() {
    platform::PreferenceStore again("check", prefs_.string());
    return again.GetInt("levelN_intPrefs", -1);
  }
  // Plays to the end screen of the boss level: play pressed, the piñata won.
  void ReachEndScreen(Pointer p) {
    ASSERT_NO_FATAL_FAILURE(Start(3));
    ASSERT_NO_FATAL_FAILURE(Press(kPlay, p));
    ASSERT_TRUE(Until([&] { return Gm()->CurrentPlayerBall() && Gm()->CurrentPlayerBall()->Enabled(); }, 5));
    Gm()->PinjattaDropped();
    ASSERT_TRUE(Until([&] { return Shown(kContinue) && Gm()->endTimer > Gm()->endDelayControls; }, 10));
  }

  static constexpr const char* kPlay = "Canvas/Interface/MainMenu/PlayButton/PlayButtonFace";
  static constexpr const char* kContinue = "Canvas/Interface/EndScreen/EndScreenButton/EndScreenButtonFace";
  static constexpr const char* kLoseTryAgain = "Canvas/Interface/LooseScreen/LooseScreenButton/LooseScreenButtonFace";
  static constexpr const char* kPlayTryAgain = "Canvas/Interface/TryAgain/TryAgainButton/TryAgainButtonFace";

  platform::ScriptedInput input_;
};

TEST_F(PointerFlowTest, OnePressOfContinueAfterTheBossOpensTheNextLevel) {
  for (Pointer p : {Pointer::Mouse, Pointer::Finger}) {
    SCOPED_TRACE(Name(p));
    ASSERT_NO_FATAL_FAILURE(ReachEndScreen(p));
    const int64_t run = Gm()->InstanceId();
    Press(kContinue, p, 30);
    ASSERT_NE(Gm(), nullptr);
    EXPECT_NE(Gm()->InstanceId(), run) << "the play scene restarted";
    EXPECT_EQ(Gm()->levelN.Value(), 4);
    EXPECT_EQ(SavedLevel(), 4);
    EXPECT_TRUE(Shown(kPlay)) << "back at the menu";
  }
}

TEST_F(PointerFlowTest, TryAgainOnTheLoseScreenStartsANewAttemptAndGemsOutlastAStart) {
  for (Pointer p : {Pointer::Mouse, Pointer::Finger}) {
    SCOPED_TRACE(Name(p));
    ASSERT_NO_FATAL_FAILURE(Start(2));
    EXPECT_EQ(Gm()->gem.Value(), 0) << "a fresh profile has no gems";
    ASSERT_NO_FATAL_FAILURE(Press(kPlay, p));
    Frames(20);
    Gm()->gem.SetValue(13);  // picked up on the way
    Gm()->SetToLoose(nullptr);
    ASSERT_TRUE(Until([&] { return Shown(kLoseTryAgain); }, 10));
    Press(kLoseTryAgain, p, 40);
    EXPECT_EQ(Gm()->levelTry.Value(), 1);
    EXPECT_FALSE(Gm()->endedLost);
    EXPECT_FALSE(Shown(kLoseTryAgain));
    EXPECT_FALSE(Shown(kPlay));
    ASSERT_NE(Gm()->CurrentPlayerBall(), nullptr);
    EXPECT_TRUE(Gm()->CurrentPlayerBall()->Enabled()) << "the new ball rolls at once";

    // Closed and opened again: the level and the gems are back.
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Gm()->levelN.Value(), 2);
    EXPECT_EQ(Gm()->gem.Value(), 13);
    std::filesystem::remove(prefs_);
  }
}

// The crash plays in slow motion, yet the player waits only a moment of
// real time (frames of 1/60 s) for the lose screen and its control.
TEST_F(PointerFlowTest, TheLoseScreenShowsAboutASecondOfRealTimeAfterTheCrash) {
  ASSERT_NO_FATAL_FAILURE(Start(1));
  ASSERT_NO_FATAL_FAILURE(Press(kPlay, Pointer::Finger));
  Frames(60);
  Gm()->SetToLoose(nullptr);
  int frames = 0;
  while (!Shown(kLoseTryAgain) && frames < 600) {
    Frames(1);
    ++frames;
  }
  EXPECT_LT(engine_->GetTime().TimeScale(), 1.f + 1e-6f);
  const float realSeconds = frames / 60.f;
  EXPECT_GE(realSeconds, 0.9f) << "the crash is seen";
  EXPECT_LE(realSeconds, 1.6f) << "no long wait with nothing to do";
}

// The backdrop stays behind everything and fills the view on every level of
// a run, the fly-over between them included, on a portrait and a landscape
// screen: a backdrop fixed in the world is flown through on the second level.
TEST_F(PointerFlowTest, TheBackdropStaysBehindEverythingAndFillsTheView) {
  struct Screen {
    int width, height;
  };
  for (Screen screen : {Screen{540, 960}, Screen{1280, 720}}) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    ASSERT_NO_FATAL_FAILURE(Start(1));
    platform::Input::Current().SetScreenSize(screen.width, screen.height);
    platform::SceneObject* back = Find("Rig/Backdrop");
    if (!back) back = Find("Backdrop");
    ASSERT_NE(back, nullptr);
    int bad = 0;
    auto check = [&](const char* moment) {
      platform::Camera* cam = platform::Camera::Main();
      ASSERT_NE(cam, nullptr);
      const platform::Transform& ct = cam->GetTransform();
      const glm::vec3 rel = back->GetTransform().Position() - ct.Position();
      const float depth = glm::dot(rel, ct.Forward());
      // Nothing of the level may come between: the backdrop stands at the
      // back of what the camera draws.
      const bool behind = depth > 0.8f * cam->farClipPlane && depth < cam->farClipPlane;
      // And it covers the whole view at its depth.
      const float halfH = depth * std::tan(glm::radians(cam->fieldOfView) * 0.5f);
      const float halfW = halfH * static_cast<float>(screen.width) / static_cast<float>(screen.height);
      const glm::vec3 size = back->GetTransform().LossyScale();
      const bool covers = size.x * 0.5f > halfW * 1.05f && size.y * 0.5f > halfH * 1.05f;
      if ((!behind || !covers) && bad++ < 3)
        ADD_FAILURE() << moment << ": backdrop at depth " << depth << " (far " << cam->farClipPlane << "), size "
                      << size.x << " x " << size.y << " against a view of " << 2 * halfW << " x " << 2 * halfH;
    };
    auto watch = [&](const char* moment, float seconds, auto done) {
      for (int i = 0; i < static_cast<int>(seconds * 60) && !done(); ++i) {
        Frames(1);
        check(moment);
      }
    };
    check("menu");
    ASSERT_NO_FATAL_FAILURE(Press(kPlay, Pointer::Finger));
    watch("level 1", 4, [] { return false; });
    Gm()->PinjattaDropped();
    watch("win", 5, [&] { return Gm()->flying; });
    watch("fly-over", 5, [&] { return !Gm()->flying; });
    ASSERT_NO_FATAL_FAILURE(Press(kPlay, Pointer::Finger));
    watch("level 2", 8, [] { return false; });
    EXPECT_EQ(Gm()->levelN.Value(), 2);
  }
}

// What a key may change, read before and after it is pressed.
struct FlowState {
  uint64_t run = 0, ball = 0;
  int level = 0, tries = 0, whiteness = 0;
  bool menu = false, intro = false, flying = false, lost = false, won = false;
  bool operator==(const FlowState&) const = default;
};
std::ostream& operator<<(std::ostream& o, const FlowState& s) {
  return o << "{level " << s.level << ", try " << s.tries << ", ball " << s.ball << ", fade " << s.whiteness
           << ", menu " << s.menu << ", intro " << s.intro << ", flying " << s.flying << ", lost " << s.lost
           << ", won " << s.won << "}";
}

class KeyFlowTest : public PointerFlowTest {
 protected:
  FlowState State() {
    GameplayManager* gm = Gm();
    FlowState s;
    s.run = gm->InstanceId();
    s.ball = gm->curBall ? gm->curBall->InstanceId() : 0;
    s.level = gm->levelN.Value();
    s.tries = gm->levelTry.Value();
    s.whiteness = gm->whitenessState;
    s.menu = Shown(kPlay);
    s.intro = gm->camInitial;
    s.flying = gm->flying;
    s.lost = gm->endedLost;
    s.won = gm->ended;
    return s;
  }
  // Space and Return, each pressed on its own, change nothing.
  void ExpectKeysIgnored(const char* moment) {
    for (platform::Key k : {platform::Key::Return, platform::Key::Space}) {
      const FlowState before = State();
      input_.PushNextFrame({platform::InputEvent::KeyDown(k)});
      input_.PushNextFrame({platform::InputEvent::KeyUp(k)});
      Frames(2);
      FlowState after = State();
      // The clocks of the moment go on; the flow's state does not change.
      EXPECT_EQ(after, before) << moment << ", " << platform::KeyName(k);
      EXPECT_EQ(Gm()->whitenessState, 0) << moment << ": no retry fade";
    }
  }
  void StartRolling(int level) {
    ASSERT_NO_FATAL_FAILURE(Start(level));
    ASSERT_NO_FATAL_FAILURE(Press(kPlay, Pointer::Mouse));
    ASSERT_TRUE(Until([&] { return Gm()->CurrentPlayerBall() && Gm()->CurrentPlayerBall()->Enabled(); }, 5));
  }
};

TEST_F(KeyFlowTest, SpaceAndReturnPressPlayOnTheMenu) {
  for (platform::Key k : {platform::Key::Space, platform::Key::Return}) {
    SCOPED_TRACE(platform::KeyName(k));
    ASSERT_NO_FATAL_FAILURE(Start(1));
    ASSERT_TRUE(Shown(kPlay));
    Key(k);
    EXPECT_FALSE(Shown(kPlay)) << "the menu closes";
    EXPECT_TRUE(Gm()->camInitial) << "the camera moves in behind the ball";
    EXPECT_EQ(Gm()->whitenessState, 0);
  }
}

TEST_F(KeyFlowTest, KeysDoNothingWhereNoControlShows) {
  ASSERT_NO_FATAL_FAILURE(StartRolling(1));
  Frames(30);
  ExpectKeysIgnored("rolling");

  // Won: the strike's outcome, the end delay, the fly-over to level 2.
  Gm()->PinjattaDropped();
  Frames(10);
  ExpectKeysIgnored("after the win");
  ASSERT_TRUE(Until([&] { return Gm()->flying; }, 5));
  Frames(10);
  ExpectKeysIgnored("fly-over");
  ASSERT_TRUE(Until([&] { return !Gm()->flying && Shown(kPlay); }, 5));
  EXPECT_EQ(Gm()->levelN.Value(), 2);

  // On the level-2 menu Return is PLAY, and only PLAY.
  Key(platform::Key::Return);
  EXPECT_FALSE(Shown(kPlay));
  EXPECT_TRUE(Gm()->camInitial);
  EXPECT_EQ(Gm()->levelTry.Value(), 0);
  EXPECT_EQ(Gm()->whitenessState, 0);
}

TEST_F(KeyFlowTest, ReturnOnTheLoseScreenTriesAgainOnce) {
  ASSERT_NO_FATAL_FAILURE(StartRolling(1));
  Frames(20);
  Gm()->SetToLoose(nullptr);
  Frames(5);
  ExpectKeysIgnored("the crash, before the lose screen");
  ASSERT_TRUE(Until([&] { return Shown(kLoseTryAgain); }, 10));
  const uint64_t ball = Gm()->curBall->InstanceId();
  Key(platform::Key::Return, 40);
  EXPECT_EQ(Gm()->levelTry.Value(), 1);
  EXPECT_NE(Gm()->curBall->InstanceId(), ball) << "a new ball";
  EXPECT_FALSE(Shown(kLoseTryAgain));
  EXPECT_FALSE(Shown(kPlay)) << "no menu drawn under the new attempt";
  EXPECT_FALSE(Gm()->endedLost);
  ExpectKeysIgnored("the new attempt");
}

TEST_F(KeyFlowTest, ReturnOnTheEndScreenContinuesOnce) {
  ASSERT_NO_FATAL_FAILURE(ReachEndScreen(Pointer::Mouse));
  Key(platform::Key::Return, 30);
  EXPECT_EQ(Gm()->levelN.Value(), 4);
  EXPECT_EQ(SavedLevel(), 4);
}

}  // namespace
