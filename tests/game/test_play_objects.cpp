// Bricks landing, shrinking and bursting; coins landing; the striking
// ball's sweeps; hazards, pickups and the finish line.
#include "game/play/deadly_trap.h"
#include "game/play/finish_trigger.h"
#include "game/play/shooter.h"
#include "game/play/size_increase.h"
#include "havrik/blocks/typed_variables.h"
#include "havrik/core/singleton_host.h"
#include "pinata_fixture.h"
#include "platform/base/haptics.h"

using namespace game;
using pinata_test::PinataTest;

namespace {

// --- bricks -----------------------------------------------------------------

TEST_F(PinataTest, LooseBrickStartsItsShrinkOnceOnItsFirstGroundContact) {
  PinjattaScript* pig = MakePinata(2, 0);
  // Wake knocks the brick out of the shell: the shell brick stays behind and refers to a loose
  // twin. From here on the contacts and ticks go to the twin.
  pig->Wake(Brick(pig, 0));
  BrickScript* twin = Brick(pig, 0)->twin.Get();
  // A starting scale other than 1 shows whether the shrink multiplies the brick's own scale or
  // sets an absolute one.
  twin->GetTransform().SetLocalScale({2, 2, 2});
  twin->OnContact(Layer("Brick"));  // bounces off something else: keeps falling
  EXPECT_FALSE(twin->fallen);
  twin->OnContact(Layer("Ground"));
  EXPECT_TRUE(twin->fallen);
  EXPECT_FLOAT_EQ(twin->delayTime, 0.55f);
  EXPECT_FLOAT_EQ(twin->szTime, 0.5f);
  twin->Tick(0.5f, -10);  // still waiting
  EXPECT_EQ(twin->GetTransform().LocalScale(), glm::vec3(2));
  // If the second landing took the starting scale again, sc0 would become 3; it must keep the 2 of
  // the first landing.
  twin->GetTransform().SetLocalScale({3, 3, 3});
  twin->OnContact(Layer("Ground"));  // a second landing changes nothing
  EXPECT_EQ(twin->sc0, glm::vec3(2));
  // The ticks add up to 0.8 s, of which 0.55 s were delay. The result is 1.5, worked out from the
  // stored 2, so the 3 set by hand is overwritten.
  twin->Tick(0.3f, -10);  // 0.25 s into the shrink: t = 0.5, scale × (1 − t²)
  EXPECT_NEAR(twin->GetTransform().LocalScale().x, 2 * 0.75f, 1e-5f);
  // Now 1.25 s into a shrink of 0.5 s. Without a limit on t the factor would be 1 - 2.5² = -5.25,
  // a brick turned inside out; it has to stop at zero.
  twin->Tick(1.f, -10);
  EXPECT_EQ(twin->GetTransform().LocalScale(), glm::vec3(0));
  // Destruction was scheduled 1 s after landing.
  for (int i = 0; i < 4; ++i) engine.Frame(0.3f);
  // Four frames of 0.3 s make 1.2 s, past the scheduled second, and the shell brick's reference to
  // its destroyed twin reads as empty.
  EXPECT_FALSE(Brick(pig, 0)->twin);
}

TEST_F(PinataTest, ShellBricksIgnoreContactsAndLooseOnesBelowTheLineGo) {
  PinjattaScript* pig = MakePinata(2, 0);
  BrickScript* shell = Brick(pig, 1);
  shell->OnContact(Layer("Ground"));
  EXPECT_FALSE(shell->fallen);
  // The second argument is the height below which loose bricks are lost. At 100 it lies above
  // everything here, so only the brick's state decides.
  shell->Tick(0.1f, 100);  // above it all, but a shell brick is never lost
  EXPECT_FALSE(shell->Object().DestroyPending());
  pig->Wake(Brick(pig, 0));
  BrickScript* twin = Brick(pig, 0)->twin.Get();
  twin->OnContact(Layer("Ground"));
  // 0.7 s is past the 0.55 s delay, so the brick is already shrinking; being lost must still take
  // effect then.
  twin->Tick(0.7f, 100);  // lost while shrinking
  EXPECT_TRUE(twin->Object().DestroyPending());
}

TEST_F(PinataTest, DroppedPinataBricksBurstWithOnePulsePerLevel) {
  auto& haptics = platform::Haptics::Global();
  // The haptics record is global and outlives a test, so it is emptied before the counting and
  // again at the end.
  haptics.ClearRecord();
  PinjattaScript* pig = MakePinata(6, 0);
  for (const auto& b : pig->bricks) b->basis = true;
  pig->DropPinjatta();
  int bursts = 0;
  for (const auto& b : pig->bricks) {
    // DropPinjatta gives each brick a twin as well, but unlike a twin made by Wake it starts
    // frozen and needs a ground contact to come loose.
    BrickScript* twin = b->twin.Get();
    twin->OnContact(Layer("Brick"));  // not the ground: still frozen in the shell
    EXPECT_FALSE(twin->awaken);
    // The burst does several things at once: it marks the twin awake, enables its body, lifts the
    // constraints, sets the drag and takes it out of the hierarchy. It doesn't start the shrink,
    // which waits for the next contact.
    twin->OnContact(Layer("Ground"));
    EXPECT_TRUE(twin->awaken);
    EXPECT_TRUE(twin->rb->Enabled());
    EXPECT_EQ(twin->rb->Constraints(), platform::kConstraintsNone);
    EXPECT_FLOAT_EQ(twin->rb->Drag(), 0.3f);
    EXPECT_EQ(twin->GetTransform().Parent(), nullptr);
    ++bursts;
    twin->OnContact(Layer("Brick"));  // any next contact starts its shrink
    EXPECT_TRUE(twin->fallen);
    // A burst brick waits 0.05 s before shrinking, against 0.55 s for one knocked out by Wake.
    EXPECT_FLOAT_EQ(twin->delayTime, 0.05f);
  }
  EXPECT_EQ(bursts, 6);
  // Six bursts but one pulse: the first sets a flag that keeps the other five quiet.
  EXPECT_EQ(haptics.Played(), std::vector<platform::HapticPattern>{platform::HapticPattern::HeavyImpact});
  // The next level clears the flag: its first landing pulses again.
  BrickScript::dropVibration = false;
  PinjattaScript* next = MakePinata(1, 0, 1, {20, 5, 0});
  next->bricks[0]->basis = true;
  next->DropPinjatta();
  next->bricks[0]->twin->OnContact(Layer("Ground"));
  // The record was not emptied in between, so 2 is one pulse from each piñata.
  EXPECT_EQ(haptics.Played().size(), 2u);
  haptics.ClearRecord();
}

TEST_F(PinataTest, NeighboursAreTouchingBricksOrWithinTheProbeGap) {
  // Bricks 1 m wide; half diagonal r = 0.866 m, probe step 0.065 r = 5.6 cm.
  struct Row {
    float gap;
    bool neighbours;
  } rows[] = {{0.0f, true}, {0.03f, true}, {0.05f, true}, {0.08f, false}, {0.3f, false}};
  // The rows close in on the limit of 5.6 cm from both sides: a gap of 5 cm still counts as
  // touching, one of 8 cm no longer does.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.gap);
    auto* a = engine.CreateObject("A");
    auto* b = engine.CreateObject("B");
    for (auto* o : {a, b}) {
      o->SetLayer(Layer("Brick"));
      o->AddComponent<platform::BoxCollider>()->SetSize({1, 1, 1});
      // A layer mask holds one bit per layer, so the layer's index has to be shifted into place
      // first.
      o->AddComponent<BrickScript>()->brickMask = platform::LayerMask(1u << Layer("Brick"));
    }
    // Both boxes are 1 m wide and A sits at the origin, so centres 1 + gap apart leave just the
    // gap between the faces.
    b->GetTransform().SetPosition({1 + r.gap, 0, 0});
    auto* decoy = engine.CreateObject("Decoy");  // touching, but not a brick layer
    decoy->AddComponent<platform::BoxCollider>()->SetSize({1, 1, 1});
    // The decoy rests on top of A. Were it taken for a neighbour, the count would be one too high
    // in each row.
    decoy->GetTransform().SetPosition({0, 1, 0});
    BrickScript* bs = a->GetComponent<BrickScript>();
    bs->SettleConnections();
    ASSERT_EQ(bs->sideBricks.size(), r.neighbours ? 1u : 0u);
    if (r.neighbours) {
      EXPECT_EQ(bs->sideBricks[0].Get(), b->GetComponent<BrickScript>());
    }
    // The next row builds its boxes at the same places, so these must be gone at once and not at
    // the end of a frame.
    for (auto* o : {a, b, decoy}) engine.DestroyImmediate(o);
  }
}

