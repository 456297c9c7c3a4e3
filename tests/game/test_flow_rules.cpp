// Rules of the game flow that need no scene: level numbering, the ball's
// speed, size and finish rules, the follow camera's pose and its tangent,
// the touch source's synthesized mouse touch, the saved-variable keys and
// the publisher SDK's remote settings and keys.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "game/camera/camera_third_person.h"
#include "game/flow/game_start.h"
#include "game/flow/gameplay_manager.h"
#include "game/persistence/singleton_preferences.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta.h"
#include "game/publisher/quenta_app.h"
#include "havrik/blocks/input_helper.h"
#include "havrik/blocks/scene_reference.h"
#include "havrik/core/dlog.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/log.h"
#include "platform/base/preference_store.h"
#include "platform/render/camera.h"

using game::GameplayManager;
using game::PlayerBall;
using platform::Input;
using platform::InputEvent;
using platform::TouchPhase;

namespace {

// --- level numbering -------------------------------------------------------------

TEST(LevelNumbering, BossRatePromptAndHazardLevels) {
  // Expected answers of the four level predicates, in the order they are checked below.
  struct Row {
    int level;
    bool boss, nextBoss, hazardsOff, ratePrompt;
  };
  // Multiples of three are boss levels and the level before one is a next-boss level, so 3 and 6
  // are bosses and 2 and 5 come before them. Hazards are off on levels 1 and 2 and on from 3. The
  // rate prompt is due on 4 but not on 10, so it does not come back six levels later.
  const Row rows[] = {
      {1, false, false, true, false}, {2, false, true, true, false},   {3, true, false, false, false},
      {4, false, false, false, true}, {5, false, true, false, false},  {6, true, false, false, false},
      {9, true, false, false, false}, {10, false, false, false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(GameplayManager::IsBossLevel(r.level), r.boss) << r.level;
    EXPECT_EQ(GameplayManager::IsNextBossLevel(r.level), r.nextBoss) << r.level;
    EXPECT_EQ(GameplayManager::HazardsOff(r.level), r.hazardsOff) << r.level;
    EXPECT_EQ(GameplayManager::IsRatePromptLevel(r.level), r.ratePrompt) << r.level;
  }
}

// The scheme changes after three levels and wraps round the list: (level - 1) / 3 modulo the
// number of schemes. With 4 schemes, level 10 gives 9 / 3 = 3 and level 13 gives 12 / 3 = 4, which
// wraps to 0.
TEST(LevelNumbering, ColourSchemeByThreesThenRandomPastTwiceTheSchemes) {
  struct Row {
    int level, schemes, expected;  // -1: a random scheme is due
  };
  // The rows on either side of the random limit fit level / 3, rounded down, passing twice the
  // number of schemes. With 4 schemes, 26 / 3 = 8 still wraps and 27 / 3 = 9 is random; with 1
  // scheme the same step lies between 8 and 9. Without schemes there is no index to give, so even
  // level 1 returns -1.
  const Row rows[] = {
      {1, 4, 0},  {3, 4, 0},  {4, 4, 1},   {6, 4, 1},   {10, 4, 3},  {12, 4, 3},
      {13, 4, 0}, {15, 4, 0}, {26, 4, 0},  {27, 4, -1}, {40, 4, -1}, {1, 0, -1},
      {6, 1, 0},  {8, 1, 0},  {9, 1, -1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(GameplayManager::SchemeIndexFor(r.level, r.schemes), r.expected) << r.level << "/" << r.schemes;
}

// The two lists are walked with different offsets: templates by (level - 1) modulo their count,
// contents by level modulo theirs. Level 1 therefore takes template 0 but content 1.
TEST(LevelNumbering, TemplateContentAndVarianceChoice) {
  // 4 piñata templates, 5 contents.
  struct Row {
    int level, tpl, content;
  };
  // Level 5 is the wrap of both lists: (5 - 1) % 4 = 0 and 5 % 5 = 0. Level 8 gives 7 % 4 = 3 and
  // 8 % 5 = 3.
  const Row rows[] = {{1, 0, 1}, {4, 3, 4}, {5, 0, 0}, {8, 3, 3}};
  for (const Row& r : rows) {
    EXPECT_EQ(GameplayManager::PinataTemplateIndex(r.level, 4), r.tpl) << r.level;
    EXPECT_EQ(GameplayManager::ContentIndex(r.level, 5), r.content) << r.level;
  }
  // A damaged save below level 1 reads as level 1, never a negative index.
  for (int bad : {0, -1, -7}) {
    EXPECT_EQ(GameplayManager::PinataTemplateIndex(bad, 4), 0) << bad;
    // Content 1, not 0, is the answer for level 1, because contents are indexed by the level
    // itself.
    EXPECT_EQ(GameplayManager::ContentIndex(bad, 5), 1) << bad;
    EXPECT_EQ(GameplayManager::SchemeIndexFor(bad, 4), 0) << bad;
    EXPECT_FALSE(GameplayManager::IsBossLevel(bad)) << bad;
  }
  // A negative number of tries counts as none, so the index stays inside the list.
  EXPECT_EQ(GameplayManager::VarianceIndex(-2, 3), 0);
  // An empty list gives -1, which a caller must check before it indexes with the result.
  EXPECT_EQ(GameplayManager::PinataTemplateIndex(3, 0), -1);
  EXPECT_EQ(GameplayManager::ContentIndex(3, 0), -1);
  // The variance moves on by one with each try and starts again after the last: tries 0 to 6 over
  // 3 variants give 0, 1, 2, 0, 1, 2, 0.
  for (int tries = 0; tries < 7; ++tries) EXPECT_EQ(GameplayManager::VarianceIndex(tries, 3), tries % 3);
}

// --- player ball rules ------------------------------------------------------------

// A field of view from data far outside any camera's (3e38, NaN) would send
// the follow camera's rig off to a huge height: one error naming the field,
// and the usual 60 degrees.
TEST(CameraRules, AFieldOfViewOutsideAnyCamerasIsOneErrorNamingTheField) {
  // The angle handed in and the angle expected back; a row where the two differ is one that must
  // be refused.
  struct Row {
    // Both ends of the range, 1 and 179, are accepted as they are, while 0.5 is already refused.
    float degrees, used;
  } rows[] = {{60, 60}, {1, 1}, {179, 179}, {3e38f, 60}, {-10, 60}, {0.5f, 60}, {std::nanf(""), 60}};
  for (const Row& r : rows) {
    // A new capture for each row, so that the error count starts from zero.
    platform::LogCapture log;
    EXPECT_EQ(game::CameraThirdPerson::SaneFieldOfView(r.degrees, "fov0", nullptr), r.used) << r.degrees;
    // The NaN row also expects an error here, because NaN compares unequal to everything, the 60
    // in its own row included.
    EXPECT_EQ(log.Count(platform::LogKind::Error), r.used == r.degrees ? 0 : 1) << r.degrees;
    if (r.used != r.degrees) {
      EXPECT_TRUE(log.Contains("field 'fov0'"));
    }
  }
}

TEST(PlayerBallRules, LerpClampsItsFactor) {
  EXPECT_FLOAT_EQ(PlayerBall::Lerp(10, 20, 0.5f), 15);
  EXPECT_FLOAT_EQ(PlayerBall::Lerp(10, 20, -1), 10);
  EXPECT_FLOAT_EQ(PlayerBall::Lerp(10, 20, 1.5f), 20);
}

// The scale is the ball's diameter, hence the halving before the cube. A step adds a fixed volume
// rather than a fixed width, so a large ball widens less: from scale 1, one unit of volume leads
// to the cube root of 1 + 6 / pi, about 1.43.
TEST(PlayerBallRules, SizeStepAddsTheVolumeOfASphere) {
  const float pi = glm::pi<float>();
  for (float scale : {0.5f, 1.f, 2.f}) {
    const float after = PlayerBall::ScaleAfterStep(scale, 1.f);
    const float v0 = 4.f / 3.f * pi * std::pow(scale / 2, 3.f);
    const float v1 = 4.f / 3.f * pi * std::pow(after / 2, 3.f);
    // The difference of the two volumes must be the step itself, whatever the size the ball
    // started from.
    EXPECT_NEAR(v1 - v0, 1.f, 1e-4f) << scale;
  }
  EXPECT_FLOAT_EQ(PlayerBall::ScaleAfterStep(1.f, 0.f), 1.f);
}

// The share falls in a straight line from 1 at mass 0 to kAcc at mass 250 and stays there for
// heavier balls. At 125 it is halfway: 1 - 0.5 * (1 - 0.3) = 0.65.
TEST(PlayerBallRules, FinishAccelerationShareFallsWithMass) {
  struct Row {
    float mass, kAcc, share;
  };
  const Row rows[] = {{0, 0.3f, 1.f}, {125, 0.3f, 0.65f}, {250, 0.3f, 0.3f}, {1000, 0.3f, 0.3f}, {0, 1.f, 1.f}};
  for (const Row& r : rows) EXPECT_NEAR(PlayerBall::FinishShare(r.mass, r.kAcc), r.share, 1e-6f) << r.mass;
}

// This is not a plain clamp. Up to 4.4 on either side x is kept, but beyond that the ball is put
// at 4.37, a little inside the edge, so 4.41 comes back as 4.37 and not as 4.4.
TEST(PlayerBallRules, RoadBoundPutsTheBallBackInside) {
  struct Row {
    float x, bounded;
  };
  const Row rows[] = {{0, 0}, {4.39f, 4.39f}, {4.4f, 4.4f}, {4.41f, 4.37f}, {-4.41f, -4.37f}, {-9, -4.37f}};
  for (const Row& r : rows) EXPECT_FLOAT_EQ(PlayerBall::BoundRoadX(r.x), r.bounded) << r.x;
}

// --- follow camera ---------------------------------------------------------------

class CameraTest : public ::testing::Test {
 protected:
  // Builds a rig with the camera as its child and a separate target, then links them by hand,
  // since no scene is loaded that would fill these references.
  CameraTest() : engine_(Config()) {
    platform::SceneObject* rigObj = engine_.CreateObject("Rig");
    rig_ = rigObj->AddComponent<game::CameraThirdPerson>();
    platform::SceneObject* camObj = engine_.CreateObject("Main Camera", &rigObj->GetTransform());
    camObj->SetTag("MainCamera");
    cam_ = camObj->AddComponent<platform::Camera>();
    rig_->_camera.Reset(cam_);
    target_ = engine_.CreateObject("Target");
    rig_->target.Reset(target_);
  }
  // Static because it runs in the initializer list, before any member of the fixture exists.
  static platform::EngineConfig Config() {
    platform::EngineConfig c;
    c.loadContent = false;
    return c;
  }
  // The pointers below refer to objects made through this engine; the fixture itself never deletes
  // them.
  platform::Engine engine_;
  game::CameraThirdPerson* rig_ = nullptr;
  platform::Camera* cam_ = nullptr;
  platform::SceneObject* target_ = nullptr;
};

// With the target at the origin, the rig steps back along its own view direction: at a pitch of 30
// and a distance of 10 it stands 10 * sin 30 = 5 above and 10 * cos 30 = 8.66 behind. A positive
// pitch looks down, so forward.y is negative.
TEST_F(CameraTest, StandsBehindAndAboveThePitchedTarget) {
  rig_->angX = 30;
  rig_->distance = 10;
  glm::vec3 pos;
  glm::quat rot;
  rig_->GetPositionAndRotation(pos, rot);
  EXPECT_NEAR(pos.x, 0, 1e-4f);
  EXPECT_NEAR(pos.y, 5, 1e-4f);
  EXPECT_NEAR(pos.z, -8.660254f, 1e-4f);
  const glm::vec3 forward = rot * glm::vec3(0, 0, 1);
  EXPECT_NEAR(forward.y, -0.5f, 1e-5f);
  EXPECT_NEAR(forward.z, 0.8660254f, 1e-5f);
  // It looks at the target: target − pos is along forward.
  const glm::vec3 toTarget = glm::normalize(-pos);
  EXPECT_NEAR(glm::dot(toTarget, forward), 1, 1e-5f);
}

TEST_F(CameraTest, FixedAxesKeepTheRigsOwnCoordinate) {
  // Pitched, so that stepping back by the distance has a part along every
  // fixed axis: the rig stays on it, tick after tick, while the free axes
  // follow the target.
  struct Row {
    bool y, z;
  };
  // The three combinations with at least one fixed axis.
  for (const Row& r : {Row{false, true}, Row{true, false}, Row{true, true}}) {
    rig_->angX = 30;
    rig_->distance = 5;
    rig_->yFixed = r.y;
    rig_->zFixed = r.z;
    // Set again for each row, because the previous row has moved the rig along its free axes.
    rig_->GetTransform().SetPosition({0, 7, -3});
    target_->GetTransform().SetPosition({1, 2, 40});
    for (int tick = 0; tick < 3; ++tick) {
      rig_->LateUpdate();
      // The target moves after the tick, so by the end of the loop it is one step past the place
      // the rig last saw. That is why the step is taken off again below: the last tick used (1, 4,
      // 60).
      target_->GetTransform().SetPosition(target_->GetTransform().Position() + glm::vec3(0, 1, 10));
    }
    const glm::vec3 p = rig_->GetTransform().Position();
    const glm::vec3 t = target_->GetTransform().Position() - glm::vec3(0, 1, 10);  // the last tick's target
    SCOPED_TRACE(std::string("y fixed ") + (r.y ? "yes" : "no") + ", z fixed " + (r.z ? "yes" : "no"));
    EXPECT_NEAR(p.x, 1, 1e-4f);
    // A free y is the target's height plus 5 * sin 30 = 2.5, here 6.5; a fixed y must still be the
    // 7 it was given, with nothing added over three ticks.
    EXPECT_NEAR(p.y, r.y ? 7.f : t.y + 2.5f, 1e-4f);
    EXPECT_NEAR(p.z, r.z ? -3.f : t.z - 5 * 0.8660254f, 1e-4f);
  }
}

// A softened x follow: the rig takes a share of the target's sideways
// offset from the anchor line, so the target moves across the view.
TEST_F(CameraTest, TheRigFollowsAShareOfTheTargetsSidewaysMoves) {
  rig_->angX = 0;
  rig_->distance = 5;
  struct Row {
    float follow, anchor, targetX, rigX;
  };
  // The rig's x is anchor + follow * (target x - anchor). The last row has the anchor off the
  // centre: 2 + 0.5 * (4 - 2) = 3. A share of 1 follows fully and a share of 0 stays on the anchor
  // line.
  const Row rows[] = {{1, 0, 3, 3}, {0.6f, 0, 3, 1.8f}, {0.6f, 0, -4, -2.4f}, {0, 0, 3, 0}, {0.5f, 2, 4, 3}};
  for (const Row& r : rows) {
    rig_->xFollow = r.follow;
    rig_->xAnchor = r.anchor;
    target_->GetTransform().SetPosition({r.targetX, 1, 20});
    glm::vec3 pos;
    glm::quat rot;
    rig_->GetPositionAndRotation(pos, rot);
    EXPECT_NEAR(pos.x, r.rigX, 1e-5f) << "follow " << r.follow << ", target x " << r.targetX;
    // With no pitch the rig is the whole distance behind the target, 20 - 5 = 15, whatever the
    // share for x.
    EXPECT_NEAR(pos.z, 15, 1e-5f) << "z follows fully";
  }
}

// The shift moves the rig by 2 * distance * shift * tan(fov / 2), and the tangent takes half the
// field of view as radians although the camera holds degrees. For 60 that is tan(30 rad) = -6.405,
// so the rig goes down by 12.81. Converting to degrees would change the sign and size of the move.
TEST_F(CameraTest, VerticalShiftTakesTheFieldOfViewNumberAsRadians) {
  rig_->angX = 0;
  rig_->distance = 10;
  rig_->planeShift = {0, 0.1f};
  cam_->fieldOfView = 60;
  glm::vec3 pos;
  glm::quat rot;
  rig_->GetPositionAndRotation(pos, rot);
  EXPECT_NEAR(pos.y, 2 * 10 * 0.1f * std::tan(30.0), 1e-3);
  EXPECT_NEAR(pos.y, -12.81f, 0.01f);  // down, not the 1.15 up a degree tangent would give
}

TEST_F(CameraTest, FieldsOfViewNearOddMultiplesOfPiSendTheRigFarAway) {
  // The content keeps its field of view clear of these values.
  for (double pole : {17 * M_PI, 19 * M_PI, 21 * M_PI, 23 * M_PI}) {
    // Rounding to float misses the pole by a hair, so the result is huge but finite; the test asks
    // for its size only, as the sign depends on the side it lands on.
    EXPECT_GT(std::fabs(game::CameraThirdPerson::ShiftTangent(static_cast<float>(pole))), 1000.f) << pole;
    // One unit below a pole the half angle is 0.5 rad short of it, and the tangent is down to
    // about 1.83.
    EXPECT_LT(std::fabs(game::CameraThirdPerson::ShiftTangent(static_cast<float>(pole - 1.0))), 2.f) << pole;
  }
  // The poles fall among ordinary fields of view. Even 60 lies only about 0.3 above the one at
  // 59.7, so a small change of the field of view can move the rig a long way.
  EXPECT_NEAR(17 * M_PI, 53.4, 0.01);
  EXPECT_NEAR(19 * M_PI, 59.7, 0.01);
  EXPECT_NEAR(21 * M_PI, 66.0, 0.03);
  EXPECT_NEAR(23 * M_PI, 72.3, 0.05);
}

// Losing the target stops only the following: the late tick still applies the pitch and still
// hands the field of view to the camera.
TEST_F(CameraTest, LateTickWithoutTargetKeepsThePlaceTurnsAndSetsTheFieldOfView) {
  rig_->target.Reset();
  rig_->angX = 25;
  rig_->fov = 47;
  rig_->GetTransform().SetPosition({3, 4, 5});
  rig_->LateUpdate();
  const glm::vec3 p = rig_->GetTransform().Position();
  EXPECT_NEAR(p.x, 3, 1e-5f);
  EXPECT_NEAR(p.y, 4, 1e-5f);
  EXPECT_NEAR(p.z, 5, 1e-5f);
  EXPECT_NEAR(rig_->GetTransform().EulerAngles().x, 25, 1e-3f);
  EXPECT_FLOAT_EQ(cam_->fieldOfView, 47);
}

// --- touch source ----------------------------------------------------------------

class TouchSourceTest : public ::testing::Test {
 protected:
  // The last synthesized touch is static and outlives a test, so a press left over from an earlier
  // one would otherwise turn the next Began into a Moved.
  void SetUp() override {
    havrik::InputHelper::lastFakeTouch.reset();
    input_.Reset();
  }
  // One input frame as a single caller sees it: the events are applied first, then the touches are
  // read once.
  std::vector<platform::Touch> Frame(const std::vector<InputEvent>& events) {
    input_.BeginFrame(events);
    return havrik::InputHelper::GetTouches(input_);
  }
  Input input_;
};

// Follows one press through its phases. Each delta is measured from the touch of the frame before,
// so the first has none and the second is (15, 22) - (10, 20) = (5, 2).
TEST_F(TouchSourceTest, MouseGivesBeganMovedEndedThenNothing) {
  auto t = Frame({InputEvent::MouseMove({10, 20}), InputEvent::MouseDown(0, {10, 20})});
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].phase, TouchPhase::Began);
  EXPECT_EQ(t[0].fingerId, 0);
  EXPECT_EQ(t[0].deltaPosition, glm::vec2(0, 0));
  EXPECT_EQ(t[0].position, glm::vec2(10, 20));

  t = Frame({InputEvent::MouseMove({15, 22})});
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].phase, TouchPhase::Moved);
  EXPECT_EQ(t[0].deltaPosition, glm::vec2(5, 2));

