// The shipped play scene's flow as a player drives it: every control is
// pressed where it is drawn (pointer events through the engine's input, the
// canvas ray caster and the clicker host), with a mouse and with a finger,
// and the keys are pressed at the right and at the wrong moments. A state
// that a player reaches only by playing well (a won level) is set up
// through the flow's own outcome call.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <set>
#include <fstream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include "app_start.h"

#include "game/bot/autoplay_bot.h"
#include "game/flow/gameplay_manager.h"
#include "game/play/deadly_trap.h"
#include "game/play/pinjatta_script.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta_app.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/preference_store.h"
#include "platform/physics/collider.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/ui_graphic.h"
#include "platform/render/ui_text.h"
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
  // The preferences, and with them the analytics file, in a folder of the
  // test's own.
  PointerFlowTest() : AppStartTest("rs_e2e_pointer_") {
    folder_ = std::filesystem::temp_directory_path() /
              ("rs_e2e_pointer_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    prefs_ = folder_ / "prefs.json";
  }
  void SetUp() override {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    AppStartTest::SetUp();
  }
  void TearDown() override {
    AppStartTest::TearDown();
    std::filesystem::remove_all(folder_);
  }
  // The analytics events written so far, in order.
  std::vector<std::string> Events() {
    std::vector<std::string> events;
    std::ifstream in(folder_ / "analytics.jsonl");
    std::string line;
    while (std::getline(in, line)) {
      const auto at = line.find("\"event\":\"");
      if (at != std::string::npos) events.push_back(line.substr(at + 9, line.find('"', at + 9) - at - 9));
    }
    return events;
  }
  std::filesystem::path folder_;

  // An application start with `level` saved (0: a fresh profile), in a
  // window of `width` x `height`.
  void Start(int level = 0, int width = 540, int height = 960) {
    StopApp();
    game::QuentaApp::init(kShipped);
    engine_ = e2e::MakeEngine(kShipped, prefs_, width, height, true);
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
  // For tests of what follows the road: the first levels ask for one dodge
  // (a hazard where a ball left alone rolls), which these tests do not steer.
  void HazardsOff() {
    for (game::DeadlyTrap* trap : engine_->FindObjectsOfType<game::DeadlyTrap>()) trap->Object().SetActive(false);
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
    ASSERT_NO_FATAL_FAILURE(Start(1, screen.width, screen.height));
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

// The money and percentage chips count up together: when the piñata drops
// and the money jumps to the winning sum, both count out the rise, and the
// percentage always reads the shown money's share of that sum.
TEST_F(PointerFlowTest, TheMoneyAndPercentageChipsCountTogether) {
  ASSERT_NO_FATAL_FAILURE(Start(1));
  ASSERT_NO_FATAL_FAILURE(Press(kPlay, Pointer::Finger));
  Frames(30);
  platform::UIText* moneyText = Find("Canvas/Interface/Money/Text")->GetComponent<platform::UIText>();
  platform::UIText* percentText = Find("Canvas/Interface/Percent/Text")->GetComponent<platform::UIText>();
  ASSERT_NE(moneyText, nullptr);
  ASSERT_NE(percentText, nullptr);
  EXPECT_EQ(moneyText->text, "$0");
  EXPECT_EQ(percentText->text, "0%");
  const float winSum = Gm()->piggy->WinThreshold();
  ASSERT_GT(winSum, 10.f);
  Gm()->PinjattaDropped();
  std::set<std::string> percentages;
  for (int i = 0; i < 90; ++i) {
    Frames(1);
    const int shown = std::stoi(moneyText->text.substr(1));
    const int share = shown >= std::floor(winSum) ? 100 : static_cast<int>(shown / static_cast<double>(winSum) * 100.0);
    EXPECT_EQ(percentText->text, std::to_string(share) + "%") << "frame " << i << ", money " << moneyText->text;
    percentages.insert(percentText->text);
  }
  EXPECT_GE(percentages.size(), 5u) << "the percentage counted up instead of jumping";
  EXPECT_EQ(percentText->text, "100%");
  EXPECT_EQ(moneyText->text, "$" + std::to_string(Gm()->money.Value()));
}

// While the bot plays the boss level (its narrow section too), no read-out
// along the top covers a hazard ahead of the ball, on a portrait and on a
// landscape screen: a hazard is in clear view from the moment it appears.
TEST_F(PointerFlowTest, TheReadOutsLeaveEveryHazardAheadInView) {
  struct Screen {
    int width, height;
  };
  const char* readouts[] = {"LevelLabel", "BossTitle", "Money", "Percent", "SmileyBack", "Smiley", "GemIcon", "GemCount"};
  for (Screen screen : {Screen{540, 960}, Screen{1280, 720}}) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    ASSERT_NO_FATAL_FAILURE(Start(3, screen.width, screen.height));
    game::AutoplayBot bot(*engine_);
    engine_->SetInputSource(&bot);
    int checked = 0, covered = 0;
    for (int frame = 0; frame < 60 * 30; ++frame) {
      Frames(1);
      bot.Observe();
      GameplayManager* gm = Gm();
      game::PlayerBall* ball = gm->CurrentPlayerBall();
      if (!ball || gm->endedLost || ball->finished) break;
      platform::Camera* cam = platform::Camera::Main();
      if (!cam) continue;
      const float ballZ = ball->GetTransform().Position().z;
      for (game::DeadlyTrap* trap : engine_->FindObjectsOfType<game::DeadlyTrap>()) {
        if (!trap->Object().ActiveInHierarchy()) continue;
        platform::Collider* col = trap->Object().GetComponentInChildren<platform::Collider>();
        if (!col) continue;
        const platform::Bounds b = col->GetBounds();
        if (b.Max().z < ballZ) continue;  // behind the ball
        glm::vec2 lo(1e9f), hi(-1e9f);
        bool inFront = true;
        for (int c = 0; c < 8; ++c) {
          const glm::vec3 corner = b.center + b.extents * glm::vec3(c & 1 ? 1 : -1, c & 2 ? 1 : -1, c & 4 ? 1 : -1);
          const glm::vec3 p = cam->WorldToScreenPoint(corner);
          if (p.z <= cam->nearClipPlane || p.z >= cam->farClipPlane) inFront = false;
          lo = glm::min(lo, glm::vec2(p));
          hi = glm::max(hi, glm::vec2(p));
        }
        if (!inFront || hi.x < 0 || hi.y < 0 || lo.x > screen.width || lo.y > screen.height) continue;
        ++checked;
        for (const char* name : readouts) {
          platform::SceneObject* o = Find(std::string("Canvas/Interface/") + name);
          if (!o || !o->ActiveInHierarchy()) continue;
          if (auto* g = o->GetComponent<platform::UIGraphic>(); g && g->color.a < 0.05f) continue;
          glm::vec2 q[4];
          o->GetComponent<platform::RectTransform>()->GetScreenCorners(q);
          const glm::vec2 qlo = glm::min(glm::min(q[0], q[1]), glm::min(q[2], q[3]));
          const glm::vec2 qhi = glm::max(glm::max(q[0], q[1]), glm::max(q[2], q[3]));
          if (qlo.x < hi.x && lo.x < qhi.x && qlo.y < hi.y && lo.y < qhi.y && covered++ < 5)
            ADD_FAILURE() << "frame " << frame << ": " << name << " (" << qlo.x << ", " << qlo.y << " .. " << qhi.x
                          << ", " << qhi.y << ") covers the hazard " << trap->Object().Name() << " at (" << lo.x
                          << ", " << lo.y << " .. " << hi.x << ", " << hi.y << ")";
        }
      }
    }
    EXPECT_GT(checked, 100) << "hazards were seen ahead";
    engine_->SetInputSource(&input_);
  }
}

// On a portrait and a landscape screen the controls and texts of each
// screen stand clear of one another, of the ball (the menu's PLAY) and of
// the banner strip along the bottom edge.
TEST_F(PointerFlowTest, EachScreensControlsStandClearOfOneAnotherTheBallAndTheBanner) {
  struct Screen {
    int width, height;
  };
  struct Layout {
    const char* screen;  // shown for the check ("" : the menu as it starts)
    std::vector<const char*> parts;
  };
  const Layout layouts[] = {
      {"", {"MainMenu/PlayButton", "MainMenu/HintText", "LevelLabel", "Money", "Percent", "Smiley", "GemIcon"}},
      {"LooseScreen", {"LooseScreen/Title", "LooseScreen/Sub", "LooseScreen/Face", "LooseScreen/LooseScreenButton"}},
      {"EndScreen", {"EndScreen/Title", "EndScreen/Sub", "EndScreen/Face", "EndScreen/EndScreenButton"}},
      {"TryAgain", {"TryAgain/TryAgainButton"}},
  };
  auto box = [&](platform::SceneObject* o) {
    glm::vec2 q[4];
    o->GetComponent<platform::RectTransform>()->GetScreenCorners(q);
    return std::make_pair(glm::min(glm::min(q[0], q[1]), glm::min(q[2], q[3])),
                          glm::max(glm::max(q[0], q[1]), glm::max(q[2], q[3])));
  };
  auto overlap = [](std::pair<glm::vec2, glm::vec2> a, std::pair<glm::vec2, glm::vec2> b) {
    return a.first.x < b.second.x && b.first.x < a.second.x && a.first.y < b.second.y && b.first.y < a.second.y;
  };
  for (Screen screen : {Screen{540, 960}, Screen{1280, 720}}) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    ASSERT_NO_FATAL_FAILURE(Start(1, screen.width, screen.height));
    platform::SceneObject* banner = engine_->Find("QuentaBanner");
    ASSERT_NE(banner, nullptr) << "the play scene shows its banner";
    const auto bannerBox = box(banner->FindChild("Safe/Card"));
    for (const Layout& layout : layouts) {
      if (*layout.screen) Find(std::string("Canvas/Interface/") + layout.screen)->SetActive(true);
      Frames(1);
      std::vector<std::pair<std::string, std::pair<glm::vec2, glm::vec2>>> boxes;
      for (const char* part : layout.parts) {
        platform::SceneObject* o = Find(std::string("Canvas/Interface/") + part);
        ASSERT_NE(o, nullptr) << part;
        boxes.emplace_back(part, box(o));
        const auto b = boxes.back().second;
        EXPECT_TRUE(b.first.x >= -0.5f && b.first.y >= -0.5f && b.second.x <= screen.width + 0.5f &&
                    b.second.y <= screen.height + 0.5f)
            << part << " leaves the screen";
        EXPECT_FALSE(overlap(b, bannerBox)) << part << " under the banner";
      }
      for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
          EXPECT_FALSE(overlap(boxes[i].second, boxes[j].second)) << boxes[i].first << " and " << boxes[j].first;
      if (!*layout.screen) {
        // PLAY leaves the ball in view.
        platform::Camera* cam = platform::Camera::Main();
        const glm::vec3 ball = cam->WorldToScreenPoint(Gm()->curBall->GetTransform().Position());
        const auto play = boxes[0].second;
        EXPECT_FALSE(ball.x > play.first.x && ball.x < play.second.x && ball.y > play.first.y - 40 &&
                     ball.y < play.second.y + 40)
            << "PLAY covers the ball at " << ball.x << ", " << ball.y;
      } else {
        Find(std::string("Canvas/Interface/") + layout.screen)->SetActive(false);
      }
    }
  }
}

// A drag moves the ball across the screen under the finger (the rig
// follows only part of its sideways moves), and at the road's bound the
// ball and the road's edge beyond it are still in view.
TEST_F(PointerFlowTest, TheBallMovesAcrossTheScreenUnderTheFinger) {
  // On a phone's portrait screen the ball keeps up with most of the
  // finger's move; a landscape view shows more of the road around it, so the
  // same drag moves it fewer pixels.
  struct Screen {
    int width, height;
    float share;  // of the finger's move the ball makes on screen, at least
  };
  for (Screen screen : {Screen{540, 960, 0.5f}, Screen{1280, 720, 0.15f}}) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    ASSERT_NO_FATAL_FAILURE(Start(1, screen.width, screen.height));
    ASSERT_NO_FATAL_FAILURE(Press(kPlay, Pointer::Finger));
    ASSERT_TRUE(Until([&] { return !Gm()->camInitial; }, 5)) << "the intro move ends";
    Frames(5);
    auto ballOnScreen = [&] {
      return platform::Camera::Main()->WorldToScreenPoint(Gm()->curBall->GetTransform().Position());
    };
    const glm::vec3 before = ballOnScreen();
    // The finger goes a fifth of the screen's width to the right.
    glm::vec2 at(screen.width * 0.5f, screen.height * 0.3f);
    const float move = screen.width * 0.2f;
    input_.PushNextFrame({platform::InputEvent::FingerDown(0, at)});
    for (int i = 1; i <= 20; ++i) input_.PushNextFrame({platform::InputEvent::FingerMove(0, at + glm::vec2(move * i / 20, 0))});
    Frames(25);
    const glm::vec3 after = ballOnScreen();
    EXPECT_GT(after.x - before.x, screen.share * move) << "the ball went with the finger on screen (" << before.x << " -> "
                                               << after.x << ")";
    // On to the bound, far to the right.
    for (int i = 1; i <= 30; ++i)
      input_.PushNextFrame({platform::InputEvent::FingerMove(0, at + glm::vec2(move + screen.width * i / 30.f, 0))});
    input_.PushNextFrame({platform::InputEvent::FingerUp(0, at + glm::vec2(move + screen.width, 0))});
    Frames(40);
    const glm::vec3 ballPos = Gm()->curBall->GetTransform().Position();
    EXPECT_GT(ballPos.x, 4.f) << "the ball reached the bound";
    const glm::vec3 atBound = ballOnScreen();
    const float radiusOnScreen =
        platform::Camera::Main()->WorldToScreenPoint(ballPos + glm::vec3(0.5f, 0, 0)).x - atBound.x;
    EXPECT_LT(atBound.x + radiusOnScreen, screen.width) << "the ball is whole on screen at the bound";
    const glm::vec3 edge = platform::Camera::Main()->WorldToScreenPoint(glm::vec3(4.9f, 0, ballPos.z));
    EXPECT_LT(edge.x, screen.width) << "the road's edge beyond the ball is in view";
  }
}