// --- coins ------------------------------------------------------------------

TEST_F(PinataTest, CoinLandingRules) {
  PinjattaScript* pig = MakePinata(0, 3);
  pig->WakeAll();
  auto* ground = engine.CreateObject("Ground");
  ground->SetLayer(Layer("Ground"));
  CoinScript* a = Coin(pig, 0);
  CoinScript* b = Coin(pig, 1);
  CoinScript* c = Coin(pig, 2);
  // A coin takes over the fallen state from what it lands on: touching a coin that is still up
  // means nothing, touching one that has fallen counts as reaching the ground.
  b->OnContact(a->Object());  // on a coin that has not fallen
  EXPECT_FALSE(b->fallen);
  a->OnContact(ground->GetTransform().Object());
  EXPECT_TRUE(a->fallen);
  EXPECT_EQ(a->GetTransform().Parent(), nullptr);
  EXPECT_TRUE(pig->firstCoinFalls);
  EXPECT_EQ(a->GetComponent<platform::Collider>()->SharedMaterial(), gm->fallenCoinMat.Get());
  // 5 serves as a marker. A coin that reports its fall sets the piñata's timer back to 0, so an
  // unchanged 5 proves that no report came.
  pig->fallTimer = 5;
  a->OnContact(*ground);  // a second landing does not report again
  EXPECT_FLOAT_EQ(pig->fallTimer, 5);
  b->OnContact(a->Object());  // on a fallen coin
  EXPECT_TRUE(b->fallen);
  EXPECT_FLOAT_EQ(pig->fallTimer, 0);
  // Off the stand: fallen without touching the ground, left in place.
  platform::Transform* parent = c->GetTransform().Parent();
  c->GetTransform().SetPosition({0, -11, 0});
  // At a height of -11 the coin is below deadY. This path marks it as fallen but, unlike a
  // landing, leaves it under its parent.
  c->CheckFallOut(lm->deadY);
  EXPECT_TRUE(c->fallen);
  EXPECT_EQ(c->GetTransform().Parent(), parent);
}