  t = Frame({});  // held still: still Moved, no change
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].phase, TouchPhase::Moved);
  EXPECT_EQ(t[0].deltaPosition, glm::vec2(0, 0));

  // The move made in the frame of the release still counts: 18 - 15 = 3 arrives with the Ended
  // touch.
  t = Frame({InputEvent::MouseMove({18, 22}), InputEvent::MouseUp(0, {18, 22})});
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].phase, TouchPhase::Ended);
  EXPECT_EQ(t[0].deltaPosition, glm::vec2(3, 0));

  EXPECT_TRUE(Frame({}).empty());
  // The remembered touch must be gone by now, so that the next press starts afresh with Began.
  EXPECT_FALSE(havrik::InputHelper::lastFakeTouch.has_value());
}

// The mouse button is never released here, yet only the finger is reported: the synthesized touch
// is not added to real ones.
TEST_F(TouchSourceTest, RealTouchesWinOverAHeldMouse) {
  Frame({InputEvent::MouseDown(0, {1, 1})});
  auto t = Frame({InputEvent::FingerDown(3, {50, 60})});
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].fingerId, 3);
  EXPECT_EQ(t[0].position, glm::vec2(50, 60));
}

// Reading the touches has a side effect: the call stores the position that the next delta is
// measured from. The first caller gets 20 - 10 = 10, and the second measures from the position
// just stored and gets 0.
TEST_F(TouchSourceTest, ASecondCallerInTheSameFrameSeesNoChange) {
  Frame({InputEvent::MouseDown(0, {10, 10})});
  // Begins the frame directly, because the fixture's helper would already use up the first read.
  input_.BeginFrame({InputEvent::MouseMove({20, 10})});
  auto first = havrik::InputHelper::GetTouches(input_);
  auto second = havrik::InputHelper::GetTouches(input_);
  EXPECT_EQ(first[0].deltaPosition, glm::vec2(10, 0));
  EXPECT_EQ(second[0].deltaPosition, glm::vec2(0, 0));
}

