// A loss and its retries in the shipped play scene: the camera coasts on
// after the ball breaks and follows the new ball of a retry; every try of
// levels 1 and 2 has a live hazard; the broken ball's pieces fly through
// every collider of the hazard that broke it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_start.h"
#include "game/camera/camera_third_person.h"
#include "game/flow/gameplay_manager.h"
#include "game/play/deadly_trap.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta_app.h"
#include "havrik/blocks/simple_trigger.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/base/preference_store.h"

using game::GameplayManager;

namespace {

// Plays the shipped content's play scene through a loss and its retries. StartRolling brings up a
// new game at a chosen level and steps it until the ball rolls; a test then calls the gameplay
// manager or raises a trigger, steps frames, and reads the camera rig, the live hazards or the
// physics world. Waiting loops have a frame cap, so a state that never comes ends in a failed
// check and not in a hang.
const std::string kShipped = std::string(RS_SOURCE_DIR) + "/content";

// StartRolling replaces `engine_`, so a manager, ball or hazard pointer from one call must not be
// used after the next.
class ShippedLoss : public e2e::AppStartTest {
 protected:
  ShippedLoss() : AppStartTest("rs_shipped_loss_") {}

  // The shipped game at `level`, play pressed and the intro move over: the
  // ball rolls and the rig follows it.
  GameplayManager* StartRolling(int level) {
    // The old application goes first, because a test may call this several times and the SDK and
    // engine below are made anew.
    StopApp();
    game::QuentaApp::init(kShipped);
    engine_ = e2e::MakeEngine(kShipped, prefs_);
    // Written before the scene is loaded, so that the gameplay manager finds the level when it
    // starts; a test can confirm it through levelN.
    engine_->Preferences().SetInt("levelN_intPrefs", level);
    engine_->Preferences().Save();
    if (!engine_->Scenes().LoadSceneNow("Play")) return nullptr;
    Frames(2);
    GameplayManager* gm = GameplayManager::Existing();
    if (!gm) return nullptr;
    engine_->Assets().Find<havrik::SimpleTrigger>("onPlayPressed")->Raise(nullptr);
    // Gives up after 600 frames and still returns the manager, so a caller that depends on the
    // intro being over has to check camInitial itself.
    for (int k = 0; k < 600 && gm->camInitial; ++k) Frames(1);
    Frames(30);
    return gm;
  }
  game::CameraThirdPerson* Rig() const { return engine_->FindObjectOfType<game::CameraThirdPerson>(true); }
  // Collected anew at each call, as a restart can change which hazards are active.
  std::vector<game::DeadlyTrap*> LiveHazards() const {
    std::vector<game::DeadlyTrap*> live;
    for (game::DeadlyTrap* t : engine_->FindObjectsOfType<game::DeadlyTrap>())
      if (t->IsActiveAndEnabled()) live.push_back(t);
    return live;
  }
};

TEST_F(ShippedLoss, TheCameraCoastsOnAfterTheBallBreaksAndFollowsTheRetrysBall) {
  GameplayManager* gm = StartRolling(1);
  ASSERT_NE(gm, nullptr);
  ASSERT_FALSE(gm->camInitial);
  ASSERT_TRUE(Rig()->Enabled());
  const float speed = gm->CurrentPlayerBall()->speedForward;
  ASSERT_GT(speed, 1.f);
  // A loss with no hazard named, which is enough for a test of the camera alone.
  gm->SetToLoose(nullptr);
  // Read before any frame has passed since the loss, so the whole coast is measured.
  const float z0 = Rig()->GetTransform().Position().z;
  for (int k = 0; k < 60 * 10 && !gm->looseScreen->ActiveSelf(); ++k) Frames(1);
  ASSERT_TRUE(gm->looseScreen->ActiveSelf());
  // Slowing from the ball's speed to rest over the loss: a good part of
  // the distance the ball would have rolled in that time.
  const float coast = Rig()->GetTransform().Position().z - z0;
  // The bound is a tenth of the way at full speed: with a speed of 10 and a delay of 2 the camera
  // must move more than 2 of 20 units. Slowing evenly to rest would cover about 10, which leaves
  // room for other easings.
  EXPECT_GT(coast, 0.1f * speed * gm->endLooseDelay) << "the camera coasts on";
  const float rest = Rig()->GetTransform().Position().z;
  Frames(10);
  EXPECT_NEAR(Rig()->GetTransform().Position().z, rest, 1e-3f) << "and comes to rest";

  engine_->Assets().Find<havrik::SimpleTrigger>("onTryAgain")->Raise(nullptr);
  // The retry does not have to happen in the frame of the trigger; the try count going from 0 to 1
  // shows that it has.
  for (int k = 0; k < 120 && gm->levelTry.Value() == 0; ++k) Frames(1);
  ASSERT_EQ(gm->levelTry.Value(), 1);
  Frames(60);
  EXPECT_TRUE(Rig()->Enabled());
  // The ball is looked up again here because the retry brings a new one.
  const float ballZ = gm->curBall->GetTransform().Position().z;
  const float behind = ballZ - Rig()->GetTransform().Position().z;
  EXPECT_GT(behind, 0.f) << "the camera is behind the new ball";
  // Being behind is not enough, as a camera left where the loss ended could be that too: with a
  // rig distance of 6 the gap must stay under 13.
  EXPECT_LT(behind, 2.f * Rig()->distance + 1.f);
}

TEST_F(ShippedLoss, EveryTryOfTheFirstLevelsHasALiveHazardOfItsVariant) {
  for (int level : {1, 2}) {
    GameplayManager* gm = StartRolling(level);
    ASSERT_NE(gm, nullptr);
    ASSERT_EQ(gm->levelN.Value(), level);
    // Try 0 is the game as StartRolling left it; the later ones each follow a RestartLevel and one
    // frame.
    for (int attempt = 0; attempt < 4; ++attempt) {
      SCOPED_TRACE("level " + std::to_string(level) + " try " + std::to_string(attempt));
      const std::vector<game::DeadlyTrap*> live = LiveHazards();
      EXPECT_FALSE(live.empty());
      for (game::DeadlyTrap* t : live) {
        bool inVariant = false;
        // Climbs from the hazard to the root, so a hazard at any depth below the current variant
        // is accepted, and one under another variant is not.
        for (platform::Transform* p = &t->GetTransform(); p; p = p->Parent())
          inVariant = inVariant || &p->Object() == gm->curContentVariance.Get();
        EXPECT_TRUE(inVariant) << t->Object().Name() << ": only the variant's hazards are live";
      }
      gm->RestartLevel();
      Frames(1);
    }
  }
}

TEST_F(ShippedLoss, TheBrokenBallsPiecesIgnoreEveryColliderOfTheHazard) {
  GameplayManager* gm = StartRolling(3);
  ASSERT_NE(gm, nullptr);
  const std::vector<game::DeadlyTrap*> live = LiveHazards();
  ASSERT_FALSE(live.empty());
  platform::SceneObject& hazard = live.front()->Object();
  const std::vector<platform::Collider*> hazardColliders = hazard.GetComponentsInChildren<platform::Collider>(true);
  ASSERT_GE(hazardColliders.size(), 2u) << "the shipped hazards carry a box of their own and one on a child";
  // Fetched before the loss, while the current ball is still the whole one.
  platform::SceneObject* pieces = gm->CurrentPlayerBall()->ballDestroyed.Get();
  ASSERT_NE(pieces, nullptr);
  // The hazard is handed over here, unlike in the camera test, since its colliders are the ones
  // the pieces must pass through.
  gm->SetToLoose(&hazard);
  Frames(1);
  const auto& world = engine_->System<platform::PhysicsWorld>();
  int pieceCount = 0;
  for (platform::Transform* child : pieces->GetTransform().Children()) {
    platform::Collider* pc = child->Object().GetComponent<platform::Collider>();
    if (!pc) continue;
    ++pieceCount;
    // Each piece is checked against each collider: with 2 colliders and 5 pieces that makes 10
    // pairs, so ignoring just the hazard's own box would fail.
    for (platform::Collider* hc : hazardColliders)
      EXPECT_TRUE(world.GetIgnoreCollision(*hc, *pc)) << child->Object().Name() << " and " << hc->Object().Name();
  }
  // Without this the test would pass with nothing checked if no piece had a collider.
  EXPECT_GT(pieceCount, 0);
}

}  // namespace
