// Ray casts, sphere sweeps, overlap spheres and penetration tests.
#include <functional>
#include <random>

#include "physics_fixture.h"
#include "platform/base/log.h"

using namespace platform;
using namespace physics_test;

namespace {

using PhysicsQueryTest = PhysicsTest;

// Places boxes, spheres and capsules in a small world, fires one kind of query at them and checks
// which colliders come back, in what order, and at what distance, point and normal. The fixture
// supplies the world and the Box, Ball and Body helpers, and expected numbers follow from sizes
// and positions chosen in each test. Many queries run straight after objects are created or
// changed, with no step between, so they also check that the world is up to date by then. The
// random sweep test works out its own distances, so the engine's answer is judged against separate
// arithmetic.
TEST_F(PhysicsQueryTest, RayFindsNearestAndAllAndHonoursMasks) {
  auto* near = Box({0, 0, 3}, {1, 1, 1}, "Near");
  auto* far = Box({0, 0, 6}, {1, 1, 1}, "Far");
  far->SetLayer(5);
  RaycastHit hit;
  // The direction has length 2, yet distances are in world units: the near face lies at 3 - 0.5 =
  // 2.5. A ray that took the direction unnormalized would report 1.25.
  ASSERT_TRUE(World().Raycast({0, 0, 0}, {0, 0, 2}, &hit));
  EXPECT_EQ(hit.object.Get(), near);
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 2.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);
  // The box has no Rigidbody, so a hit on it carries a collider and an object but no body.
  EXPECT_FALSE(hit.rigidbody);

  // The hits must come back nearest first, since the next checks go by index.
  auto all = World().RaycastAll({0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].object.Get(), near);
  EXPECT_EQ(all[1].object.Get(), far);

  // Near is in the way but not on layer 5, so the mask must skip it and let the ray go on to Far.
  ASSERT_TRUE(World().Raycast({0, 0, 0}, {0, 0, 1}, &hit, 100, LayerMask(1u << 5)));
  EXPECT_EQ(hit.object.Get(), far);
  // The range ends at 2.0, half a unit before the face at 2.5.
  EXPECT_FALSE(World().Raycast({0, 0, 0}, {0, 0, 1}, &hit, 2.0f)) << "too short";
  EXPECT_FALSE(World().Raycast({0, 0, 0}, {0, 0, 0}, &hit)) << "no direction";
}

TEST_F(PhysicsQueryTest, TriggersCountOnlyWhenAsked) {
  auto* zone = Box({0, 0, 3}, {1, 1, 1}, "Zone");
  zone->GetComponent<Collider>()->SetIsTrigger(true);
  RaycastHit hit;
  EXPECT_TRUE(World().Raycast({0, 0, 0}, {0, 0, 1}, &hit));  // default: triggers count
  EXPECT_FALSE(World().Raycast({0, 0, 0}, {0, 0, 1}, &hit, 10, kAllLayers, QueryTriggerInteraction::Ignore));
  // This changes the default for queries that don't say how to treat triggers; the explicit
  // Collide below still overrides it.
  World().SetQueriesHitTriggers(false);
  EXPECT_FALSE(World().Raycast({0, 0, 0}, {0, 0, 1}, &hit));
  EXPECT_TRUE(World().Raycast({0, 0, 0}, {0, 0, 1}, &hit, 10, kAllLayers, QueryTriggerInteraction::Collide));
  // The sphere's centre lies inside the zone, so an empty result can only come from the world's
  // trigger setting.
  EXPECT_EQ(World().OverlapSphere({0, 0, 3}, 0.1f).size(), 0u);
}