// --- loading-scene rule and scene reference ------------------------------------

TEST(GameStartRule, ActivationIsReleasedFromNinetyPercent) {
  EXPECT_FALSE(game::GameStart::ReleasesActivation(0.3f));
  EXPECT_FALSE(game::GameStart::ReleasesActivation(0.89f));
  EXPECT_TRUE(game::GameStart::ReleasesActivation(0.9f));
  EXPECT_TRUE(game::GameStart::ReleasesActivation(1.f));
}

// The name is the last part of the path without its extension, and a bare name passes through
// unchanged. Converting the reference to a string still gives the path as it was written.
TEST(SceneReferenceRule, PathsGiveTheSceneName) {
  struct Row {
    const char* path;
    const char* name;
  };
  const Row rows[] = {{"scenes/Play.json", "Play"}, {"Play", "Play"}, {"content/scenes/Loading.json", "Loading"}};
  for (const Row& r : rows) {
    havrik::SceneReference ref{r.path};
    EXPECT_EQ(ref.SceneName(), r.name);
    EXPECT_EQ(static_cast<std::string>(ref), r.path);
  }
}

// --- saved variables ----------------------------------------------------------------

class PreferencesTest : public ::testing::Test {
 protected:
  // The directory must exist before the engine is configured with a file inside it. Members are
  // built in the order they are declared, so dir_ has to stay declared ahead of engine_.
  PreferencesTest() : dir_(MakeDir()), engine_(Config(dir_)) {
    prefs_ = engine_.CreateObject("Prefs")->AddComponent<game::SingletonPreferences>();
    // The saved keys are built from these names, so the tests below look entries up by the same
    // words.
    f_ = engine_.Assets().Create<havrik::FloatVariable>("Speed");
    f_->SetName("Speed");
    i_ = engine_.Assets().Create<havrik::IntegerVariable>("Level");
    i_->SetName("Level");
    b_ = engine_.Assets().Create<havrik::BooleanVariable>("Sound On");
    b_->SetName("Sound On");
    prefs_->floatToPersist.emplace_back(f_);
    prefs_->intToPersist.emplace_back(i_);
    prefs_->boolToPersist.emplace_back(b_);
  }
  ~PreferencesTest() override { std::filesystem::remove_all(dir_); }
  // The process id keeps test processes that run at the same time out of each other's files.
  // Within one process the tests share the path, and the destructor empties it between them.
  static std::string MakeDir() {
    auto d = std::filesystem::temp_directory_path() / ("rs_prefs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }
  static platform::EngineConfig Config(const std::string& dir) {
    platform::EngineConfig c;
    c.loadContent = false;
    c.preferencesPath = dir + "/prefs.json";
    return c;
  }
  std::string dir_;
  platform::Engine engine_;
  game::SingletonPreferences* prefs_ = nullptr;
  havrik::FloatVariable* f_ = nullptr;
  havrik::IntegerVariable* i_ = nullptr;
  havrik::BooleanVariable* b_ = nullptr;
};

// The kind is part of the key, so a float and an integer of the same name do not share an entry.
// Booleans are stored as the integer 1 when true.
TEST_F(PreferencesTest, KeysAreTheAssetNamePlusTheKindSuffix) {
  f_->SetValue(2.5f);
  i_->SetValue(7);
  b_->SetValue(true);
  prefs_->SaveData();
  platform::PreferenceStore& store = engine_.Preferences();
  EXPECT_FLOAT_EQ(store.GetFloat("Speed_floatPrefs"), 2.5f);
  EXPECT_EQ(store.GetInt("Level_intPrefs"), 7);
  EXPECT_EQ(store.GetInt("Sound On_boolPrefs"), 1);
  // Saved to disk: a fresh store on the same file reads the entries.
  platform::PreferenceStore reread("x", dir_ + "/prefs.json");
  EXPECT_EQ(reread.GetInt("Level_intPrefs"), 7);
}

TEST_F(PreferencesTest, LoadReadsBooleansAsTrueOnlyFromOne) {
  platform::PreferenceStore& store = engine_.Preferences();
  struct Row {
    int stored;
    bool expected;
  };
  for (const Row& r : {Row{1, true}, Row{0, false}, Row{2, false}, Row{-1, false}}) {
    // Starts from the opposite value, so that a load which left the variable alone would fail the
    // check.
    b_->SetValue(!r.expected);
    store.SetInt("Sound On_boolPrefs", r.stored);
    prefs_->LoadData();
    EXPECT_EQ(b_->Value(), r.expected) << r.stored;
  }
}

// A variable without an entry keeps the value it has; it is not reset to zero or false.
TEST_F(PreferencesTest, LoadWithAnEmptyStoreChangesNothing) {
  f_->SetValue(1.25f);
  i_->SetValue(4);
  b_->SetValue(true);
  prefs_->LoadData();
  EXPECT_FLOAT_EQ(f_->Value(), 1.25f);
  EXPECT_EQ(i_->Value(), 4);
  EXPECT_TRUE(b_->Value());
}

TEST_F(PreferencesTest, ClearWipesTheWholeStoreAndZeroesTheVariables) {
  platform::PreferenceStore& store = engine_.Preferences();
  // An entry that belongs to none of the listed variables: clearing empties the store as a whole,
  // so this one goes too.
  store.SetInt("someone_else", 3);
  i_->SetValue(9);
  prefs_->SaveData();
  prefs_->ClearData();
  EXPECT_EQ(store.Count(), 0u);
  EXPECT_EQ(i_->Value(), 0);
  EXPECT_FALSE(b_->Value());
  // A load after the clear must leave this 5 alone. Had the clear written zeros instead of
  // removing the entries, the load would bring back 0.
  i_->SetValue(5);
  prefs_->LoadData();
  EXPECT_EQ(i_->Value(), 5);
}

// The key follows the current name, so after the rename a load looks for "Level2_intPrefs", finds
// nothing and leaves the 1 in place.
TEST_F(PreferencesTest, RenamedVariableLosesItsSavedValue) {
  i_->SetValue(6);
  prefs_->SaveData();
  i_->SetName("Level2");
  i_->SetValue(1);
  prefs_->LoadData();
  EXPECT_EQ(i_->Value(), 1);
}

// --- publisher SDK --------------------------------------------------------------------

TEST(QuentaSettings, BadValuesAreRefusedOneErrorEachAndTheDefaultKept) {
  const game::QuentaGameConfig defaults;
  struct Row {
    const char* json;
    int hardness, blowness, errors;
  };
  // The defaults are 3 and 150, and a refused value falls back to its own default without touching
  // the other. A missing hardness counts as an error like a bad one, a number in quotes or with a
  // fraction is not converted, and 1000 is the largest blowness accepted. Text that is not a JSON
  // object gives one error in total, not one per field.
  const Row rows[] = {
      {R"({"game_hardness": 2, "pinata_blowness": 120})", 2, 120, 0},
      {R"({"game_hardness": 0, "pinata_blowness": 120})", 3, 120, 1},
      {R"({"game_hardness": 100, "pinata_blowness": 0})", 3, 150, 2},
      {R"({"game_hardness": "4", "pinata_blowness": 1.5})", 3, 150, 2},
      {R"({"pinata_blowness": 200})", 3, 200, 1},
      {R"({"game_hardness": 1, "pinata_blowness": 1000})", 1, 1000, 0},
      {R"({"game_hardness": 1, "pinata_blowness": 1001})", 1, 150, 1},
      {R"([1, 2])", 3, 150, 1},
      {R"({not json)", 3, 150, 1},
  };
  for (const Row& r : rows) {
    platform::LogCapture log;
    const game::QuentaGameConfig got = game::Quenta::ParseSettings(r.json, defaults, "remote.json");
    EXPECT_EQ(got.game_hardness, r.hardness) << r.json;
    EXPECT_EQ(got.pinata_blowness, r.blowness) << r.json;
    EXPECT_EQ(log.Count(platform::LogKind::Error), r.errors) << r.json;
  }
}

// App keys are checked for length and lower case: seven lower-case letters pass, six fail, and so
// does one capital. The attribution key goes the other way and takes capitals and digits. ValidHex
// wants exactly the given length, so 39 digits fail for 40.
TEST(QuentaKeys, ShapesOfTheReleaseKeys) {
  EXPECT_TRUE(game::QuentaApp::ValidAppKey("abcdefg"));
  EXPECT_FALSE(game::QuentaApp::ValidAppKey("abcdef"));
  EXPECT_FALSE(game::QuentaApp::ValidAppKey("abcDefg"));
  EXPECT_TRUE(game::QuentaApp::ValidAttributionKey("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));
  EXPECT_FALSE(game::QuentaApp::ValidAttributionKey("abcdefghijklmnopqrstuvwxyz012345"));
  EXPECT_TRUE(game::QuentaApp::ValidHex(std::string(32, 'a'), 32));
  EXPECT_FALSE(game::QuentaApp::ValidHex(std::string(32, 'g'), 32));
  EXPECT_FALSE(game::QuentaApp::ValidHex(std::string(39, 'a'), 40));
}

TEST(QuentaKeys, EnvironmentWinsAndABadKeyIsDroppedWithoutShowingIt) {
  const auto dir = std::filesystem::temp_directory_path() / ("rs_sdk_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string settings = (dir / "sdk.json").string();
  // The stream is a temporary and closes at the end of this statement, so the file is complete on
  // disk before the configuration is built from it.
  std::ofstream(settings) << R"({"appKey": "filekey", "attributionApiKey": "NOTVALID",
                                 "analyticsGameKey": ")" << std::string(32, 'c') << R"("})";
  ::setenv("RS_QUENTA_SETTINGS", settings.c_str(), 1);
  ::setenv("RS_QUENTA_APP_KEY", "envkeya", 1);
  platform::LogCapture log;
  // The variables are unset right after this call and before the checks, since a failed ASSERT
  // leaves the test at once and the environment is shared by the whole process.
  const game::QuentaConfig c = game::QuentaApp::BuildConfig("unused", "unused");
  ::unsetenv("RS_QUENTA_SETTINGS");
  ::unsetenv("RS_QUENTA_APP_KEY");
  // The file has "filekey" for the same setting; the environment's value replaces it.
  EXPECT_EQ(c.appKey, "envkeya");
  EXPECT_EQ(c.attributionApiKey, "");
  EXPECT_EQ(c.analyticsGameKey, std::string(32, 'c'));
  EXPECT_EQ(c.analyticsGameSecret, "");
  // Exactly one error, for the malformed attribution key. The game secret is missing from the
  // file, and that alone is not reported.
  ASSERT_EQ(log.Count(platform::LogKind::Error), 1);
  // The log may say which setting was refused but must not quote a value, neither the dropped one
  // nor the accepted one.
  for (const auto& e : log.Entries()) {
    EXPECT_EQ(e.message.find("NOTVALID"), std::string::npos) << e.message;
    EXPECT_EQ(e.message.find("envkeya"), std::string::npos) << e.message;
  }
  std::filesystem::remove_all(dir);
}

TEST(QuentaKeys, ShippedSettingsHoldTheAttributionDefaultAndNoSecrets) {
  ::unsetenv("RS_QUENTA_SETTINGS");
  const std::string content = std::string(RS_SOURCE_DIR) + "/content";
  std::ifstream in(content + "/publisher/sdk_settings.json");
  ASSERT_TRUE(in);
  const auto dir = std::filesystem::temp_directory_path() / ("rs_sdk_home_" + std::to_string(::getpid()));
  ::setenv("RS_QUENTA_SETTINGS", (content + "/publisher/sdk_settings.json").c_str(), 1);
  const game::QuentaConfig c = game::QuentaApp::BuildConfig(content, "unused");
  ::unsetenv("RS_QUENTA_SETTINGS");
  EXPECT_TRUE(game::QuentaApp::ValidAttributionKey(c.attributionApiKey));
  EXPECT_TRUE(c.appKey.empty());
  EXPECT_TRUE(c.analyticsGameSecret.empty());
}

}  // namespace

// --- progress, the ball's camera values and perfect -----------------------------------

#include "game/camera/shake_transform.h"
#include "game/flow/level_manager.h"
#include "game/play/ball_script.h"
#include "game/play/finish_trigger.h"
#include "platform/physics/collider.h"
#include "game/play/size_increase.h"
#include "platform/base/haptics.h"
#include "platform/physics/rigidbody.h"

namespace {

// Adds a level and a ball to the camera fixture, whose constructor has already run, so the rig and
// its target exist when the ball starts.
class BallRigTest : public CameraTest {
 protected:
  BallRigTest() {
    progress_ = engine_.Assets().Create<havrik::FloatVariable>("progress");
    levels_ = engine_.CreateObject("Levels")->AddComponent<game::LevelManager>();
    levels_->progressPercentage.Reset(progress_);
    // A level 20 units long that does not begin at zero, so that an offset left out of the
    // progress would show.
    levels_->z0 = 10;
    levels_->z1 = 30;
    platform::SceneObject* ballObj = engine_.CreateObject("Ball");
    body_ = ballObj->AddComponent<platform::Rigidbody>();
    // Without gravity the body keeps the velocity a test gives it.
    body_->SetUseGravity(false);
    ballScript_ = ballObj->AddComponent<game::BallScript>();
    ball_ = ballObj->AddComponent<PlayerBall>();
    // The values come in pairs, for the start and the end of the level; the ball blends between
    // them by progress.
    ball_->ang0 = 10;
    ball_->ang1 = 30;
    ball_->dist0 = 8;
    ball_->dist1 = 12;
    ball_->fov0 = 36;
    ball_->fov1 = 40;
    ball_->shift0 = 0;
    ball_->shift1 = 0.2f;
    ball_->speedForward0 = 5;
    ball_->speedForward1 = 15;
    // Every blend gets the same straight curve, so the expected values are plain proportions of
    // progress.
    for (platform::Curve* c : {&ball_->camAngCurve, &ball_->camDistCurve, &ball_->camFovCurve, &ball_->camShiftCurve,
                               &ball_->speedForvardCurve})
      *c = Linear();
    engine_.Frame(1.f / 60.f);  // starts: the ball takes the rig
  }
  static platform::Curve Linear() {
    return platform::Curve({platform::Keyframe{0, 0, 1, 1}, platform::Keyframe{1, 1, 1, 1}});
  }
  havrik::FloatVariable* progress_ = nullptr;
  game::LevelManager* levels_ = nullptr;
  platform::Rigidbody* body_ = nullptr;
  game::BallScript* ballScript_ = nullptr;
  PlayerBall* ball_ = nullptr;
};

// Progress is (z - z0) / (z1 - z0): z = 5 gives -5 / 20 = -0.25 and z = 40 gives 30 / 20 = 1.5.
// Whoever uses it must be ready for values outside 0 to 1.
TEST_F(BallRigTest, ProgressIsTheForwardShareOfTheLevelUnclamped) {
  platform::LogCapture log;
  EXPECT_FLOAT_EQ(levels_->ProgressAt(20), 0.5f);
  EXPECT_FLOAT_EQ(levels_->ProgressAt(5), -0.25f);
  EXPECT_FLOAT_EQ(levels_->ProgressAt(40), 1.5f);
  // With equal ends the division has no meaning, so the answer is 0. Two calls follow but only one
  // message is expected, which keeps a call made every frame from flooding the log.
  levels_->z1 = levels_->z0;
  EXPECT_FLOAT_EQ(levels_->ProgressAt(20), 0.f);
  EXPECT_FLOAT_EQ(levels_->ProgressAt(25), 0.f);
  int reports = 0;
  for (const auto& e : log.Entries()) reports += e.message.find("z0 and z1 are equal") != std::string::npos;
  EXPECT_EQ(reports, 1);
}

TEST_F(BallRigTest, SpeedAndCameraValuesFollowTheProgress) {
  struct Row {
    float p, speed, ang, dist, fov, shift;
  };
  // Progress 2 and -1 give the same values as 1 and 0: progress itself is not clamped, but what
  // the ball makes of it is.
  const Row rows[] = {{0, 5, 10, 8, 36, 0}, {0.5f, 10, 20, 10, 38, 0.1f}, {1, 15, 30, 12, 40, 0.2f},
                      {2, 15, 30, 12, 40, 0.2f}, {-1, 5, 10, 8, 36, 0}};
  for (const Row& r : rows) {
    progress_->SetValue(r.p);
    ball_->Update();
    EXPECT_FLOAT_EQ(ball_->speedForward, r.speed) << r.p;
    EXPECT_FLOAT_EQ(rig_->angX, r.ang) << r.p;
    EXPECT_FLOAT_EQ(rig_->distance, r.dist) << r.p;
    EXPECT_FLOAT_EQ(rig_->fov, r.fov) << r.p;
    EXPECT_NEAR(rig_->planeShift.y, r.shift, 1e-6f) << r.p;
  }
  // The vertical shift is read from where the intro move ended.
  ball_->compl0 = 0.5f;
  // The shift restarts its count at compl0: (0.75 - 0.5) / (1 - 0.5) = 0.5, and half of shift1 is
  // 0.1.
  progress_->SetValue(0.75f);
  ball_->Update();
  EXPECT_NEAR(rig_->planeShift.y, 0.1f, 1e-6f);
}

// The ball counts the pickups still in the scene, with the one being taken among them. Two left is
// therefore not yet the end, and one left means this is the last.
TEST_F(BallRigTest, SizeStepsGrowTheBallAndTheLastPickupMakesItPerfectOnce) {
  ball_->sizeVolumeIncrease = 0.5f;
  ball_->sizeMassIncrease = 1.5f;
  ballScript_->signalPower = 3;
  // The haptics record is global and may hold entries from earlier tests.
  platform::Haptics::Global().ClearRecord();
  engine_.CreateObject("Pickup1")->AddComponent<game::SizeIncrease>();
  platform::SceneObject* second = engine_.CreateObject("Pickup2");
  second->AddComponent<game::SizeIncrease>();
  ball_->SizeIncrease(true);
  EXPECT_FALSE(ball_->perfect) << "two pickups left";
  EXPECT_FLOAT_EQ(ball_->GetTransform().LocalScale().x, PlayerBall::ScaleAfterStep(1, 0.5f));
  EXPECT_FLOAT_EQ(body_->Mass(), 1.5f);
  // Destroyed at once rather than at the end of a frame, so the next count already finds one
  // pickup fewer.
  engine_.DestroyImmediate(second);
  ball_->SizeIncrease(true);
  EXPECT_TRUE(ball_->perfect);
  // Becoming perfect multiplies the signal power by a hundred, from 3 to 300.
  EXPECT_EQ(ballScript_->signalPower, 300);
  // The mass is multiplied, not added to: 1 * 1.5 * 1.5 = 2.25, and becoming perfect doubles it to
  // 4.5.
  EXPECT_FLOAT_EQ(body_->Mass(), 1.5f * 1.5f * 2);
  const auto& played = platform::Haptics::Global().Played();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0], platform::HapticPattern::MediumImpact);
  EXPECT_EQ(played[1], platform::HapticPattern::HeavyImpact);
}

// A second crossing must have its full effect although the ball is already marked as finished.
TEST_F(BallRigTest, EachFinishCrossingReleasesTheBallAgain) {
  auto* ballCollider = ball_->Object().AddComponent<platform::SphereCollider>();
  auto* line = engine_.CreateObject("Finish")->AddComponent<game::FinishTrigger>();
  progress_->SetValue(0.5f);
  ball_->Update();
  // The speed at half the level, 5 + 0.5 * 10 = 10, which both crossings have to restore.
  const float rolling = ball_->speedForward;
  ASSERT_GT(rolling, 0.f);
  for (int crossing = 0; crossing < 2; ++crossing) {
    SCOPED_TRACE("crossing " + std::to_string(crossing + 1));
    // Between the crossings the released ball sped up and was thrown back.
    ball_->velocity = 3 * rolling;
    body_->SetVelocity(glm::vec3(0, 0, -3 * rolling));
    line->OnTriggerEnter(*ballCollider);
    EXPECT_TRUE(ball_->finished);
    EXPECT_FLOAT_EQ(ball_->velocity, rolling);
    EXPECT_NEAR(glm::distance(body_->Velocity(), glm::vec3(0, 0, rolling)), 0.f, 1e-4f);
    // The rig loses its target, so the camera stays where it is while the ball rolls on.
    EXPECT_EQ(rig_->target.Get(), nullptr);
  }
}

TEST_F(BallRigTest, TheLastTwoPickupsTakenInOneStepMakeTheBallPerfect) {
  // Both entered in the same physics step: the first is already going when
  // the second counts what is left, so taking every pickup makes the ball
  // perfect however close together they lie.
  auto* ballCollider = ball_->Object().AddComponent<platform::SphereCollider>();
  game::SizeIncrease* pickups[2];
  for (int k = 0; k < 2; ++k) pickups[k] = engine_.CreateObject("Pickup" + std::to_string(k))->AddComponent<game::SizeIncrease>();
  // The trigger methods are called directly, with no frame in between in which the first pickup
  // could be cleared away.
  pickups[0]->OnTriggerEnter(*ballCollider);
  EXPECT_FALSE(ball_->perfect) << "one pickup left";
  pickups[1]->OnTriggerEnter(*ballCollider);
  EXPECT_TRUE(ball_->perfect);
}

}  // namespace

