// The level's bookkeeping and verdict: money, percentages and the smiley as
// coins are collected, the win when the piñata drops, the loss on a hazard,
// strikes and the fog smack, and breaking the player ball.
#include "game/play/deadly_trap.h"
#include "pinata_fixture.h"
#include "platform/base/haptics.h"
#include "platform/render/render_settings.h"

using namespace game;
using pinata_test::PinataTest;

namespace {

TEST_F(PinataTest, MoneyPercentagesAndFacesAsCoinsAreCollected) {
  GiveSmiley();
  // Equal entries fix the value of a coin at 2. They must be set before MakePinata, because
  // assembly hands out the values and adds up the money.
  gm->coinValues = {2, 2};
  PinjattaScript* pig = MakePinata(0, 50, 2);  // W = 0.8 × 100 = 80
  for (int i = 0; i < 10; ++i) gm->AddCoin(Coin(pig, i));
  // Ten coins of 2 make 20, and 20 of the 80 needed is 0.25, while the coin percentage is taken
  // over all 50 coins: 10 / 50 = 0.2. A share of 0.25 lies between 0.2 and 0.4, which is face 1.
  EXPECT_EQ(gm->money.Value(), 20);
  EXPECT_FLOAT_EQ(gm->moneyPercentage.Value(), 0.25f);
  EXPECT_EQ(gm->moneyPercentageInt.Value(), 25);
  EXPECT_EQ(gm->coinsAmount.Value(), 10);
  EXPECT_FLOAT_EQ(gm->coinsPercentage.Value(), 0.2f);
  EXPECT_EQ(Face(), 1);
  EXPECT_TRUE(Coin(pig, 0)->added);
  EXPECT_FALSE(Coin(pig, 0)->Object().ActiveSelf());
  EXPECT_NE(gm->smileyBack->color, platform::Color::White());
  // Thirty more coins bring the money to exactly 80. The share reaches 1 with ten coins still out,
  // so the full face and the plain white background depend on the money needed, not on the coin
  // count.
  for (int i = 10; i < 40; ++i) gm->AddCoin(Coin(pig, i));
  EXPECT_FLOAT_EQ(gm->moneyPercentage.Value(), 1.f);
  EXPECT_EQ(gm->moneyPercentageInt.Value(), 100);
  EXPECT_EQ(Face(), 5);
  EXPECT_EQ(gm->smileyBack->color, platform::Color::White());
  EXPECT_FALSE(gm->smileyBack->material);
  EXPECT_FLOAT_EQ(gm->coinsPercentage.Value(), 0.8f);
  for (int i = 40; i < 50; ++i) gm->AddCoin(Coin(pig, i));
  EXPECT_FLOAT_EQ(gm->moneyPercentage.Value(), 1.f);  // capped
  EXPECT_EQ(gm->points.Value(), 100);
}

TEST_F(PinataTest, FaceBoundaries) {
  GiveSmiley();
  struct Row {
    // Each bound belongs to the higher face: 0.199 is still face 0 and 0.2 is already face 1. The
    // last face needs 0.999 rather than 1, so a share that falls just short through rounding still
    // gets it.
    float p;
    int face;
  } rows[] = {{0, 0}, {0.199f, 0}, {0.2f, 1}, {0.4f, 2}, {0.6f, 3}, {0.79f, 3}, {0.8f, 4}, {0.9985f, 4}, {0.999f, 5}};
  for (const Row& r : rows) {
    // The share is written directly, so SmileyUpdate is tested without any coins or money behind
    // it.
    gm->moneyPercentage.SetValue(r.p);
    gm->SmileyUpdate();
    EXPECT_EQ(Face(), r.face) << r.p;
  }
}

TEST_F(PinataTest, DropSetsMoneyToTheTruncatedThresholdAndRecordsTheWin) {
  GiveSmiley();
  gm->moneyToEndLevel = 0.75f;
  gm->levelN.SetValue(3);
  // 0.75 × 50 coins of value 1 = 37.5. Money is a whole number, so the drop stores 37, and the
  // share is still expected to be exactly 1 rather than 37 / 37.5.
  PinjattaScript* pig = MakePinata(1, 50, 1);  // W = 37.5
  pig->bricks[0]->basis = true;
  gm->money.SetValue(30);
  auto* tryAgain = gm->tryAgainUI.Get();
  // Shown first, so that the check below proves the drop hides it.
  tryAgain->SetActive(true);
  pig->DropPinjatta();
  EXPECT_EQ(gm->money.Value(), 37);
  EXPECT_FLOAT_EQ(gm->moneyPercentage.Value(), 1.f);
  EXPECT_TRUE(gm->ended);
  EXPECT_FALSE(tryAgain->ActiveSelf());
  EXPECT_EQ(Face(), 5);
  EXPECT_EQ(LogLines("Dropped"), 1);
  auto lines = Analytics();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("level_completed"), std::string::npos);
  EXPECT_NE(lines[0].find("\"level\":3"), std::string::npos);
  // The score in the record is the whole-number percentage, not the money: 100 here, although the
  // money is 37.
  EXPECT_NE(lines[0].find("\"score\":100"), std::string::npos);
}