TEST_F(PinataTest, UnsuckableCoinCountsForTheDropButIsNeverCollected) {
  PinjattaScript* pig = MakePinata(0, 2, 1);
  // At 1 the whole worth W must come down before the level ends; a smaller share could end it with
  // the first coin.
  gm->moneyToEndLevel = 1.f;
  Coin(pig, 0)->unsuckable = true;
  Coin(pig, 0)->fallen = true;
  // The strike is set by hand, since no ball hits this piñata.
  pig->collisionHappened = pig->waveChecked = true;
  pig->SucktionEnabled();
  // One fallen coin out of W = 2 is not enough, and since it can't be sucked in it must not be
  // marked as added either.
  pig->Tick(0.2f, 0.2f);
  EXPECT_FALSE(Coin(pig, 0)->added);
  EXPECT_FALSE(gm->ended);
  Coin(pig, 1)->fallen = true;  // 1 unsuckable + 1 fallen = 2 = W
  pig->Tick(0.2f, 0.4f);
  EXPECT_TRUE(gm->ended);
  EXPECT_FALSE(Coin(pig, 0)->added);
}

// --- the striking ball --------------------------------------------------------

TEST(StrikingBall, SweepRadiusTable) {
  struct Row {
    float scale, blowness;
    bool perfect;
    float bricks, coins;
  } rows[] = {
      {1, 1, false, 1.68f, 3.45f},
      {1, 1, true, 2.24f, 4.8f},
      {2, 1.5f, false, 2 * 1.5f * 1.68f, 2 * 2 * 1.5f * 1.725f},
      {0.5f, 1.5f, true, 0.5f * 1.5f * 2.24f, 2 * 0.5f * 1.5f * 2.4f},
  };
  // Both radii grow in proportion to scale and blowness. A perfect shot swaps the factor, 1.68 for
  // 2.24 with bricks and 1.725 for 2.4 with coins, and the coin radius is doubled on top. The last
  // row gives 0.5 * 1.5 * 2.24 = 1.68 for bricks and 2 * 0.5 * 1.5 * 2.4 = 3.6 for coins.
  for (const Row& r : rows) {
    EXPECT_FLOAT_EQ(BallScript::BrickSweepRadius(r.scale, r.blowness, r.perfect), r.bricks);
    EXPECT_FLOAT_EQ(BallScript::CoinSweepRadius(r.scale, r.blowness, r.perfect), r.coins);
  }
}

