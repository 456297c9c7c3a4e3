// Transform: world/local conversions, re-parenting with and without keeping
// the world pose, sibling order, Euler angles and the change version.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/base/log.h"
#include "platform/core/engine.h"

using namespace platform;

namespace {

// Tests world and local poses on engines that load no content, with small hierarchies created by
// hand. A transform's world values follow from its own local values and those of its ancestors, so
// the tests change one link in the chain and read the result at another. Parenting is checked for
// what it keeps, what it refuses and how it orders siblings, and Version for noticing moves
// further up.
EngineConfig NoContent() {
  EngineConfig c;
  c.loadContent = false;
  return c;
}

// Rotations go through floating-point trigonometry, so exact equality would fail on rounding.
// EXPECT rather than ASSERT reports all three components of a mismatch.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, WorldPoseComposesDownTheChain) {
  Engine engine(NoContent());
  auto* p = engine.CreateObject("p");
  auto* c = engine.CreateObject("c", &p->GetTransform());
  p->GetTransform().SetLocalPosition({1, 0, 0});
  p->GetTransform().SetLocalEulerAngles({0, 90, 0});
  p->GetTransform().SetLocalScale({2, 2, 2});
  // The steps are scale, rotate, translate: (0,0,1) becomes (0,0,2), then (2,0,0), and the
  // parent's (1,0,0) makes it (3,0,0).
  c->GetTransform().SetLocalPosition({0, 0, 1});
  // +90 about Y turns +Z into +X; scale 2 doubles the offset.
  ExpectNear(c->GetTransform().Position(), {3, 0, 0});
  // Forward stays a unit direction; the parent's scale of 2 must not lengthen it.
  ExpectNear(c->GetTransform().Forward(), {1, 0, 0});
  ExpectNear(c->GetTransform().LossyScale(), {2, 2, 2});
  ExpectNear(c->GetTransform().InverseTransformPoint(c->GetTransform().TransformPoint({1, 2, 3})), {1, 2, 3});
  // Setting a world position has to undo the parent's pose: (5,5,5) less (1,0,0) is (4,5,5),
  // turned back by 90 degrees (-5,5,4), and halved gives a local (-2.5,2.5,2).
  c->GetTransform().SetPosition({5, 5, 5});
  ExpectNear(c->GetTransform().Position(), {5, 5, 5});
}

TEST(Transform, EulerAxesFollowTheEditorConvention) {
  struct Row {
    glm::vec3 euler;
    glm::vec3 forward;
  };
  const Row rows[] = {
      {{0, 0, 0}, {0, 0, 1}},
      {{0, 90, 0}, {1, 0, 0}},
      {{90, 0, 0}, {0, -1, 0}},  // pitch down
      {{0, 180, 0}, {0, 0, -1}},
  };
  Engine engine(NoContent());
  auto* o = engine.CreateObject("o");
  for (const Row& r : rows) {
    o->GetTransform().SetEulerAngles(r.euler);
    ExpectNear(o->GetTransform().Forward(), r.forward);
  }
  // With three non-zero angles the order of the axes matters, so the round trip fails if setting
  // and reading disagree on it. The pitch of 30 stays well away from 90, where different angle
  // triples describe the same rotation.
  o->GetTransform().SetEulerAngles({30, 40, 50});
  ExpectNear(o->GetTransform().EulerAngles(), {30, 40, 50}, 1e-3f);
}