// --- pointer clickers ---------------------------------------------------------------

#include "game/input/projection_clicker.h"
#include "game/input/projection_clicker2.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace {

// A camera 10 units above flat ground, looking down at it, with touches fed in from a script. The
// input object is shared by the whole process, so it is reset before and after each test.
class ClickerTest : public ::testing::Test {
 protected:
  ClickerTest() : engine_(Config()) {
    havrik::InputHelper::lastFakeTouch.reset();
    Input::Current().Reset();
    // Fixes the screen size so that (500, 500) is the centre, whatever window the tests run in.
    Input::Current().SetScreenSize(1000, 1000);
    platform::SceneObject* camObj = engine_.CreateObject("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->GetTransform().SetPosition({0, 10, 0});
    camObj->GetTransform().SetEulerAngles({90, 0, 0});  // looking straight down
    camObj->AddComponent<platform::Camera>();
    platform::SceneObject* ground = engine_.CreateObject("Ground");
    // The layer that the plane mask of the second clicker has to name.
    ground->SetLayer(8);
    // The box is 1 thick, so its top face lies at height 0.
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<platform::BoxCollider>()->SetSize({100, 1, 100});
    began_ = engine_.Assets().Create<havrik::Vector2Trigger>("began");
    cursor_ = engine_.Assets().Create<havrik::Vector2InstantVariable>("cursor");
    engine_.SetInputSource(&script_);
  }
  ~ClickerTest() override {
    // The engine holds a pointer to script_, which is declared after engine_ and so destroyed
    // before it; detaching here keeps that pointer from outliving its object.
    engine_.SetInputSource(nullptr);
    Input::Current().Reset();
  }
  static platform::EngineConfig Config() {
    platform::EngineConfig c;
    c.loadContent = false;
    return c;
  }
  platform::Engine engine_;
  platform::ScriptedInput script_;
  havrik::Vector2Trigger* began_ = nullptr;
  havrik::Vector2InstantVariable* cursor_ = nullptr;
};

TEST_F(ClickerTest, ProjectionClickerPublishesTheTouchAtItsDepth) {
  auto* clicker = engine_.CreateObject("Clicker")->AddComponent<game::ProjectionClicker>();
  // Exactly the camera's height, so the projected point lands at height 0 and the live value's y
  // comes out as 0.
  clicker->distance = 10;
  clicker->cursorTarget.Reset(cursor_);
  clicker->onBegan.Reset(began_);  // onEnded unset: skipped
  // A first frame without touches: the cursor must read zero rather than a leftover position.
  engine_.Frame(1.f / 60.f);
  EXPECT_EQ(clicker->GetCursorPos(), glm::vec2(0, 0)) << "no touch";
  EXPECT_EQ(cursor_->Value(), glm::vec2(0, 0));
  // Above the screen centre, 10 units below the downward camera: a point on
  // the ground ahead (+z). The trigger carries (x, z), the live value (x, y).
  script_.PushNextFrame({InputEvent::FingerDown(0, {500, 750})});
  engine_.Frame(1.f / 60.f);
  EXPECT_NEAR(began_->Position.x, 0, 1e-3f);
  EXPECT_GT(began_->Position.y, 1.f);
  const glm::vec2 live = cursor_->Value();
  EXPECT_NEAR(live.x, 0, 1e-3f);
  EXPECT_NEAR(live.y, 0, 1e-3f);
  script_.PushNextFrame({InputEvent::FingerUp(0, {500, 750})});
  engine_.Frame(1.f / 60.f);  // an unset onEnded is skipped
}

// This clicker casts a ray at the plane instead of using a fixed depth. The ground is 10 away,
// between the 1 and 50 set here, so only the mask decides whether the ray hits.
TEST_F(ClickerTest, ProjectionClicker2CastsOntoThePlaneOrGivesZero) {
  auto* clicker = engine_.CreateObject("Clicker")->AddComponent<game::ProjectionClicker2>();
  clicker->axis = game::ProjectionClicker2::Axis::XZ;
  clicker->distance0 = 1;
  clicker->distanceMax = 50;
  clicker->planeMask = platform::LayerMask(1u << 8);
  clicker->cursorTarget.Reset(cursor_);
  clicker->onBegan.Reset(began_);
  engine_.Frame(1.f / 60.f);
  EXPECT_EQ(clicker->GetCursorPos(), glm::vec2(0, 0)) << "no touch";
  script_.PushNextFrame({InputEvent::FingerDown(0, {750, 500})});
  engine_.Frame(1.f / 60.f);
  const glm::vec2 hit = clicker->GetCursorPos();
  EXPECT_GT(hit.x, 1.f) << "right of the centre on the ground";
  // The trigger carries the same two coordinates as the cursor, since both use the chosen XZ axes.
  EXPECT_NEAR(began_->Position.x, hit.x, 1e-3f);
  EXPECT_NEAR(began_->Position.y, hit.y, 1e-3f);
  clicker->planeMask = platform::LayerMask(1u << 9);  // nothing on that layer
  // The finger is still down, so this zero comes from the missed ray and not from a missing touch.
  // A caller cannot tell the two apart, nor either of them from a hit at the origin.
  EXPECT_EQ(clicker->GetCursorPos(), glm::vec2(0, 0));
}

}  // namespace