TEST_F(PinataTest, StrikeSignalAddsTruncatedSizeSteps) {
  platform::SceneObject* ball = MakeBall();
  BallScript* bs = ball->GetComponent<BallScript>();
  auto* size = engine.Assets().Create<havrik::IntegerVariable>();
  bs->size = size;
  bs->signalPower = 4;
  struct Row {
    int steps;
    float perStep;
    int signal;
  } rows[] = {{3, 0.5f, 5}, {0, 0.5f, 4}, {5, 0.3f, 5}, {7, 1.f, 11}};
  // The product is truncated as a whole and then added to the power of 4: 5 steps of 0.3 make 1.5,
  // so 1 is added. Truncating each step first would add nothing.
  for (const Row& r : rows) {
    size->SetValue(r.steps);
    bs->signalWithSize = r.perStep;
    EXPECT_EQ(bs->StrikeSignal(), r.signal) << r.steps << " × " << r.perStep;
  }
}

// Sets a ball at height 1 flying along +z at 10 m/s towards a piñata 4 m ahead. The pointers are
// null until SetUpStrike has run, so a test calls it first; calling it again builds a second pair
// and leaves the first for the caller to destroy.
struct StrikeTest : PinataTest {
  PinjattaScript* pig = nullptr;
  platform::SceneObject* ball = nullptr;
  BallScript* bs = nullptr;
  void SetUpStrike(int coins = 0) {
    pig = MakePinata(3, coins, 1, {0, 1, 4});
    for (const auto& b : pig->bricks) b->basis = false;
    ball = MakeBall({0, 1, 0});
    bs = ball->GetComponent<BallScript>();
    // The strike takes its impulse from prevVel and not from the body. The tests call the sweep
    // directly without running a frame, so the field is filled by hand.
    bs->prevVel = {0, 0, 10};
    ball->GetComponent<platform::Rigidbody>()->SetVelocity({0, 0, 10});
    // A mass other than 1 makes the drop to 1 after a sweep visible.
    ball->GetComponent<platform::Rigidbody>()->SetMass(5);
    pig->_rb->SetConstraints(platform::kFreezeAll);
    pig->GetTransform().SetPosition({0, 1, 4});
    engine.System<platform::PhysicsWorld>();
  }
};

TEST_F(StrikeTest, SweepOfOnlyKnockedOutBricksStrikesNothingButLightensTheBall) {
  SetUpStrike();
  for (const auto& b : pig->bricks) pig->Wake(b.Get());
  // Their twins flew off; put the hidden shell back in the path by showing it
  // as knocked out (the sweep must skip it).
  for (const auto& b : pig->bricks) b->Object().SetActive(true);
  bs->Check();
  // once marks a strike that has happened. It stays false here, so a sweep that finds only awake
  // bricks doesn't use up the ball's strike.
  EXPECT_FALSE(bs->once);
  EXPECT_FALSE(pig->collisionHappened);
  // The ball is made lighter even though nothing was struck, but it does not shatter.
  EXPECT_FLOAT_EQ(ball->GetComponent<platform::Rigidbody>()->Mass(), 1.f);
  EXPECT_TRUE(ball->GetComponent<PlayerBall>()->Enabled());
}

