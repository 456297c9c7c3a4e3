// Play-field borders fitted to what a test camera sees of a ground plane.
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "game/content/set_borders.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/log.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/object/scene_object.h"
#include "platform/object/transform.h"

using namespace game;

namespace {

// Fits borders to a known view and compares corners and pieces with values worked out by hand. The
// fixture sets up a camera and a ground slab; Borders then builds a root with four pieces, adds
// the component and runs one frame, after which the tests read the result. The screen size belongs
// to the shared Input object, so it is saved first and put back in the destructor.
class SetBordersTest : public ::testing::Test {
 protected:
  SetBordersTest() : engine_(Config()) {
    saved_ = platform::Input::Current().ScreenSize();
    platform::Input::Current().SetScreenSize(800, 400);  // aspect 2
    engine_.System<platform::RenderSystem>();
    // A camera 10 above the ground, looking straight down, screen up = +z.
    platform::SceneObject* cam = engine_.CreateObject("Camera");
    cam->SetTag("MainCamera");
    cam->GetTransform().SetPosition({0, 10, 0});
    // A quarter turn about x takes the forward axis +z to -y and the up axis +y to +z.
    cam->GetTransform().SetRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(1, 0, 0)));
    cam->AddComponent<platform::Camera>()->fieldOfView = 60;
    platform::SceneObject* ground = engine_.CreateObject("Ground");
    ground->SetLayer(5);
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    // One unit thick and centred at y = -0.5, so its top lies at y = 0, exactly 10 below the
    // camera, and it reaches far past the visible area.
    ground->AddComponent<platform::BoxCollider>()->SetSize({200, 1, 200});
  }
  ~SetBordersTest() override { platform::Input::Current().SetScreenSize(saved_.x, saved_.y); }
  // Static because the constructor needs it to build engine_.
  static platform::EngineConfig Config() {
    platform::EngineConfig c;
    c.loadContent = false;
    return c;
  }
  SetBorders* Borders(uint32_t mask) {
    platform::SceneObject* root = engine_.CreateObject("Borders");
    // The creation order is the child order the tests index by: 0 is the bottom, 1 the right, 2
    // the top.
    for (const char* name : {"Bottom", "Right", "Top", "Left"}) {
      platform::SceneObject* piece = engine_.CreateObject(name, &root->GetTransform());
      // The y and z scales are unusual on purpose, as the edge test checks that fitting keeps them
      // and replaces only x.
      piece->GetTransform().SetLocalScale({1, 0.4f, 3});
    }
    auto* b = root->AddComponent<SetBorders>();
    // Must be set before the frame below, in which the corners are worked out.
    b->planeMask = platform::LayerMask(mask);
    engine_.Frame(0.02f);
    return b;
  }
  static void ExpectNear(const glm::vec3& a, const glm::vec3& b, const char* what) {
    EXPECT_LT(glm::length(a - b), 5e-3f) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ")";
  }

  // Declared before engine_, so it captures from the engine's construction on and is destroyed
  // after it.
  platform::LogCapture log_;
  platform::Engine engine_;
  glm::ivec2 saved_{0};
};

TEST_F(SetBordersTest, PiecesLieAlongTheVisibleEdges) {
  SetBorders* b = Borders(1u << 5);
  const float halfH = 10 * std::tan(glm::radians(30.f));
  const float halfW = 2 * halfH;
  ExpectNear(b->Corners()[0], {-halfW, 0, -halfH}, "bottom-left");
  ExpectNear(b->Corners()[1], {halfW, 0, -halfH}, "bottom-right");
  ExpectNear(b->Corners()[2], {halfW, 0, halfH}, "top-right");
  ExpectNear(b->Corners()[3], {-halfW, 0, halfH}, "top-left");

  const auto& pieces = b->GetTransform().Children();
  const glm::quat tilt = glm::angleAxis(glm::radians(30.f), glm::vec3(1, 0, 0));
  // Bottom: centred between its corners, twice the edge long, moved half its
  // height down its own tilted y.
  platform::Transform& bottom = *pieces[0];
  EXPECT_NEAR(bottom.LocalScale().x, 2 * (2 * halfW), 1e-2f);
  EXPECT_NEAR(bottom.LocalScale().y, 0.4f, 1e-6f);
  EXPECT_NEAR(bottom.LocalScale().z, 3.f, 1e-6f);
  ExpectNear(bottom.Rotation() * glm::vec3(0, 1, 0), tilt * glm::vec3(0, 1, 0), "bottom up");
  ExpectNear(bottom.Position(), glm::vec3(0, 0, -halfH) + tilt * glm::vec3(0, -0.5f * 0.4f, 0), "bottom position");
  // Right runs along z: its direction has no x/y part, so no turn at all.
  platform::Transform& right = *pieces[1];
  ExpectNear(right.Rotation() * glm::vec3(1, 0, 0), tilt * glm::vec3(1, 0, 0), "right x axis");
  EXPECT_NEAR(right.LocalScale().x, 2 * (2 * halfH), 1e-2f);
  // Top runs from top-right to top-left: turned half a circle about z, then
  // tilted about its own (turned) x; the tilt first and the turn after
  // would give another up axis.
  platform::Transform& top = *pieces[2];
  ExpectNear(top.Rotation() * glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), "top x axis");
  const glm::vec3 topUp(0, -std::cos(glm::radians(30.f)), std::sin(glm::radians(30.f)));
  ExpectNear(top.Rotation() * glm::vec3(0, 1, 0), topUp, "top up");
  ExpectNear(top.Position(), glm::vec3(0, 0, halfH) - 0.5f * 0.4f * topUp, "top position");
}

TEST_F(SetBordersTest, MissedRaysCountAsTheOrigin) {
  SetBorders* b = Borders(1u << 6);  // the ground is not on this layer
  for (const glm::vec3& c : b->Corners()) ExpectNear(c, glm::vec3(0), "corner");
  // With all four corners at the origin an edge has no length, so the x scale becomes 0.
  EXPECT_NEAR(b->GetTransform().Children()[0]->LocalScale().x, 0.f, 1e-6f);
}

TEST_F(SetBordersTest, TooFewPiecesAreReported) {
  platform::SceneObject* root = engine_.CreateObject("Borders");
  // One child instead of four; the component has to say so in the log during the frame.
  engine_.CreateObject("Bottom", &root->GetTransform());
  root->AddComponent<SetBorders>();
  engine_.Frame(0.02f);
  EXPECT_TRUE(log_.Contains("needs four border pieces"));
}

}  // namespace