TEST_F(PhysicsQueryTest, SphereSweepFindsEveryObjectOnItsPath) {
  std::vector<SceneObject*> onPath;
  // The boxes stand at z = 2, 4, 6, 8 and 10, each reaching 0.25 either way.
  for (int i = 1; i <= 5; ++i) onPath.push_back(Box({0, 0, 2.f * i}, {0.5f, 0.5f, 0.5f}, "OnPath"));
  // Its nearest side is at x = 2.75, far outside the sweep's radius of 0.5.
  Box({3, 0, 4}, {0.5f, 0.5f, 0.5f}, "Aside");
  // The underside is at y = 0.35, within the radius, so the sweep already overlaps this box where
  // it starts.
  auto* touching = Box({0, 0.6f, 0}, {0.5f, 0.5f, 0.5f}, "AtStart");
  // Its surface comes within 0.6 - 0.2 = 0.4 of the sweep's line, so it is grazed though its
  // centre is outside the radius.
  auto* body = Ball({0.6f, 0, 6}, 0.2f, "Rolling");
  Body(body).SetIsKinematic(true);
  auto hits = World().SphereCastAll({0, 0, 0}, 0.5f, {0, 0, 1}, 12);
  std::vector<std::string> names;
  for (auto& h : hits) names.push_back(h.object->Name());
  // Five boxes on the path, the one at the start and the ball make seven.
  ASSERT_EQ(hits.size(), 7u) << ::testing::PrintToString(names);
  EXPECT_EQ(hits[0].object.Get(), touching);
  EXPECT_EQ(hits[0].distance, 0.f);
  // An overlap at the start has no first touch to measure, so it is reported with distance 0 and a
  // normal straight against the sweep.
  EXPECT_EQ(hits[0].normal, glm::vec3(0, 0, -1));
  for (size_t i = 1; i < hits.size(); ++i) {
    EXPECT_NE(hits[i].object->Name(), "Aside");
    EXPECT_GE(hits[i].distance, hits[i - 1].distance);
  }
  // The first box's face is at z = 1.75 and the sphere touches it one radius earlier, at 1.25.
  EXPECT_NEAR(hits[1].distance, 1.25f, 0.02f);
  bool foundBody = false;
  for (auto& h : hits) foundBody |= h.rigidbody.Get() == &Body(body);
  EXPECT_TRUE(foundBody);
  // The layer mask filters the sweep.
  onPath[2]->SetLayer(7);
  Run(0.02f);
  auto masked = World().SphereCastAll({0, 0, 0}, 0.5f, {0, 0, 1}, 12, LayerMask(1u << 7));
  ASSERT_EQ(masked.size(), 1u);
  EXPECT_EQ(masked[0].object.Get(), onPath[2]);
}