TEST_F(StrikeTest, OneSweepStrikesEveryBrickInItsPathAndShattersOnce) {
  SetUpStrike();
  auto& haptics = platform::Haptics::Global();
  haptics.ClearRecord();
  bs->Check();
  EXPECT_TRUE(bs->once);
  EXPECT_TRUE(bs->raycasted);
  EXPECT_TRUE(pig->collisionHappened);
  int knocked = 0;
  // awaken is a bool, so adding it counts the bricks knocked out.
  for (const auto& b : pig->bricks) knocked += b->awaken;
  EXPECT_GE(knocked, 1);
  EXPECT_EQ(pig->hitImpulse, glm::vec3(0, 0, 100));  // hitPower × prevVel
  EXPECT_EQ(haptics.Played(), std::vector<platform::HapticPattern>{platform::HapticPattern::HeavyImpact});
  EXPECT_FALSE(ball->GetComponent<PlayerBall>()->Enabled());  // shattered
  EXPECT_FLOAT_EQ(ball->GetComponent<platform::Rigidbody>()->Mass(), 1.f);
  // once is set now, so the second sweep must return without striking or pulsing again.
  bs->Check();  // struck once: no second strike, no second pulse
  EXPECT_EQ(haptics.Played().size(), 1u);
  haptics.ClearRecord();
}

TEST_F(StrikeTest, ExplosionPushesNothingButStillShatters) {
  SetUpStrike();
  bs->explosion = true;
  // Explosion and a perfect shot are both switched on; the single pulse expected is then a
  // Warning, where the plain strike above gave a HeavyImpact.
  ball->GetComponent<PlayerBall>()->perfect = true;
  auto& haptics = platform::Haptics::Global();
  haptics.ClearRecord();
  bs->Check();
  EXPECT_TRUE(bs->once);
  EXPECT_FALSE(pig->collisionHappened);
  for (const auto& b : pig->bricks) EXPECT_FALSE(b->awaken);
  EXPECT_EQ(haptics.Played(), std::vector<platform::HapticPattern>{platform::HapticPattern::Warning});
  EXPECT_FALSE(ball->GetComponent<PlayerBall>()->Enabled());
  haptics.ClearRecord();
}

TEST_F(StrikeTest, TheCoinSweepFlingsTheCoinsItFindsBackAtTheBall) {
  // Thrown back against the ball's run (0.3 of its velocity) with a random
  // spread of a tenth of its speed, all times coinHitPower; an explosion
  // flings none. Either way the coins' material turns bouncy.
  for (bool explosion : {false, true}) {
    SCOPED_TRACE(explosion ? "explosion" : "strike");
    SetUpStrike(4);
    bs->explosion = explosion;
    bs->coinHitPower = 2;
    bs->rayLength = 10;  // the hoard hangs 6 m ahead
    pig->WakeAll();
    // Without gravity any velocity found on the coins comes from the sweep, and the explosion case
    // can ask for exactly zero.
    for (int i = 0; i < 4; ++i) Coin(pig, i)->GetComponent<platform::Rigidbody>()->SetUseGravity(false);
    // The bounce is put back to 0 in each round; otherwise the second would pass on the 0.7 left
    // by the first.
    gm->coinMat->bounciness = 0;
    bs->CheckCoins();
    EXPECT_TRUE(bs->onceCoins);
    EXPECT_FLOAT_EQ(gm->coinMat->bounciness, 0.7f);
    std::vector<glm::vec3> flung;
    for (int i = 0; i < 4; ++i) flung.push_back(Coin(pig, i)->GetComponent<platform::Rigidbody>()->Velocity());
    for (const glm::vec3& v : flung) {
      if (explosion) {
        EXPECT_EQ(v, glm::vec3(0.f));
        continue;
      }
      // The ball flies at 10, so a coin gets -0.3 * 10 = -3 along z and a spread of up to 0.1 * 10
      // = 1. Times the power of 2 that is between -8 and -4 along z and at most 2 sideways.
      EXPECT_GE(v.z, 2 * (-3.f - 1.f));
      EXPECT_LE(v.z, 2 * (-3.f + 1.f));
      EXPECT_LE(glm::length(glm::vec2(v.x, v.y)), 2 * 1.f + 1e-4f);
    }
    if (!explosion) {
      EXPECT_NE(flung[0], flung[1]) << "each coin gets its own spread";
    }
    // Removes the piñata together with its parent, so the next round's sweep can't find this
    // round's coins.
    engine.DestroyImmediate(&pig->GetTransform().Parent()->Object());
    engine.DestroyImmediate(ball);
  }
}