// The "+N" labels of collected coins: the ball strikes the piñata and its
// coins come in, yet only a few labels float at a time (coins arriving
// close together add to one), and none is left once the camera flies on.
TEST_F(PointerFlowTest, CoinLabelsStayFewAndGoWithTheirLevel) {
  ASSERT_NO_FATAL_FAILURE(Start(1));
  HazardsOff();
  ASSERT_NO_FATAL_FAILURE(Press(kPlay, Pointer::Finger));
  auto liveLabels = [&] {
    int n = 0;
    for (platform::Animator* a : engine_->FindObjectsOfType<platform::Animator>())
      n += a->Object().ActiveInHierarchy() && a->Object().Name().rfind("PlusOne", 0) == 0;
    return n;
  };
  int most = 0;
  bool sawLabel = false;
  ASSERT_TRUE(Until(
      [&] {
        const int n = liveLabels();
        most = std::max(most, n);
        sawLabel |= n > 0;
        return Gm()->flying;
      },
      60))
      << "the level is won and the camera flies on";
  EXPECT_TRUE(sawLabel) << "coins were collected with their labels";
  EXPECT_LE(most, 6) << "labels piled up";
  Frames(2);
  EXPECT_EQ(liveLabels(), 0) << "labels of the level behind float into the fly-over";
}

