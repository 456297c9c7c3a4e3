// Ignoring a pair of colliders from a contact hook, where one of them is
// shown in the same hook (a broken ball's pieces, shown inside the ball
// when it touches a hazard): the ignore takes effect once the shown
// collider has joined the world, so the pieces are not shot out of the
// ball by the solver.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "physics_fixture.h"
#include "platform/base/log.h"

using namespace physics_test;

namespace {

TEST_F(PhysicsTest, IgnoringAColliderShownInAContactHookHoldsOnceItJoins) {
  struct Case {
    const char* name;
    bool ignore;
  };
  for (const Case c : {Case{"ignored", true}, Case{"not ignored", false}}) {
    SCOPED_TRACE(c.name);
    platform::Engine e{Config()};
    auto* ground = e.CreateObject("Ground");
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<platform::BoxCollider>()->SetSize({40, 1, 40});
    auto* ball = e.CreateObject("Ball");
    ball->GetTransform().SetPosition({0, 1.5f, 0});
    auto* ballCollider = ball->AddComponent<platform::SphereCollider>();
    ballCollider->SetRadius(0.5f);
    ball->AddComponent<platform::Rigidbody>();
    // The piece sits where the ball will rest, hidden until the ball lands.
    auto* piece = e.CreateObject("Piece");
    piece->GetTransform().SetPosition({0.1f, 0.5f, 0});
    auto* pieceCollider = piece->AddComponent<platform::SphereCollider>();
    pieceCollider->SetRadius(0.3f);
    piece->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
    piece->SetActive(false);

    platform::LogCapture log;
    auto* hook = ground->AddComponent<ContactLog>();
    bool shown = false;
    hook->onEnter = [&](ContactLog&) {
      if (shown) return;
      shown = true;
      piece->SetActive(true);
      if (c.ignore) e.System<platform::PhysicsWorld>().IgnoreCollision(*ballCollider, *pieceCollider, true);
    };
    for (int i = 0; i < 100 && !shown; ++i) e.Frame(0.02f);
    ASSERT_TRUE(shown) << "the ball never landed";
    for (int i = 0; i < 10; ++i) e.Frame(0.02f);
    const float moved = glm::distance(piece->GetTransform().Position(), glm::vec3(0.1f, 0.5f, 0));
    if (c.ignore) {
      EXPECT_TRUE(e.System<platform::PhysicsWorld>().GetIgnoreCollision(*ballCollider, *pieceCollider));
      EXPECT_LT(moved, 0.01f) << "the piece was pushed out of the ball";
      EXPECT_EQ(log.Count(platform::LogKind::Warning), 0);
    } else {
      EXPECT_GT(moved, 0.05f) << "the overlap pushes the piece: the case above shows something";
    }
  }
}

}  // namespace