TEST_F(PinataTest, TheDroppedPinatasRopeHangsFromItsLastSegmentAndItsEndWhips) {
  PinjattaScript* pig = MakePinata(2, 0);
  platform::SceneObject* rope = pig->rope.Get();
  ASSERT_NE(rope, nullptr);
  constexpr int kSegments = 4;
  for (int i = 0; i < kSegments; ++i) {
    auto* seg = engine.CreateObject("Seg" + std::to_string(i), &rope->GetTransform());
    // The segments are stacked upwards in child order, so child 0 is the bottom end and the last
    // child the top one.
    seg->GetTransform().SetLocalPosition({0, 0.5f * float(i), 0});
    seg->AddComponent<platform::SphereCollider>()->SetRadius(0.1f);
  }
  engine.Frame(0.02f);
  // Taken before the drop, as the place the top segment must still hold afterwards.
  const glm::vec3 held = rope->GetTransform().GetChild(kSegments - 1)->Position();
  pig->DropPinjatta();
  EXPECT_EQ(rope->GetTransform().Parent(), nullptr) << "the rope leaves the piñata";
  std::vector<platform::Rigidbody*> bodies;
  for (int i = 0; i < kSegments; ++i) {
    SCOPED_TRACE("segment " + std::to_string(i));
    platform::SceneObject& seg = rope->GetTransform().GetChild(i)->Object();
    auto* body = seg.GetComponent<platform::Rigidbody>();
    auto* joint = seg.GetComponent<platform::ConfigurableJoint>();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(joint, nullptr);
    bodies.push_back(body);
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_EQ(body->Constraints(), platform::kConstraintsNone);
    EXPECT_EQ(joint->xMotion, platform::JointMotion::Locked);
    EXPECT_EQ(joint->zMotion, platform::JointMotion::Locked);
    EXPECT_EQ(joint->angularYMotion, platform::JointMotion::Free);
    // The end whips: the two loose segments are thrown, the others are not.
    EXPECT_EQ(glm::length(body->Velocity()) > 0.f, i <= 1);
    EXPECT_LE(glm::length(body->Velocity()), 25.f * 2.2f + 1e-3f);
  }
  for (int i = 0; i + 1 < kSegments; ++i)
    EXPECT_EQ(rope->GetTransform().GetChild(i)->Object().GetComponent<platform::ConfigurableJoint>()->connectedBody.Get(),
              bodies[size_t(i) + 1])
        << "segment " << i << " hangs from the next";
  // A joint with no connected body is fixed to the world, which is what keeps the rope up once the
  // piñata has left it.
  EXPECT_EQ(rope->GetTransform().GetChild(kSegments - 1)->Object().GetComponent<platform::ConfigurableJoint>()->connectedBody.Get(),
            nullptr)
      << "the last one from the world";
  // 0.6 s of simulation: long enough for the bottom to swing away while the top must stay within 5
  // cm.
  for (int k = 0; k < 30; ++k) engine.Frame(0.02f);
  EXPECT_LT(glm::distance(rope->GetTransform().GetChild(kSegments - 1)->Position(), held), 0.05f) << "it stays held";
  EXPECT_GT(glm::distance(rope->GetTransform().GetChild(0)->Position(), glm::vec3(0, 5, 0)), 0.05f) << "the end moves";
}

