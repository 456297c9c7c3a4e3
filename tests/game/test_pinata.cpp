// The piñata: strikes, the support walk, suction timing and rate, the drop
// test and restarts; built in code from hand-made bricks and coins.
#include <set>

#include "pinata_fixture.h"

using namespace game;
using pinata_test::PinataTest;

namespace {

struct Graph {
  const char* name;
  // Indices into the same row. A link is one-way unless both bricks list each other, which lets a
  // row describe lopsided neighbours.
  std::vector<std::vector<int>> sides;  // sideBricks of each brick
  std::set<int> basis;
  std::set<int> knockedOut;  // awaken before the walk
  std::set<int> dropped;     // awaken by the walk
};

// The rows fit one rule: a brick stays if it is an intact basis, or if it can be reached from one
// and has at least two side bricks that were not awake when the walk began. In the chain, brick 1
// keeps its two links and stays, while brick 2 has one and drops. Links are not counted again
// after a drop: in the last row brick 2 stays although its neighbour 3 falls.
TEST_F(PinataTest, SupportWalkDropsExactlyTheUnsupportedBricks) {
  const Graph graphs[] = {
      {"chain", {{1}, {0, 2}, {1}}, {0}, {}, {2}},
      {"star of single links", {{1, 2, 3}, {0}, {0}, {0}}, {0}, {}, {1, 2, 3}},
      {"ring holds", {{1, 3}, {0, 2}, {1, 3}, {2, 0}}, {0}, {}, {}},
      {"ring with a hole", {{1, 3}, {0, 2}, {1, 3}, {2, 0}}, {0}, {2}, {1, 3}},
      {"no basis", {{1}, {0, 2}, {1}}, {}, {}, {0, 1, 2}},
      {"knocked-out basis is no root", {{1}, {0, 2}, {1, 0}}, {0}, {0}, {1, 2}},
      {"one-sided link still holds", {{1}, {0, 2}, {1, 0}}, {0}, {}, {}},
      {"two bases, bridge of two", {{2}, {3}, {0, 3}, {1, 2}}, {0, 1}, {}, {}},
      {"held only through a weak brick", {{1}, {0, 2}, {1, 3}, {2}}, {0}, {}, {3}},
  };
  for (const Graph& g : graphs) {
    SCOPED_TRACE(g.name);
    PinjattaScript* pig = MakePinata(int(g.sides.size()), 0);
    for (size_t i = 0; i < g.sides.size(); ++i) {
      BrickScript* b = Brick(pig, int(i));
      // Links can be made only now that MakePinata has built the whole row, because a brick may
      // point to one with a higher index.
      for (int s : g.sides[i]) b->sideBricks.emplace_back(Brick(pig, s));
      b->basis = g.basis.count(int(i)) > 0;
    }
    // Knocked-out bricks are woken after the links are made, so the walk meets them as dead
    // neighbours. In the ring with a hole, bricks 1 and 3 are left with one live link and fall.
    for (int k : g.knockedOut) pig->Wake(Brick(pig, k));
    pig->WaveFromBasis2();
    for (size_t i = 0; i < g.sides.size(); ++i) {
      BrickScript* b = Brick(pig, int(i));
      const bool dropped = g.dropped.count(int(i)) > 0;
      EXPECT_EQ(b->awaken, dropped || g.knockedOut.count(int(i)) > 0) << "brick " << i;
      // The walk's own mark must be cleared on every brick, or a later walk would take old marks
      // for support.
      EXPECT_FALSE(b->waved) << "brick " << i;
      if (dropped) {
        // What falls is the twin: switched on, moved to the layer for loose pieces and detached,
        // so it no longer follows the swinging body.
        EXPECT_EQ(b->twin->Object().Layer(), Layer("Collision3"));
        EXPECT_TRUE(b->twin->Object().ActiveSelf());
        EXPECT_EQ(b->twin->GetTransform().Parent(), nullptr);
      }
    }
    // Removed at once, so that the next row's piñata is not built beside this one.
    engine.DestroyImmediate(&pig->Object());
  }
}

TEST_F(PinataTest, StrikeOnABasisBrickSwingsButKnocksNothingOut) {
  PinjattaScript* pig = MakePinata(3, 0);
  Brick(pig, 0)->basis = true;
  platform::Rigidbody* body = pig->_rb.Get();
  const float drag = body->Drag();
  pig->DoHit(nullptr, Brick(pig, 0), 1, {0, 0, 1000}, {});
  EXPECT_TRUE(pig->collisionHappened);
  EXPECT_FALSE(Brick(pig, 0)->awaken);
  EXPECT_TRUE(Brick(pig, 0)->Object().ActiveSelf());
  // The impulse is scaled by a small sum: 1000 × 0.000121 = 0.121 m/s. A basis brick stays in
  // place, but the body still gets the full push.
  EXPECT_NEAR(body->Velocity().z, 1000 * (0.000001f + 0.00012f), 1e-5f);
  EXPECT_FLOAT_EQ(body->Drag(), drag * 0.25f);

  pig->DoHit(nullptr, Brick(pig, 1), 1, {0, 0, 1000}, {});
  // Knocking out a brick swaps it for its twin: the brick is switched off, and the twin is woken,
  // detached and freed of its constraints to fall on its own.
  BrickScript* twin = Brick(pig, 1)->twin.Get();
  EXPECT_TRUE(Brick(pig, 1)->awaken);
  EXPECT_FALSE(Brick(pig, 1)->Object().ActiveSelf());
  ASSERT_NE(twin, nullptr);
  EXPECT_TRUE(twin->awaken);
  EXPECT_TRUE(twin->Object().ActiveInHierarchy());
  EXPECT_EQ(twin->GetTransform().Parent(), nullptr);
  EXPECT_EQ(twin->rb->Constraints(), platform::kConstraintsNone);
  // The drag is cut to a quarter again at the second strike, so the factors multiply: one
  // sixteenth of the start value.
  EXPECT_FLOAT_EQ(body->Drag(), drag * 0.25f * 0.25f);
}

TEST_F(PinataTest, StrikesWhileTheShapeChangesStillPushTheBody) {
  PinjattaScript* pig = MakePinata(4, 0);
  engine.Frame(0.02f);
  // A sideways speed from before the change, used to show that switching the body off and on does
  // not lose its motion.
  pig->_rb->SetVelocity({1, 0, 0});
  pig->BeginShapeChange();
  pig->BeginShapeChange();  // nested: one rebuild at the outermost end
  pig->DoHit(nullptr, Brick(pig, 0), 1, {0, 0, 10000}, {});
  pig->DoHit(nullptr, Brick(pig, 1), 1, {0, 0, 10000}, {});
  pig->EndShapeChange();
  // Begin and End are counted. After two Begins the first End leaves one open, so the body stays
  // off; the second End switches it on again.
  EXPECT_FALSE(pig->_rb->Enabled());
  pig->EndShapeChange();
  EXPECT_TRUE(pig->_rb->Enabled());
  engine.Frame(0.02f);
  const glm::vec3 v = pig->_rb->Velocity();
  // Two strikes of 10000 × 0.00012 give 2.4 m/s. They arrive while the body is off and must be
  // kept for it; the factor 0.9 leaves room for what the physics step takes away.
  EXPECT_GT(v.z, 2 * 10000 * 0.00012f * 0.9f);
  EXPECT_NEAR(v.x, 1, 0.2f);
  EXPECT_TRUE(Brick(pig, 0)->awaken);
  EXPECT_TRUE(Brick(pig, 1)->awaken);
  pig->EndShapeChange();  // unbalanced: ignored
  EXPECT_TRUE(pig->_rb->Enabled());
}

TEST_F(PinataTest, PerfectBallStrikesHarderAndFreesTheSwingMore) {
  PinjattaScript* pig = MakePinata(2, 0);
  platform::SceneObject* ball = MakeBall();
  ball->GetComponent<PlayerBall>()->perfect = true;
  const float drag = pig->_rb->Drag();
  pig->DoHit(ball->GetComponent<BallScript>(), Brick(pig, 0), 1, {1000, 0, 0}, {});
  // The perfect strike uses a larger factor: 1000 × (0.000001 + 0.0002532) = 0.2542 m/s, about
  // twice the ordinary 0.121. The drag falls to an eighth instead of a quarter, so the swing lasts
  // longer.
  EXPECT_NEAR(pig->_rb->Velocity().x, 1000 * (0.000001f + 0.000211f * 1.2f), 1e-5f);
  EXPECT_FLOAT_EQ(pig->_rb->Drag(), drag * 0.125f);
}

TEST_F(PinataTest, SupportWalkRunsOnceEachTry) {
  PinjattaScript* pig = MakePinata(3, 0);
  pig->Restart();
  pig->DoHit(nullptr, Brick(pig, 0), 1, {}, {});
  // The strike time is set by hand so that the ticks below count from a known moment: 0.05 s after
  // it is too early for the walk, 0.12 s is late enough.
  pig->collisionTime = 1.f;
  pig->Tick(0.02f, 1.05f);
  EXPECT_EQ(LogLines("WAVED!"), 0);
  pig->DoHit(nullptr, Brick(pig, 1), 1, {}, {});  // a second strike before the walk
  pig->collisionTime = 1.f;
  pig->Tick(0.02f, 1.12f);
  EXPECT_EQ(LogLines("WAVED!"), 1);
  pig->Tick(0.02f, 1.2f);
  // A strike after the walk must not arm it again: at 2.0 the delay is long past, yet the count
  // stays at 1.
  pig->DoHit(nullptr, Brick(pig, 2), 1, {}, {});
  pig->Tick(0.02f, 2.f);
  EXPECT_EQ(LogLines("WAVED!"), 1);
  pig->Restart();  // a retry gets its own walk
  // A strike with neither ball nor brick still counts as the strike of this try and starts the
  // wait for the walk.
  pig->DoHit(nullptr, nullptr, 1, {}, {});
  pig->collisionTime = 3.f;
  pig->Tick(0.02f, 3.2f);
  EXPECT_EQ(LogLines("WAVED!"), 2);
}

TEST_F(PinataTest, CoinsOfEqualFallTimeAreCollectedInListOrder) {
  PinjattaScript* pig = MakePinata(0, 4);
  // Coins 2 and 1 get the same time, and 2 is set first on purpose: the tie must be settled by the
  // place in the list, not by the order of falling.
  for (int i : {2, 1, 3}) {
    Coin(pig, i)->fallen = true;
    Coin(pig, i)->timeOfFall = 5.f;
  }
  Coin(pig, 3)->timeOfFall = 4.f;  // the earliest
  std::vector<int> order;
  for (int step = 0; step < 3; ++step) {
    pig->DestroyOldestCoin();
    // Notes the coins that have become collected since the last step, skipping those already in
    // the list.
    for (int i = 0; i < 4; ++i)
      if (Coin(pig, i)->added && std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
  }
  EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
  EXPECT_FALSE(Coin(pig, 0)->added);
}

TEST_F(PinataTest, SuctionRateGrowsAfterNThenFourNThenNineNCoins) {
  PinjattaScript* pig = MakePinata(0, 40);
  pig->Restart();
  // The steps grow with the square of the rate: 2 × 1 = 2 coins, then 2 × 4 = 8, then 2 × 9 = 18.
  // The rate thus rises at coins 2, 10 and 28, which are entries 1, 9 and 27 of the list.
  gm->increaseAfterNCoins = 2;
  std::vector<int> amountAfter;
  for (int i = 0; i < 28; ++i) {
    pig->SuckCoin(Coin(pig, i));
    amountAfter.push_back(pig->coinDestrAmount);
  }
  EXPECT_EQ(amountAfter[0], 1);
  EXPECT_EQ(amountAfter[1], 2);   // the 2nd coin
  EXPECT_EQ(amountAfter[8], 2);
  EXPECT_EQ(amountAfter[9], 3);   // 8 more
  EXPECT_EQ(amountAfter[26], 3);
  EXPECT_EQ(amountAfter[27], 4);  // 18 more
  EXPECT_EQ(gm->coinsAmount.Value(), 28);
}

TEST_F(PinataTest, TheStepInWhichTheRateGrowsCollectsUpToTheNewRate) {
  PinjattaScript* pig = MakePinata(0, 6, 1);
  gm->moneyToEndLevel = 1.f;  // never covered here
  pig->Restart();
  for (int i = 0; i < 6; ++i) {
    Coin(pig, i)->fallen = true;
    // Different fall times give the coins a definite order of collection.
    Coin(pig, i)->timeOfFall = float(i);
  }
  pig->collisionHappened = true;
  pig->collisionTime = 0;
  // Suction is switched on directly, so the test does not have to wait out the quiet time.
  pig->SucktionEnabled();
  pig->Tick(0.2f, 0.2f);  // one step: one coin
  EXPECT_EQ(gm->coinsAmount.Value(), 1);
  // The limit is read again after each coin: the tick begins at rate 1, takes coin 2, sees the
  // rate become 2 and takes coin 3. A limit fixed at the start of the tick would stop at two coins
  // in all.
  pig->Tick(0.2f, 0.4f);  // the 2nd coin raises the rate to 2 within the step: 2 coins
  EXPECT_EQ(gm->coinsAmount.Value(), 3);
  EXPECT_EQ(pig->coinDestrAmount, 2);
  pig->Tick(0.05f, 0.45f);  // under the tick interval: nothing
  EXPECT_EQ(gm->coinsAmount.Value(), 3);
}

// Two ways lead to suction. Once a coin has fallen, about one second without another is enough; if
// none falls, it starts about three seconds after the strike, so a try cannot wait forever.
TEST_F(PinataTest, SuctionStartsAfterTheQuietTimeOrTheGuarantee) {
  struct Row {
    const char* name;
    bool coinFell;
    float quiet;      // seconds of ticks after the strike
    bool suction;
  } rows[] = {
      {"a fall, then a quiet second", true, 1.1f, true},
      {"a fall, not quiet long enough", true, 0.9f, false},
      {"no fall: waits for the guarantee", false, 2.9f, false},
      {"no fall: half the guarantee since the strike", false, 3.1f, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    PinjattaScript* pig = MakePinata(1, 2);
    pig->Restart();
    pig->DoHit(nullptr, nullptr, 1, {}, {});
    pig->collisionTime = 0;
    // Marks the support walk as done; otherwise the lone brick, which has no links, would drop
    // during the ticks.
    pig->waveChecked = true;
    if (r.coinFell) pig->AnotherCoinFalls(Coin(pig, 0));
    // The small margin keeps rounding in the repeated 0.1 steps from losing the last tick, which
    // decides the row.
    for (float t = 0.1f; t <= r.quiet + 1e-4f; t += 0.1f) pig->Tick(0.1f, t);
    EXPECT_EQ(pig->coinSucktion, r.suction);
    engine.DestroyImmediate(&pig->Object());
  }
}

TEST_F(PinataTest, TryAgainShowsWhenNothingIsLeftToCollect) {
  PinjattaScript* pig = MakePinata(0, 2);
  pig->Restart();
  // A struck try with suction on and no coin fallen: there is nothing to suck in, so the quiet
  // time runs undisturbed. The control must appear between roughly 1.9 and 2.3 seconds.
  pig->collisionHappened = true;
  pig->waveChecked = true;
  pig->SucktionEnabled();
  float t = 0;
  while (t < 1.9f) pig->Tick(0.1f, t += 0.1f);
  EXPECT_FALSE(gm->tryAgainUI->ActiveSelf());
  while (t < 2.3f) pig->Tick(0.1f, t += 0.1f);
  EXPECT_TRUE(gm->tryAgainUI->ActiveSelf());
}

// Coins knocked loose and still on their way down may yet make the money:
// until they land (or stop) the in-play try-again control stays away.
TEST_F(PinataTest, TryAgainWaitsWhileLooseCoinsCanStillMakeTheMoney) {
  struct Row {
    const char* name;
    int moving;    // coins kept moving (the first ones)
    float speed;   // their speed, m/s
    bool shown;
  } rows[] = {
      {"both coins still falling: the money (2 of 1.6) may come", 2, 3.f, false},
      {"one coin falling: 1 of 1.6 cannot make it", 1, 3.f, true},
      {"coins at rest, jittering", 2, 0.1f, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    PinjattaScript* pig = MakePinata(0, 2);
    pig->Restart();
    pig->WakeAll();
    pig->collisionHappened = true;
    pig->waveChecked = true;
    pig->collisionTime = 0;
    pig->SucktionEnabled();
    // The previous row may have left the control showing, which would spoil this row's result.
    gm->tryAgainUI->SetActive(false);
    float t = 0;
    while (t < 2.5f) {
      // The speed is renewed before each tick, so the coins count as moving during the whole wait.
      for (int i = 0; i < r.moving; ++i)
        Coin(pig, i)->GetComponent<platform::Rigidbody>()->SetVelocity({0, -r.speed, 0});
      pig->Tick(0.1f, t += 0.1f);
    }
    EXPECT_EQ(gm->tryAgainUI->ActiveSelf(), r.shown);
    if (!r.shown) {
      // Once they come to rest short of the ground, the level is lost.
      for (int i = 0; i < r.moving; ++i) Coin(pig, i)->GetComponent<platform::Rigidbody>()->SetVelocity({0, 0, 0});
      // A single tick is enough, because the quiet time has already passed and the moving coins
      // were the last thing holding the control back.
      pig->Tick(0.1f, t += 0.1f);
      EXPECT_TRUE(gm->tryAgainUI->ActiveSelf());
    }
    engine.DestroyImmediate(&pig->Object());
  }
}

TEST_F(PinataTest, CoveredPinataDropsOnTheFirstFrameAfterTheStrike) {
  PinjattaScript* pig = MakePinata(2, 10, 1);
  Brick(pig, 1)->basis = true;  // stays in the shell through the support walk
  // Exactly the amount needed, so this also checks that reaching the limit counts, not just
  // passing it.
  gm->money.SetValue(8);  // W = 0.8 × 10
  pig->Restart();
  auto* joint = pig->GetComponent<platform::ConfigurableJoint>();
  pig->Tick(0.02f, 0.5f);
  EXPECT_FALSE(gm->ended);  // not struck yet: no test
  pig->DoHit(nullptr, Brick(pig, 0), 1, {}, {});
  // One tick of 0.02 s after the strike: a piñata whose money is already covered does not wait for
  // the support walk or for suction.
  pig->Tick(0.02f, 0.52f);
  EXPECT_TRUE(gm->ended);
  EXPECT_EQ(gm->money.Value(), 8);
  // The joint is destroyed at a later point, not inside the drop, so the pointer taken earlier can
  // still be asked here.
  EXPECT_TRUE(joint->DestroyPending());
  for (const auto& b : pig->bricks) {
    EXPECT_TRUE(b->twin->wakeable);
    EXPECT_TRUE(b->twin->Object().ActiveSelf());
  }
  // Intact bricks ride frozen on the falling body; a knocked-out one keeps its own.
  EXPECT_EQ(Brick(pig, 1)->twin->Object().Layer(), Layer("Collision3"));
  EXPECT_FALSE(Brick(pig, 1)->twin->rb->Enabled());
  EXPECT_TRUE(Brick(pig, 0)->twin->rb->Enabled());
}

TEST_F(PinataTest, FallenUncollectedCoinsCountTowardTheDrop) {
  GiveSmiley();
  gm->coinValues = {2, 2};
  PinjattaScript* pig = MakePinata(1, 50, 2);  // 100 in all: W = 80
  gm->money.SetValue(70);
  for (int i = 0; i < 5; ++i) Coin(pig, i)->fallen = true;  // 10 fallen, not collected
  Coin(pig, 5)->fallen = true;
  Coin(pig, 5)->Object().SetActive(false);  // collected coins are off: not counted twice
  pig->collisionHappened = true;
  // With the walk marked as done, the tick goes straight on to weighing the money: 70 + 5 × 2 =
  // 80, which just meets the limit.
  pig->waveChecked = true;
  pig->Tick(0.02f, 0.1f);
  EXPECT_TRUE(gm->ended);
  EXPECT_EQ(gm->money.Value(), 80);
  EXPECT_EQ(Face(), 5);
}

// With no coins the money needed is 0, and 0 collected would cover it at the first strike. The
// drop test must refuse this case, and a warning tells of the empty piñata.
TEST_F(PinataTest, PinataWithoutMoneyIsNeverWon) {
  PinjattaScript* pig = MakePinata(2, 0);
  EXPECT_EQ(pig->moneyAmount, 0);
  pig->DoHit(nullptr, Brick(pig, 0), 1, {}, {});
  pig->Tick(0.02f, 0.02f);
  EXPECT_FALSE(gm->ended);
  EXPECT_GE(log.Count(platform::LogKind::Warning), 1);
}

TEST_F(PinataTest, NotCoveredByOneCoinLess) {
  gm->coinValues = {2, 2};
  PinjattaScript* pig = MakePinata(1, 50, 2);
  gm->money.SetValue(70);
  // The counterpart of the test above: with one coin fewer, 70 + 4 × 2 = 78 stays below 80 and the
  // level goes on.
  for (int i = 0; i < 4; ++i) Coin(pig, i)->fallen = true;  // 8: 78 < 80
  pig->collisionHappened = true;
  pig->waveChecked = true;
  pig->Tick(0.02f, 0.1f);
  EXPECT_FALSE(gm->ended);
}

TEST_F(PinataTest, RestartFreezesCoinsButLeavesFastFallersMoving) {
  PinjattaScript* pig = MakePinata(1, 3);
  platform::Rigidbody* slow = Coin(pig, 0)->GetComponent<platform::Rigidbody>();
  platform::Rigidbody* fast = Coin(pig, 1)->GetComponent<platform::Rigidbody>();
  // Frees the coins first; a coin still frozen would tell nothing about what Restart does to a
  // moving one.
  pig->WakeAll();
  slow->SetVelocity({0, -4, 0});
  fast->SetVelocity({0, -8, 0});
  Coin(pig, 2)->fallen = true;
  pig->coinDestrAmount = 3;
  pig->Restart();
  // The slow coin at 4 m/s is stopped and frozen, and the one at 8 keeps its fall, so the cut lies
  // between the two. Coin 2 is not moving, but it has fallen already and is left free as well.
  EXPECT_EQ(slow->Constraints(), platform::kFreezeAll);
  EXPECT_EQ(slow->Velocity(), glm::vec3(0));
  EXPECT_EQ(fast->Constraints(), platform::kConstraintsNone);
  EXPECT_FLOAT_EQ(fast->Velocity().y, -8);
  EXPECT_EQ(Coin(pig, 2)->GetComponent<platform::Rigidbody>()->Constraints(), platform::kConstraintsNone);
  EXPECT_EQ(pig->coinDestrAmount, 1);
  EXPECT_EQ(pig->coinsParent->GetTransform().Parent(), &pig->GetTransform());
  EXPECT_FLOAT_EQ(gm->coinMat->bounciness, 0.1f);  // the settled values
  pig->OnCoinHit();
  // The first coin to hit something makes the shared coin material bouncy again, undoing the
  // settled value that Restart sets.
  EXPECT_FLOAT_EQ(gm->coinMat->bounciness, 0.7f);
}

TEST_F(PinataTest, AssemblyGivesTwinsCoinValuesMoneyAndTheTilt) {
  gm->coinValues = {3, 5};
  PinjattaScript* pig = MakePinata(4, 6);
  Coin(pig, 0)->gem = true;  // set after assembly: check the gem path on a second piñata
  ASSERT_EQ(pig->bricks.size(), 4u);
  ASSERT_EQ(pig->coins.size(), 6u);
  const int v = Coin(pig, 1)->value;
  // One of the listed values is drawn for the whole piñata rather than for each coin, so the
  // others must equal this one and the money is simply 6 × v.
  EXPECT_TRUE(v == 3 || v == 5);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(Coin(pig, i)->value, v);
  EXPECT_EQ(pig->moneyAmount, 6 * v);
  for (const auto& b : pig->bricks) {
    ASSERT_TRUE(b->twin);
    // A twin is made ready in advance but stays switched off until its brick is knocked out. It
    // carries the brick's name.
    EXPECT_FALSE(b->twin->Object().ActiveSelf());
    EXPECT_TRUE(b->twin->rb);
    EXPECT_EQ(b->twin->Object().Name(), b->Object().Name());
  }
  // Tilted by the chord of an 11° swing about the anchor 2 m above.
  glm::vec3 p = pig->GetTransform().Position();
  // With an arm of 2 m, the sine and cosine of 11 degrees move the body 0.3816 sideways and 0.0367
  // up from its height of 5.
  EXPECT_NEAR(p.x, 2 * 0.190809f, 1e-4f);
  EXPECT_NEAR(p.y, 5 + 2 * (1 - 0.98162717f), 1e-4f);
  EXPECT_EQ(pig->rope->Name(), "Rope");
}

TEST_F(PinataTest, GemsKeepTheirOwnValueInTheMoney) {
  gm->coinValues = {3, 3};
  PinjattaScript* pig = MakePinata(0, 4, 1, {0, 5, 0}, 1);
  // The gem is worth 10 whatever coinValues says, and the sum must use that: 10 + 9 = 19, not 4 ×
  // 3 = 12.
  EXPECT_EQ(Coin(pig, 0)->value, 10);
  EXPECT_EQ(Coin(pig, 1)->value, 3);
  EXPECT_EQ(pig->moneyAmount, 10 + 3 * 3);
}

TEST_F(PinataTest, StartPressedStiffensTheHang) {
  PinjattaScript* pig = MakePinata(1, 0);
  pig->StartPressed();
  // StartPressed sets the current drag to 3 but keeps 2 in drag0 as the value to go back to;
  // Restart then applies that 2.
  EXPECT_FLOAT_EQ(pig->_rb->Drag(), 0.2f * 15);
  EXPECT_FLOAT_EQ(pig->drag0, 2.f);
  pig->Restart();
  EXPECT_FLOAT_EQ(pig->_rb->Drag(), 2.f);
}

// Bricks and coins read the dead line of the scene's level manager, looked
// up once a frame: a changed line, a manager that leaves and one that comes
// are all seen from the next frame on.
TEST_F(PinataTest, CoinsReadTheDeadLineOfTheManagerOfThisFrame) {
  auto coinAt = [&](float y) {
    auto* o = engine.CreateObject("Loose coin");
    o->GetTransform().SetPosition({0, y, 0});
    // Kinematic, so gravity cannot move the coin and only the line decides whether it has fallen.
    o->AddComponent<platform::Rigidbody>()->SetIsKinematic(true);
    return o->AddComponent<CoinScript>();
  };
  CoinScript* above = coinAt(-5);
  engine.Frame(1.f / 60.f);
  EXPECT_FALSE(above->fallen);
  lm->deadY = 0;  // the same manager, a higher line
  engine.Frame(1.f / 60.f);
  EXPECT_TRUE(above->fallen);

  engine.DestroyImmediate(lm);  // no manager: no line
  CoinScript* deep = coinAt(-50);
  engine.Frame(1.f / 60.f);
  EXPECT_FALSE(deep->fallen);

  auto* fresh = engine.CreateObject("Levels")->AddComponent<LevelManager>();
  // The coin at -50 is below this line. The manager is disabled as well, which shows that its line
  // counts all the same.
  fresh->deadY = -20;
  fresh->SetEnabled(false);
  engine.Frame(1.f / 60.f);
  EXPECT_TRUE(deep->fallen);
}

}  // namespace