TEST_F(PinataTest, GemRaisesTheCountAndShowsTheIcon) {
  // The last argument makes coin 0 the gem, so coin 1 is the ordinary one. It is collected first
  // to show that a plain coin leaves the gem count alone.
  PinjattaScript* pig = MakePinata(0, 2, 1, {0, 5, 0}, 1);
  auto* icon = engine.CreateObject("GemIcon")->AddComponent<platform::UIImage>();
  icon->SetAlpha(0.2f);
  gm->gemIco = icon;
  engine.GetTime();
  gm->AddCoin(Coin(pig, 1));
  EXPECT_EQ(gm->gem.Value(), 0);
  gm->AddCoin(Coin(pig, 0));
  EXPECT_EQ(gm->gem.Value(), 1);
  EXPECT_FLOAT_EQ(icon->color.a, 1.f);
  // No frame has been run by the test, so the moment of collection is time 0.
  EXPECT_FLOAT_EQ(gm->lastGemTime, 0.f);
}

TEST_F(PinataTest, SecondHazardContactChangesNothing) {
  auto& haptics = platform::Haptics::Global();
  // The haptics record is global and outlives a test. It is cleared here and again at the end, so
  // that neither this test nor a later one counts foreign patterns.
  haptics.ClearRecord();
  MakePinata(1, 4);
  platform::SceneObject* ball = MakeBall();
  gm->levelN.SetValue(5);
  gm->moneyPercentageInt.SetValue(42);
  auto* trapObj = engine.CreateObject("Trap");
  auto* trap = trapObj->AddComponent<DeadlyTrap>();
  auto* trapCol = engine.CreateObject("TrapCollider", &trapObj->GetTransform());
  trapCol->AddComponent<platform::BoxCollider>();
  trap->Touched(*ball);
  EXPECT_TRUE(gm->endedLost);
  EXPECT_FLOAT_EQ(engine.GetTime().TimeScale(), 0.3f);
  EXPECT_EQ(ball->GetComponent<platform::Rigidbody>()->Constraints(), platform::kFreezeAll);
  EXPECT_FALSE(ball->GetComponent<PlayerBall>()->Enabled());
  // Both values are moved away from what the first contact left. If the second contact ran the
  // loss again, it would put the time scale back to 0.3 and disturb the timer.
  engine.GetTime().SetTimeScale(1.f);
  gm->endLooseTimer = 0.7f;
  trap->Touched(*ball);
  EXPECT_FLOAT_EQ(engine.GetTime().TimeScale(), 1.f);
  EXPECT_FLOAT_EQ(gm->endLooseTimer, 0.7f);
  // Comparing the whole list also proves that the pattern was played once, not merely that it was
  // played.
  EXPECT_EQ(haptics.Played(), std::vector<platform::HapticPattern>{platform::HapticPattern::Failure});
  auto lines = Analytics();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("level_failed"), std::string::npos);
  EXPECT_NE(lines[0].find("\"score\":42"), std::string::npos);
  haptics.ClearRecord();
}

TEST_F(PinataTest, BrokenBallPiecesFlyAndIgnoreTheKiller) {
  platform::SceneObject* ball = MakeBall();
  PlayerBall* pb = ball->GetComponent<PlayerBall>();
  pb->speedForward = 10;
  pb->lastControlShift = {0.5f, 0, 0};
  auto* visual = engine.CreateObject("Visual", &ball->GetTransform());
  pb->ballVisual = visual;
  // The pieces must hang under this object before DestroyBall runs, since that is where it finds
  // the bodies to throw.
  platform::SceneObject* pieces = pb->ballDestroyed.Get();
  std::vector<platform::Rigidbody*> bodies;
  for (int i = 0; i < 3; ++i) {
    auto* p = engine.CreateObject("Piece" + std::to_string(i), &pieces->GetTransform());
    p->AddComponent<platform::SphereCollider>()->SetRadius(0.1f);
    bodies.push_back(p->AddComponent<platform::Rigidbody>());
  }
  // A hazard with a box of its own, one on its first child and one deeper
  // down: the pieces fly through every one of them.
  auto* killer = engine.CreateObject("Killer");
  auto* body = engine.CreateObject("KillerCollider", &killer->GetTransform());
  const std::vector<platform::Collider*> killerColliders{
      killer->AddComponent<platform::BoxCollider>(), body->AddComponent<platform::BoxCollider>(),
      engine.CreateObject("Deeper", &body->GetTransform())->AddComponent<platform::BoxCollider>()};
  gm->DestroyBall(killer, false);
  for (auto* b : bodies) {
    // Without the splash flag there is no random spread: the three pieces leave with one and the
    // same velocity.
    EXPECT_NEAR(glm::distance(b->Velocity(), glm::vec3(6, 2.1f, 13)), 0, 1e-4f);
    // Three pieces against three colliders make nine pairs, and physics must ignore each of them,
    // however deep the collider sits under the killer.
    for (platform::Collider* kc : killerColliders)
      EXPECT_TRUE(engine.System<platform::PhysicsWorld>().GetIgnoreCollision(*kc, *b->GetComponent<platform::Collider>()))
          << kc->Object().Name();
  }
  EXPECT_FALSE(visual->ActiveSelf());
  EXPECT_TRUE(pieces->ActiveSelf());
  EXPECT_FALSE(pb->Enabled());
}