TEST_F(StrikeTest, LandingOnTheGroundAfterTheFinishMarksThePinataStruck) {
  SetUpStrike();
  // The same contact is sent twice, before and after the finish, so the finished flag alone makes
  // the difference.
  bs->OnContact(Layer("Ground"));
  EXPECT_FALSE(pig->collisionHappened);  // not finished yet
  ball->GetComponent<PlayerBall>()->finished = true;
  bs->OnContact(Layer("Ground"));
  EXPECT_TRUE(pig->collisionHappened);
  EXPECT_TRUE(pig->waveChecked);
}

// --- hazards, pickups, finish ----------------------------------------------------

TEST_F(PinataTest, OnlyTheBallTriggersHazardsPickupsAndTheFinish) {
  auto* trap = engine.CreateObject("Trap")->AddComponent<DeadlyTrap>();
  auto* pickup = engine.CreateObject("Pickup")->AddComponent<SizeIncrease>();
  auto* other = engine.CreateObject("Crate");
  auto* col = other->AddComponent<platform::BoxCollider>();
  trap->Touched(*other);
  pickup->OnTriggerEnter(*col);
  EXPECT_FALSE(gm->endedLost);
  EXPECT_FALSE(pickup->Object().DestroyPending());
  auto* finish = engine.CreateObject("Finish")->AddComponent<FinishTrigger>();
  finish->OnTriggerEnter(*col);
  platform::SceneObject* ball = MakeBall();
  auto* ballCol = ball->GetComponent<platform::SphereCollider>();
  // The ball is told apart by its object, reached through the collider; the crate's collider above
  // had no effect on the pickup.
  pickup->OnTriggerEnter(*ballCol);
  EXPECT_TRUE(pickup->Object().DestroyPending());
}

TEST_F(PinataTest, ShooterFiresTowardsTheAimAndAtItselfWithNoSpeed) {
  engine.CreateObject("Host")->AddComponent<havrik::SingletonHost>();
  auto* proto = engine.CreateObject("Shot");
  proto->AddComponent<platform::SphereCollider>()->SetRadius(0.2f);
  proto->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
  proto->SetActive(false);
  auto* trig = engine.Assets().Create<havrik::SimpleTrigger>();
  auto* aim = engine.Assets().Create<havrik::Vector2Variable>();
  auto* host = engine.CreateObject("Shooter");
  // The object stays inactive until all fields are filled, so whatever the shooter does on
  // activation finds its trigger and its aim in place.
  host->SetActive(false);
  host->GetTransform().SetPosition({0, 0, 0});
  auto* shooter = host->AddComponent<Shooter>();
  shooter->ballSpeed = 5;
  shooter->ballTemplate = proto;
  shooter->cursord = aim;
  shooter->clickDown = trig;
  host->SetActive(true);
  // The aim's x and y become the world's x and z. (3, 4) has length 5, the same as ballSpeed, so
  // the shot's velocity comes out as (3, 0, 4).
  aim->SetValue({3, 4});
  trig->Raise();
  // An aim at the shooter itself has no direction, and normalizing it would yield NaN. The shot
  // still has to appear, but at rest.
  aim->SetValue({0, 0});
  trig->Raise();
  std::vector<glm::vec3> speeds;
  // Shots are recognised by a name that begins like the template's. The template itself is
  // inactive and drops out, which leaves two. The checks below rely on the first shot being listed
  // first.
  for (auto* rb : engine.FindObjectsOfType<platform::Rigidbody>())
    if (rb->Object().Name().rfind("Shot", 0) == 0 && rb->Object().ActiveInHierarchy())
      speeds.push_back(rb->Velocity());
  ASSERT_EQ(speeds.size(), 2u);
  EXPECT_NEAR(glm::distance(speeds[0], glm::vec3(3, 0, 4)), 0, 1e-4f);
  EXPECT_EQ(speeds[1], glm::vec3(0));
}

}  // namespace