TEST_F(PhysicsQueryTest, SweepSeesShapesOfACompound) {
  auto* parent = engine.CreateObject("Pinata");
  parent->AddComponent<Rigidbody>()->SetIsKinematic(true);
  std::vector<Collider*> bricks;
  for (int i = 0; i < 3; ++i) {
    auto* b = engine.CreateObject("Brick", &parent->GetTransform());
    // The bricks sit at z = 3, 4 and 5 with gaps of 0.1, so the sweep meets them one after
    // another.
    b->GetTransform().SetLocalPosition({0, 0, 3.f + i});
    auto* box = b->AddComponent<BoxCollider>();
    box->SetSize({0.9f, 0.9f, 0.9f});
    bricks.push_back(box);
  }
  auto hits = World().SphereCastAll({0, 0, 0}, 0.3f, {0, 0, 1}, 10);
  // A body made of several shapes gives one hit per child collider, not one for the whole body.
  ASSERT_EQ(hits.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(hits[i].collider.Get(), bricks[i]);
  // No step runs before the next sweep, so the child must leave the body's shape at once.
  bricks[1]->Object().SetActive(false);
  EXPECT_EQ(World().SphereCastAll({0, 0, 0}, 0.3f, {0, 0, 1}, 10).size(), 2u);
}

// A body's children on different layers: every query finds the children
// of the asked layers, however the others are placed in its shape, and the
// moved-aside children of a layer change are found on their new layer.
TEST_F(PhysicsQueryTest, QueriesFindTheChildrenOfTheAskedLayersInAMixedBody) {
  auto* parent = engine.CreateObject("Pinata");
  parent->AddComponent<Rigidbody>()->SetIsKinematic(true);
  // Bricks 0 and 2 share layer 3 with a brick of layer 5 between them, so a search that stopped at
  // the first unwanted child would lose brick 2.
  const int layers[] = {3, 5, 3, 6};
  std::vector<Collider*> bricks;
  for (int i = 0; i < 4; ++i) {
    auto* b = engine.CreateObject("Brick" + std::to_string(i), &parent->GetTransform());
    b->SetLayer(layers[i]);
    b->GetTransform().SetLocalPosition({0, 0, 3.f + 2.f * float(i)});
    auto* box = b->AddComponent<BoxCollider>();
    box->SetSize({0.9f, 0.9f, 0.9f});
    bricks.push_back(box);
  }
  struct Case {
    uint32_t mask;
    std::vector<int> expected;  // children, nearest first
  };
  // No brick is on layer 7 yet, so its case expects nothing; the layer change after the loop puts
  // one there.
  const Case cases[] = {
      {1u << 3, {0, 2}}, {1u << 5, {1}}, {1u << 6, {3}}, {(1u << 5) | (1u << 6), {1, 3}}, {1u << 7, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mask " + std::to_string(c.mask));
    auto swept = World().SphereCastAll({0, 0, 0}, 0.3f, {0, 0, 1}, 20, LayerMask(c.mask));
    auto rayed = World().RaycastAll({0, 0, 0}, {0, 0, 1}, 20, LayerMask(c.mask));
    ASSERT_EQ(swept.size(), c.expected.size());
    ASSERT_EQ(rayed.size(), c.expected.size());
    for (size_t k = 0; k < c.expected.size(); ++k) {
      EXPECT_EQ(swept[k].collider.Get(), bricks[size_t(c.expected[k])]);
      EXPECT_EQ(rayed[k].collider.Get(), bricks[size_t(c.expected[k])]);
    }
    // The sphere spans z = 8.4 to 9.6. Brick 3 begins at 8.55 while brick 2 ends at 7.45, so at
    // most one child can be found.
    const auto near = World().OverlapSphere({0, 0, 9}, 0.6f, LayerMask(c.mask));
    const bool lastAsked = (c.mask & (1u << 6)) != 0;
    ASSERT_EQ(near.size(), lastAsked ? 1u : 0u);
    if (lastAsked) {
      EXPECT_EQ(near[0], bricks[3]);
    }
  }
  bricks[1]->Object().SetLayer(7);
  auto moved = World().SphereCastAll({0, 0, 0}, 0.3f, {0, 0, 1}, 20, LayerMask(1u << 7));
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].collider.Get(), bricks[1]);
  // The brick must also be gone from its old layer, or it would be found under both.
  EXPECT_TRUE(World().SphereCastAll({0, 0, 0}, 0.3f, {0, 0, 1}, 20, LayerMask(1u << 5)).empty());
}