TEST_F(PinataTest, SplashPiecesBurstUpAndBackward) {
  platform::SceneObject* ball = MakeBall();
  PlayerBall* pb = ball->GetComponent<PlayerBall>();
  auto* piece = engine.CreateObject("Piece", &pb->ballDestroyed->GetTransform());
  auto* body = piece->AddComponent<platform::Rigidbody>();
  // A splash has no killer, so null must be accepted here. The second argument selects the burst
  // instead of the throw.
  gm->DestroyBall(nullptr, true);
  // Taking away the fixed part, 0.5 up and 0.15 backward, leaves the random spread, whose length
  // is at most 30. The small margin in the last check absorbs float rounding.
  glm::vec3 v = body->Velocity() - glm::vec3(0, 0.5f, -0.15f);
  EXPECT_FLOAT_EQ(v.z, 0.f);  // the spread is in the x–y plane
  EXPECT_LE(glm::length(v), 30.f + 1e-4f);
}

TEST_F(PinataTest, HitsPushTheFogChangeAndAPerfectHitSlowsDown) {
  PinjattaScript* pig = MakePinata(2, 0);
  platform::SceneObject* ball = MakeBall();
  gm->fogChangeTime = 2.f;
  gm->smackF = 0.4f;
  const float density = platform::RenderSettings::Of(engine).fogDensity;
  gm->DoHit(nullptr, Brick(pig, 0), 1, {}, {});
  // A hit moves the timer on to smackF × fogChangeTime = 0.4 × 2 = 0.8. DoHit itself leaves the
  // fog density as it was.
  EXPECT_FLOAT_EQ(gm->fogTimer, 0.8f);
  EXPECT_FALSE(gm->goFoggy);
  EXPECT_FLOAT_EQ(platform::RenderSettings::Of(engine).fogDensity, density);
  EXPECT_FALSE(gm->slowDown);
  EXPECT_TRUE(pig->collisionHappened);
  gm->fogTimer = 1.5f;  // already past the smack fraction: left alone
  ball->GetComponent<PlayerBall>()->perfect = true;
  // The striking ball is passed as null, so the perfect flag that triggers the slowdown is read
  // from the level's ball and not from this argument.
  gm->DoHit(nullptr, Brick(pig, 1), 1, {}, {});
  EXPECT_FLOAT_EQ(gm->fogTimer, 1.5f);
  EXPECT_TRUE(gm->slowDown);
  // Going perfect starts a new fog change: the timer returns to 0 and the direction turns to
  // foggy.
  gm->OnGoPerfect();
  EXPECT_FLOAT_EQ(gm->fogTimer, 0.f);
  EXPECT_TRUE(gm->goFoggy);
}

TEST_F(PinataTest, FakeCollisionMarksTheTryStruckOnce) {
  PinjattaScript* pig = MakePinata(2, 0);
  gm->FakeCollision();
  EXPECT_TRUE(pig->collisionHappened);
  EXPECT_TRUE(pig->waveChecked);
  // A marker value: a second FakeCollision that stamped the time again would overwrite the 9.
  pig->collisionTime = 9;
  gm->FakeCollision();
  EXPECT_FLOAT_EQ(pig->collisionTime, 9);
  // Half a second after the strike is well past the walk's short delay, so only waveChecked keeps
  // the walk from running.
  pig->Tick(0.02f, 9.5f);  // the walk is skipped: no brick drops
  EXPECT_EQ(LogLines("WAVED!"), 0);
}

TEST_F(PinataTest, SuckAllCoinsCollectsEveryRemainingSuckableCoin) {
  PinjattaScript* pig = MakePinata(0, 5);
  Coin(pig, 1)->unsuckable = true;
  // Coin 2 is collected in advance, and coin 3 is destroyed while the piñata's list may still
  // refer to it. SuckAllCoins must pass over both, so the final count is 1 + 2 = 3, with coins 0
  // and 4 as the new ones.
  gm->AddCoin(Coin(pig, 2));
  engine.DestroyImmediate(&Coin(pig, 3)->Object());
  gm->SuckAllCoins();
  EXPECT_TRUE(Coin(pig, 0)->added);
  EXPECT_FALSE(Coin(pig, 1)->added);
  EXPECT_TRUE(Coin(pig, 4)->added);
  EXPECT_EQ(gm->coinsAmount.Value(), 3);
}

}  // namespace