TEST(Transform, ReparentKeepsWorldPoseOrLocalPose) {
  Engine engine(NoContent());
  auto* a = engine.CreateObject("a");
  auto* b = engine.CreateObject("b");
  b->GetTransform().SetPosition({10, 0, 0});
  b->GetTransform().SetLocalScale({2, 2, 2});
  a->GetTransform().SetPosition({1, 1, 1});
  // Keeping the world pose rewrites the local one: (1,1,1) less (10,0,0), halved, gives
  // (-4.5,0.5,0.5), and the local scale becomes 0.5 to cancel the parent's 2.
  a->GetTransform().SetParent(&b->GetTransform(), true);
  ExpectNear(a->GetTransform().Position(), {1, 1, 1});
  ExpectNear(a->GetTransform().LossyScale(), {1, 1, 1});
  // Without a parent, world and local positions coincide, so a moves to the local position it had
  // under b.
  a->GetTransform().SetParent(nullptr, false);
  ExpectNear(a->GetTransform().Position(), a->GetTransform().LocalPosition());
  // Local kept: local position is what it was under b.
  auto* c = engine.CreateObject("c");
  c->GetTransform().SetLocalPosition({1, 0, 0});
  // The local (1,0,0) is doubled by b's scale and added to its 10, giving 12.
  c->GetTransform().SetParent(&b->GetTransform(), false);
  ExpectNear(c->GetTransform().Position(), {12, 0, 0});
}

TEST(Transform, RefusesParentingUnderItsOwnDescendant) {
  Engine engine(NoContent());
  auto* a = engine.CreateObject("a");
  auto* b = engine.CreateObject("b", &a->GetTransform());
  LogCapture log;  // the refusal is this test's to see, not the terminal's
  // Accepting this would close a loop from a to b and back, and a walk up the parents would never
  // end. Both links must be unchanged after the refusal.
  a->GetTransform().SetParent(&b->GetTransform());
  EXPECT_TRUE(log.Contains("SetParent refused: 'b' is inside 'a'"));
  EXPECT_EQ(a->GetTransform().Parent(), nullptr);
  EXPECT_EQ(b->GetTransform().Parent(), &a->GetTransform());
}

TEST(Transform, SiblingOrderAndFind) {
  Engine engine(NoContent());
  auto* p = engine.CreateObject("p");
  auto* x = engine.CreateObject("x", &p->GetTransform());
  auto* y = engine.CreateObject("y", &p->GetTransform());
  auto* z = engine.CreateObject("z", &y->GetTransform());
  EXPECT_EQ(x->GetTransform().GetSiblingIndex(), 0);
  y->GetTransform().SetAsFirstSibling();
  EXPECT_EQ(p->GetTransform().GetChild(0), &y->GetTransform());
  EXPECT_EQ(x->GetTransform().GetSiblingIndex(), 1);
  // Each part of the path names a direct child of the object before it, so "y/z" succeeds where
  // "z" alone does not.
  EXPECT_EQ(p->FindChild("y/z"), z);
  EXPECT_EQ(p->FindChild("z"), nullptr) << "FindChild looks at direct children";
  EXPECT_EQ(p->FindInDescendants("z"), z);
}

TEST(Transform, VersionChangesWhenAnAncestorMoves) {
  Engine engine(NoContent());
  auto* p = engine.CreateObject("p");
  auto* c = engine.CreateObject("c", &p->GetTransform());
  uint64_t v0 = c->GetTransform().Version();
  // Reading must not change the version, or code comparing it with a stored value would see a move
  // every time.
  EXPECT_EQ(c->GetTransform().Version(), v0);
  p->GetTransform().SetPosition({0, 1, 0});
  uint64_t v1 = c->GetTransform().Version();
  EXPECT_NE(v1, v0);
  // A second move after the version was read must show as well. Only inequality is tested, so the
  // size or direction of the change is not fixed here.
  p->GetTransform().SetPosition({0, 2, 0});
  EXPECT_NE(c->GetTransform().Version(), v1);
}

TEST(Transform, LookAtPointsForwardAtTheTarget) {
  Engine engine(NoContent());
  auto* o = engine.CreateObject("o");
  o->GetTransform().SetPosition({1, 1, 1});
  o->GetTransform().LookAt({1, 1, 5});
  ExpectNear(o->GetTransform().Forward(), {0, 0, 1});
  // From (1,1,1) the offset is (3,0,0), which is normalised to (1,0,0). The target is at the same
  // height, so up stays vertical.
  o->GetTransform().LookAt({4, 1, 1});
  ExpectNear(o->GetTransform().Forward(), {1, 0, 0});
  ExpectNear(o->GetTransform().Up(), {0, 1, 0});
}

}  // namespace