// Sweeps against boxes, spheres and capsules, turned every way, alone and
// as children of a turned body, judged by the distance from the sweeping
// sphere's centre to each shape: where a sweep says it first touches, the
// centre a little short of there is farther than the radius and a little
// past it nearer; a sweep that misses never comes within the radius.
TEST_F(PhysicsQueryTest, SweepsTouchFirstWhereTheyReportAndMissOnlyWhatTheyNeverTouch) {
  // The fixed seed repeats the same engine sequence on each run, so a failing sweep can be found
  // again by its number.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> u(-1.f, 1.f), pos(0.f, 1.f);
  // The small extra w keeps normalize away from a zero quaternion if the four draws come out at
  // zero.
  auto turn = [&] { return glm::normalize(glm::quat(u(rng), u(rng), u(rng), u(rng)) + glm::quat(1e-3f, 0, 0, 0)); };
  auto* carrier = engine.CreateObject("Carrier");
  carrier->GetTransform().SetPosition({20, 0, 0});
  carrier->GetTransform().SetRotation(turn());
  carrier->AddComponent<Rigidbody>()->SetIsKinematic(true);
  // Each shape and the distance from a point to it.
  struct Target {
    Collider* collider;
    std::function<float(const glm::vec3&)> distance;
  };
  std::vector<Target> targets;
  for (int i = 0; i < 12; ++i) {
    const bool child = i >= 6;
    auto* o = engine.CreateObject("Shape" + std::to_string(i), child ? &carrier->GetTransform() : nullptr);
    // Each shape gets its own layer, 3 to 14, so a sweep masked to its target can't be stopped by
    // a neighbour.
    o->SetLayer(3 + i);
    if (child) o->GetTransform().SetLocalPosition({2.5f * float(i - 9), 0, 0});
    else o->GetTransform().SetPosition({-15.f + 6.f * float(i), 0, 0});
    o->GetTransform().SetRotation(turn());
    const Transform& t = o->GetTransform();
    // Moves a world point into the shape's own unturned frame. The transform is held by reference,
    // so the pose is read when the distance is asked for.
    auto local = [&t](const glm::vec3& p) { return glm::inverse(t.Rotation()) * (p - t.Position()); };
    if (i % 3 == 0) {
      auto* box = o->AddComponent<BoxCollider>();
      box->SetSize({0.2f + 1.8f * pos(rng), 0.2f + 1.8f * pos(rng), 0.2f + 1.8f * pos(rng)});
      const glm::vec3 half = box->Size() * 0.5f;
      targets.push_back({box, [local, half](const glm::vec3& p) {
                           const glm::vec3 q = local(p);
                           // Clamping gives the nearest point of the box: with half size 0.5, a
                           // point at x = 2 clamps to 0.5 and is 1.5 away. Inside the box the
                           // distance is 0, not negative.
                           return glm::length(q - glm::clamp(q, -half, half));
                         }});
    } else if (i % 3 == 1) {
      auto* ball = o->AddComponent<SphereCollider>();
      ball->SetRadius(0.2f + 0.8f * pos(rng));
      const float r = ball->Radius();
      targets.push_back({ball, [local, r](const glm::vec3& p) { return glm::length(local(p)) - r; }});
    } else {
      auto* cap = o->AddComponent<CapsuleCollider>();
      cap->SetRadius(0.2f + 0.4f * pos(rng));
      cap->SetHeight(1.5f + 1.5f * pos(rng));
      cap->SetDirection(i % 2);
      glm::vec3 axis(0);
      // Half the length of the capsule's inner segment. Height is at least 1.5 and radius at most
      // 0.6, so it stays at 0.15 or more and the division below never meets zero.
      axis[i % 2] = cap->Height() * 0.5f - cap->Radius();
      const float r = cap->Radius();
      targets.push_back({cap, [local, axis, r](const glm::vec3& p) {
                           const glm::vec3 q = local(p);
                           // Projects the point on the segment, 0 at one end and 1 at the other;
                           // the clamp makes the round caps count beyond the ends.
                           const float s = glm::clamp(glm::dot(q + axis, 2.f * axis) / glm::dot(2.f * axis, 2.f * axis), 0.f, 1.f);
                           return glm::length(q - (-axis + 2.f * axis * s)) - r;
                         }});
    }
  }
  engine.Frame(kDt);
  constexpr float kSlack = 1e-3f;
  int hits = 0, misses = 0;
  for (int n = 0; n < 600; ++n) {
    const Target& target = targets[size_t(n) % targets.size()];
    const LayerMask mask(1u << target.collider->Object().Layer());
    const glm::vec3 centre = target.collider->GetTransform().Position();
    // Aiming up to 1.5 off centre on each axis gives a mix of hits and misses.
    const glm::vec3 aim = centre + 1.5f * glm::vec3(u(rng), u(rng), u(rng));
    const glm::vec3 from = centre + 4.f * glm::normalize(glm::vec3(u(rng), u(rng), u(rng)) + glm::vec3(0, 0, 1e-3f));
    const glm::vec3 dir = glm::normalize(aim - from);
    const float radius = 0.05f + 0.5f * pos(rng);
    // A sweep that starts in contact has no first touch to check, so it counts neither as a hit
    // nor as a miss.
    if (target.distance(from) < radius + kSlack) continue;
    SCOPED_TRACE("sweep " + std::to_string(n) + " at " + target.collider->Object().Name());
    const auto found = World().SphereCastAll(from, radius, dir, 10.f, mask);
    ASSERT_LE(found.size(), 1u);
    if (found.empty()) {
      ++misses;
      // The distance to a shape changes no faster than the centre moves, so samples 0.005 apart
      // can overlook a dip of at most 0.0025.
      for (float t = 0; t <= 10.f; t += 0.005f)
        ASSERT_GT(target.distance(from + dir * t), radius - kSlack) << "comes within the radius at " << t;
      continue;
    }
    ++hits;
    const RaycastHit& hit = found[0];
    EXPECT_EQ(hit.collider.Get(), target.collider);
    const glm::vec3 at = from + dir * hit.distance;
    EXPECT_NEAR(target.distance(at), radius, kSlack) << "touches at " << hit.distance;
    EXPECT_GT(target.distance(from + dir * (hit.distance - 0.01f)), radius) << "already touching short of it";
    EXPECT_NEAR(glm::length(hit.point - at), radius, kSlack) << "the point is on the sphere";
    EXPECT_NEAR(target.distance(hit.point), 0.f, kSlack) << "and on the shape";
    EXPECT_GT(glm::dot(hit.normal, at - hit.point), 0.f) << "the normal points at the sphere";
  }
  // Without enough of both outcomes, one half of the checks above could pass by hardly running.
  EXPECT_GT(hits, 100);
  EXPECT_GT(misses, 100);
}

