// The ball's looks and the game's effects in the shipped play scene: a loss
// shows the shattered ball (its pieces thrown, not shot out of the ball by
// its own collider) with the visual, trail and size number hidden; a size
// step clones the rising number onto the camera rig and a growth puff that
// rides with the ball; a perfect ball turns gold, sparks and drops its
// number; a win throws confetti in front of the camera; a
// collected coin shows its value above it; the wind blows only while the
// ball rolls.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "game/camera/camera_third_person.h"
#include "game/flow/gameplay_manager.h"
#include "game/input/three_fingers_enabler.h"
#include "game/play/coin_script.h"
#include "game/play/pinjatta_script.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta.h"
#include "havrik/blocks/input_helper.h"
#include "havrik/blocks/simple_trigger.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/text_mesh.h"
#include "platform/render/trail_renderer.h"

using game::GameplayManager;
using game::PlayerBall;
using platform::SceneObject;

namespace {

// Length of one simulated frame in seconds. The frame counts in the tests turn into time through
// it: 90 frames are 1.5 s before any slowdown of the game's clock.
constexpr float kStep = 1.f / 60.f;

class ShippedBallEffects : public ::testing::Test {
 protected:
  // Clears the state that lives outside the engine (the finger menu flag, the fake touch, the SDK,
  // the input) before an engine is built, so no test starts from what another left. A failed
  // ASSERT here keeps the test body from running, so the bodies use the manager and the ball
  // without checking them again.
  void SetUp() override {
    // Process id and test name together keep runs side by side, and tests within one run, from
    // sharing a preferences file.
    dir_ = (std::filesystem::temp_directory_path() /
            ("rs_ball_fx_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    std::filesystem::create_directories(dir_);
    game::ThreeFingersEnabler::menuEnabled = false;
    havrik::InputHelper::lastFakeTouch.reset();
    game::Quenta::Reset();
    game::Quenta::init(game::QuentaConfig{});
    platform::Input::Current().Reset();
    platform::Input::Current().SetScreenSize(1080, 1920);
    platform::EngineConfig c;
    c.contentRoot = std::string(RS_SOURCE_DIR) + "/content";
    c.preferencesPath = dir_ + "/prefs.json";
    engine_ = std::make_unique<platform::Engine>(c);
    ASSERT_TRUE(engine_->ContentOk());
    ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
    Frames(2);
    ASSERT_NE(Gm(), nullptr);
    ASSERT_NE(Ball(), nullptr);
  }
  void TearDown() override {
    // The engine goes first, so nothing of it is still alive when the SDK and input are reset and
    // its preferences folder is deleted.
    engine_.reset();
    game::Quenta::Reset();
    platform::Input::Current().Reset();
    std::filesystem::remove_all(dir_);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->Frame(kStep);
  }
  // Presses play and lets the intro move end, so the ball rolls.
  void Roll(float seconds) {
    // Raises the play event's asset itself, so these tests depend on neither the button nor the
    // pointer input.
    engine_->Assets().Find<havrik::SimpleTrigger>("onPlayPressed")->Raise(nullptr);
    // The cast drops the fraction, so a quotient that rounds to just under 60 gives 59 frames for
    // one second.
    Frames(static_cast<int>(seconds / kStep));
  }
  GameplayManager* Gm() const { return engine_->FindObjectOfType<GameplayManager>(); }
  PlayerBall* Ball() const { return Gm()->CurrentPlayerBall(); }
  platform::Transform* Rig() const {
    auto* rig = engine_->FindObjectOfType<game::CameraThirdPerson>(true);
    return rig ? &rig->GetTransform() : nullptr;
  }
  // Viewport x and y run from 0 to 1 across the picture. The depth test is needed as well, since a
  // point behind the camera can still project between 0 and 1: (0.5, 0.5, -2) is refused.
  static bool InView(const platform::Camera& cam, glm::vec3 world) {
    const glm::vec3 v = cam.WorldToViewportPoint(world);
    return v.z > 0 && v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1;
  }

  std::string dir_;
  std::unique_ptr<platform::Engine> engine_;
};

TEST_F(ShippedBallEffects, ALossShowsTheShatteredBallAndHidesTheRest) {
  Roll(1.5f);
  PlayerBall* pb = Ball();
  ASSERT_TRUE(pb->Enabled());
  SceneObject* pieces = pb->ballDestroyed.Get();
  ASSERT_NE(pieces, nullptr);
  // The pieces must be hidden before the loss, or seeing them afterwards would prove nothing.
  ASSERT_FALSE(pieces->ActiveInHierarchy());
  ASSERT_GE(pieces->GetTransform().ChildCount(), 6u);
  ASSERT_NE(pb->trail.Get(), nullptr);
  EXPECT_GT(pb->trail->PositionCount(), 2) << "the rolling ball leaves no trail";
  // The size number is the parent of the rising number, so it is reached from there.
  SceneObject* number = &pb->numberUp->GetTransform().Parent()->Object();
  ASSERT_TRUE(number->ActiveInHierarchy());
  // Place and speed are noted before the loss, as the reference for the pieces' throw and spread.
  const glm::vec3 at = pb->GetTransform().Position();
  // The expected throw is 1.3 times the forward speed plus a small lift. With a speed of 10 it is
  // (0, 2.1, 13), about 13.2 long, so a piece may differ from it by up to about 6.6 below.
  const glm::vec3 throwV = glm::vec3(0, 0, 1) * pb->speedForward * 1.3f + glm::vec3(0, 2.1f, 0);

  Gm()->SetToLoose(nullptr);
  Frames(3);  // time runs at 0.3: about one physics step
  EXPECT_TRUE(pieces->ActiveInHierarchy());
  EXPECT_FALSE(pb->ballVisual->ActiveInHierarchy());
  EXPECT_FALSE(pb->trail->Enabled());
  EXPECT_FALSE(number->ActiveInHierarchy());
  for (platform::Transform* child : pieces->GetTransform().Children()) {
    SCOPED_TRACE(child->Object().Name());
    auto* r = child->Object().GetComponent<platform::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->IsActiveAndEnabled());
    auto* rb = child->Object().GetComponent<platform::Rigidbody>();
    ASSERT_NE(rb, nullptr);
    // Thrown on with the ball's run, not blown apart by the ball's own collider.
    EXPECT_LT(glm::length(rb->Velocity() - throwV), 0.5f * glm::length(throwV));
  }
  Frames(90);
  // Keeps the farthest piece's distance from where the ball was lost: one piece beyond 1 is enough
  // for the lower bound, while the upper bound of 30 holds for every piece.
  float spread = 0;
  for (platform::Transform* child : pieces->GetTransform().Children())
    spread = std::max(spread, glm::distance(child->Position(), at));
  EXPECT_GT(spread, 1.f) << "the pieces do not fly apart";
  EXPECT_LT(spread, 30.f);
}

TEST_F(ShippedBallEffects, ASizeStepRaisesTheNumberOnTheRigAndPuffsAroundTheBall) {
  Roll(1.f);
  PlayerBall* pb = Ball();
  // Count and trail width are taken before the step, since both checks below are relative to them.
  const size_t before = engine_->FindObjectsOfType<platform::ParticleSystem>().size();
  const float width = pb->trail->startWidth;
  pb->SizeIncrease(false);
  Frames(2);
  // The clone of the number rides with the rig and shows its text.
  platform::Transform* rig = Rig();
  ASSERT_NE(rig, nullptr);
  // Matched by part of the name, so a suffix on the clone does not matter; an inactive match is
  // passed over.
  bool number = false;
  for (platform::Transform* child : rig->Children())
    if (child->Object().Name().find("NumberUp") != std::string::npos && child->Object().ActiveInHierarchy()) {
      number = true;
      auto* text = child->Object().GetComponentInChildren<platform::TextMesh>();
      ASSERT_NE(text, nullptr);
      EXPECT_FALSE(text->text.empty());
    }
  EXPECT_TRUE(number) << "no rising number on the camera rig";
  // The puff is a live effect under the ball.
  auto now = engine_->FindObjectsOfType<platform::ParticleSystem>();
  EXPECT_GT(now.size(), before);
  // A system counts only if it hangs directly on the ball and has live particles, so an idle one
  // there is not taken for the puff.
  bool puff = false;
  for (platform::ParticleSystem* ps : now)
    if (ps->GetTransform().Parent() == &pb->GetTransform() && ps->ParticleCount() > 0) puff = true;
  EXPECT_TRUE(puff) << "no growth puff around the ball";
  EXPECT_FLOAT_EQ(pb->trail->startWidth, width * 1.05f);
  Frames(130);  // both are gone after 2 s
  // Only the name is looked at, so a number that was merely hidden and left on the rig fails too.
  for (platform::Transform* child : rig->Children())
    EXPECT_EQ(child->Object().Name().find("NumberUp"), std::string::npos);
}

TEST_F(ShippedBallEffects, APerfectBallTurnsGoldSparksAndDropsItsNumber) {
  Roll(1.f);
  PlayerBall* pb = Ball();
  auto* number = pb->numberUp->GetTransform().Parent()->Object().GetComponent<platform::TextMesh>();
  ASSERT_NE(number, nullptr);
  // The text is checked before the change, so the empty text afterwards is known to come from
  // turning perfect.
  EXPECT_EQ(number->text, "1");
  pb->GoPerfect();
  Frames(10);
  EXPECT_EQ(number->text, "") << "the size number still shows on a perfect ball";
  auto* low = pb->ballVisual->FindChild("BallLowPoly")->GetComponent<platform::MeshRenderer>();
  // Compares the material objects themselves, so a copy that looks the same would not pass.
  EXPECT_EQ(low->SharedMaterial(), pb->perfectMaterial.Get());
  auto* sparks = pb->perfectEffect->GetComponent<platform::ParticleSystem>();
  ASSERT_NE(sparks, nullptr);
  EXPECT_TRUE(sparks->IsActiveAndEnabled());
  EXPECT_GT(sparks->ParticleCount(), 0);
}

TEST_F(ShippedBallEffects, AWinThrowsConfettiInFrontOfTheCamera) {
  Roll(1.f);
  platform::Camera* cam = platform::Camera::Main();
  ASSERT_NE(cam, nullptr);
  Gm()->PinjattaDropped();
  Frames(20);
  int visible = 0, alive = 0;
  for (platform::ParticleSystem* ps : engine_->FindObjectsOfType<platform::ParticleSystem>()) {
    // Climbs to the topmost transform, so a system at any depth under the rig or the ball is
    // recognised. This relies on both being scene roots: given a parent, their own particles would
    // be counted as confetti.
    platform::Transform* root = &ps->GetTransform();
    while (root->Parent()) root = root->Parent();
    if (root == Rig() || root == &Ball()->GetTransform()) continue;  // the templates and the wind
    if (ps->ParticleCount() == 0) continue;
    ++alive;
    // Adds up particles over all the remaining systems: two bursts with 30 in view each give 60,
    // which passes the limit of 40.
    for (const auto& p : ps->Particles()) visible += InView(*cam, p.position) ? 1 : 0;
  }
  EXPECT_GE(alive, 1) << "no confetti after the win";
  EXPECT_GT(visible, 40) << "the confetti is not in the camera's view";
}

TEST_F(ShippedBallEffects, ACollectedCoinShowsItsValueAboveIt) {
  game::PinjattaScript* pig = Gm()->piggy.Get();
  ASSERT_NE(pig, nullptr);
  ASSERT_FALSE(pig->coins.empty());
  game::CoinScript* coin = pig->coins.front().Get();
  // Read before the coin is collected, so the label's height is measured from where the coin lay.
  const glm::vec3 at = coin->GetTransform().Position();
  Gm()->AddCoin(coin);
  Frames(1);
  platform::TextMesh* label = nullptr;
  // The label is found by its text alone: a coin worth 5 is looked for as "+5".
  const std::string plusValue = std::string("+").append(std::to_string(coin->value));
  for (platform::TextMesh* t : engine_->FindObjectsOfType<platform::TextMesh>())
    if (t->text == plusValue) label = t;
  ASSERT_NE(label, nullptr) << "no plus-value label";
  EXPECT_GT(label->GetTransform().Position().y, at.y + 1.f);
  // With the frame above this makes 201 frames, or 3.35 s, just past the label's life.
  Frames(200);
  // Searches afresh instead of reading the label pointer, which may no longer be valid once the
  // label is destroyed.
  for (platform::TextMesh* t : engine_->FindObjectsOfType<platform::TextMesh>())
    EXPECT_NE(t->text, plusValue) << "the label outlives its 3 s";
}

TEST_F(ShippedBallEffects, TheWindBlowsWhileTheBallRollsAndStopsAtTheFinish) {
  platform::ParticleSystem* wind = Gm()->globalWind.Get();
  ASSERT_NE(wind, nullptr);
  // The wind must be still before play, so that finding it on later is due to the roll.
  EXPECT_FALSE(wind->IsPlaying());
  Roll(3.f);  // past the intro move
  // Stops here if the intro move has not ended, as the wind checks below would then say nothing
  // about a rolling ball.
  ASSERT_FALSE(Gm()->camInitial);
  EXPECT_TRUE(wind->IsPlaying());
  EXPECT_GT(wind->ParticleCount(), 0);
  Ball()->GoFinish();
  Frames(1);
  EXPECT_FALSE(wind->IsPlaying());
}

}  // namespace