// The menu's hint names the controls the player has: the Space key only
// where there is a keyboard and no touch screen, touch wording on a touch
// screen (from the start when the display says so, or from the first
// finger); both explain the number on the ball.
TEST_F(PointerFlowTest, TheHintSpeaksOfTheControlsThePlayerHas) {
  const char* kHint = "Canvas/Interface/MainMenu/HintText";
  auto hint = [&] { return Find(kHint)->GetComponent<platform::UIText>()->text; };
  platform::Input::Current().SetTouchScreen(false);
  ASSERT_NO_FATAL_FAILURE(Start(1));
  EXPECT_NE(hint().find("SPACE"), std::string::npos) << hint();
  EXPECT_NE(hint().find("number on the ball"), std::string::npos) << hint();
  // A finger on the screen (on the logo, away from every control) shows it
  // is a touch screen.
  const glm::vec2 logo = CentreOf("Canvas/Interface/MainMenu/Logo");
  input_.PushNextFrame({platform::InputEvent::FingerDown(0, logo)});
  input_.PushNextFrame({platform::InputEvent::FingerUp(0, logo)});
  Frames(3);
  EXPECT_TRUE(Shown(kPlay));
  EXPECT_EQ(hint().find("SPACE"), std::string::npos) << hint();
  EXPECT_NE(hint().find("drag"), std::string::npos) << hint();

  platform::Input::Current().SetTouchScreen(true);
  ASSERT_NO_FATAL_FAILURE(Start(1));
  EXPECT_EQ(hint().find("SPACE"), std::string::npos) << "a touch screen from the start: " << hint();
  EXPECT_NE(hint().find("number on the ball"), std::string::npos) << hint();
  platform::Input::Current().SetTouchScreen(false);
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
  // PLAY pressed and the camera's move in behind the ball over: the ball rolls.
  void StartRolling(int level) {
    ASSERT_NO_FATAL_FAILURE(Start(level));
    ASSERT_NO_FATAL_FAILURE(Press(kPlay, Pointer::Mouse));
    ASSERT_TRUE(Until([&] { return !Gm()->camInitial && Gm()->CurrentPlayerBall()->Enabled(); }, 5));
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
  ASSERT_TRUE(Until([&] { return !Gm()->camInitial; }, 5));
  // The keys pressed where nothing showed started no attempt of their own.
  EXPECT_EQ(Events(), (std::vector<std::string>{"level_started", "level_completed", "level_started"}));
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
  // One attempt lost, one begun by the retry; the keys added none.
  EXPECT_EQ(Events(), (std::vector<std::string>{"level_started", "level_failed", "level_started"}));
}

TEST_F(KeyFlowTest, ReturnOnTheEndScreenContinuesOnce) {
  ASSERT_NO_FATAL_FAILURE(ReachEndScreen(Pointer::Mouse));
  Key(platform::Key::Return, 30);
  EXPECT_EQ(Gm()->levelN.Value(), 4);
  EXPECT_EQ(SavedLevel(), 4);
}

}  // namespace