TEST_F(PhysicsQueryTest, OverlapSphereFindsTouchingColliders) {
  auto* a = Box({0, 0, 0}, {1, 1, 1}, "A");
  Box({3, 0, 0}, {1, 1, 1}, "B");
  // The sphere reaches from x = 0.4 to 1.6: it cuts A, which ends at 0.5, and stays short of B,
  // which begins at 2.5.
  auto found = World().OverlapSphere({1, 0, 0}, 0.6f);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(&found[0]->Object(), a);
  EXPECT_EQ(World().OverlapSphere({1.5f, 0, 0}, 2.f).size(), 2u);
  EXPECT_EQ(World().OverlapSphere({1.5f, 0, 0}, 2.f, LayerMask(2)).size(), 0u);
}

TEST_F(PhysicsQueryTest, PenetrationTellsTouchingFromSeparateBoxes) {
  auto* a = Box({0, 0, 0}, {1, 1, 1}, "A");
  auto* b = Box({5, 0, 0}, {1, 1, 1}, "B");
  auto& ca = *a->GetComponent<Collider>();
  auto& cb = *b->GetComponent<Collider>();
  glm::quat id(1, 0, 0, 0);
  // gap is the distance between the centres; boxes of size 1 touch at exactly 1.
  struct Case {
    float gap;
    bool overlap;
  } cases[] = {{0.9f, true}, {0.5f, true}, {1.2f, false}, {3.f, false}};
  for (auto& c : cases) {
    glm::vec3 dir;
    float dist = -1;
    // The poses are passed in and win over the objects' own: B stands at x = 5, where it could
    // never overlap A.
    bool hit = World().ComputePenetration(ca, {0, 0, 0}, id, cb, {c.gap, 0, 0}, id, &dir, &dist);
    EXPECT_EQ(hit, c.overlap) << c.gap;
    if (hit) {
      EXPECT_NEAR(dist, 1.f - c.gap, 0.01f);
      EXPECT_NEAR(dir.x, -1.f, 0.01f) << "a leaves away from b";
    }
  }
  // Rotation counts: a box turned 45 degrees reaches further.
  glm::quat turned = glm::angleAxis(glm::radians(45.f), glm::vec3(0, 1, 0));
  // Turned by 45 degrees, A reaches 0.707 along x, and 0.707 + 0.5 = 1.207 is more than 1.15;
  // unturned, the two would be apart.
  EXPECT_TRUE(World().ComputePenetration(ca, {0, 0, 0}, turned, cb, {1.15f, 0, 0}, id));
}

TEST_F(PhysicsQueryTest, QueriesRefuseNonFiniteInput) {
  Box({0, 0, 3}, {1, 1, 1});
  platform::LogCapture capture;
  RaycastHit hit;
  EXPECT_FALSE(World().Raycast({NAN, 0, 0}, {0, 0, 1}, &hit));
  EXPECT_TRUE(World().SphereCastAll({0, 0, 0}, INFINITY, {0, 0, 1}).empty());
  EXPECT_TRUE(World().OverlapSphere({0, 0, INFINITY}, 1).empty());
  // Each refused query logs exactly one error, and three were made.
  EXPECT_EQ(capture.Count(platform::LogKind::Error), 3);
}

}  // namespace
