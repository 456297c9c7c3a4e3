// The inspector overlay in a real (offscreen) window: closed it starts no
// ImGui frame and draws nothing; F1, posted into the window system's queue
// as a key press, opens it over the frame (so screenshots show it); a click
// on its Pause box is its own and never reaches the game; picking selects
// the nearest object under the pointer.
#include <gtest/gtest.h>

#include "offscreen_render_fixture.h"
#include "platform/input/input.h"
#include "platform/inspector/inspector_hooks.h"
#include "platform/inspector/inspector_overlay.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

using namespace platform;

namespace {

// The window's events, as the runner feeds them to the engine.
class Pump : public InputSource {
 public:
  explicit Pump(Display& d) : display_(d) {}
  void Poll(std::vector<InputEvent>& out) override {
    bool quit = false;
    display_.PumpEvents(out, quit);
  }

 private:
  Display& display_;
};

class InspectorOverlayTest : public testing_support::OffscreenRender {
 protected:
  void SetUp() override {
    OffscreenRender::SetUp();
    if (!display_) return;
    pump_ = std::make_unique<Pump>(*display_);
    engine_->SetInputSource(pump_.get());
  }
  void TearDown() override {
    if (engine_) engine_->SetInputSource(nullptr);
    OffscreenRender::TearDown();
  }
  // A frame as the runner plays it; true when the game saw a mouse press.
  bool Step(InspectorOverlay& overlay) {
    Frame();
    const bool pressed = Input::Current().GetMouseButtonDown(0);
    overlay.AfterFrame();
    return pressed;
  }
  std::unique_ptr<Pump> pump_;
};

TEST_F(InspectorOverlayTest, ClosedItDrawsNothingF1OpensItAndItsClicksAreItsOwn) {
  auto backend = CreateOverlayBackend(*display_);
  ASSERT_TRUE(backend);
  InspectorOverlay overlay(*engine_, std::move(backend));
  EXPECT_TRUE(InspectorAvailable());
  Step(overlay);
  Step(overlay);
  EXPECT_EQ(overlay.FramesBuilt(), 0) << "closed, no ImGui frame is started";
  EXPECT_EQ(AtPixel(10, kH - 5), Color::Black());

  ASSERT_TRUE(display_->PostEvent(InputEvent::KeyDown(Key::F1)));
  Step(overlay);
  ASSERT_TRUE(overlay.IsOpen());
  display_->PostEvent(InputEvent::KeyUp(Key::F1));
  Step(overlay);
  EXPECT_EQ(overlay.FramesBuilt(), 2);
  EXPECT_NE(AtPixel(10, kH - 5), Color::Black()) << "its title bar is drawn into the frame";

  // The Pause box, where the overlay drew it.
  glm::vec4 box;
  ASSERT_TRUE(overlay.ControlRect("Pause", box));
  const glm::vec2 pause = {(box.x + box.z) / 2, (box.y + box.w) / 2};
  bool gameSawIt = false;
  display_->PostEvent(InputEvent::MouseMove(pause));
  gameSawIt |= Step(overlay);
  display_->PostEvent(InputEvent::MouseDown(0, pause));
  gameSawIt |= Step(overlay);
  display_->PostEvent(InputEvent::MouseUp(0, pause));
  gameSawIt |= Step(overlay);
  gameSawIt |= Step(overlay);
  EXPECT_TRUE(overlay.Session().paused) << "the click reached the overlay's Pause box";
  EXPECT_FALSE(gameSawIt) << "a click on the overlay is not the game's";
  EXPECT_EQ(overlay.FrameStep(1.f / 60), 0.f);

  // The debug menu's request closes it as F1 does; closed, it builds no more.
  RequestInspectorToggle();
  Step(overlay);
  EXPECT_FALSE(overlay.IsOpen());
  const long built = overlay.FramesBuilt();
  Step(overlay);
  EXPECT_EQ(overlay.FramesBuilt(), built);
  // And the game has its clicks again.
  display_->PostEvent(InputEvent::MouseDown(0, pause));
  EXPECT_TRUE(Step(overlay));
  display_->PostEvent(InputEvent::MouseUp(0, pause));
  Step(overlay);
}

TEST_F(InspectorOverlayTest, PickingSelectsTheNearestObjectUnderThePointer) {
  auto cube = [&](const char* name, float z) {
    SceneObject* o = engine_->CreateObject(name);
    o->GetTransform().SetLocalPosition({0, 0, z});
    o->AddComponent<MeshRenderer>()->primitive = PrimitiveType::Cube;
    return o;
  };
  SceneObject* near = cube("Near", 5);
  cube("Far", 9);
  SceneObject* aside = cube("Aside", 5);
  aside->GetTransform().SetLocalPosition({3, 0, 5});
  Frame();
  InspectorSession session(*engine_);
  EXPECT_EQ(session.PickAt(kW / 2.f, kH / 2.f), near);
  EXPECT_EQ(session.PickAt(1, 1), nullptr) << "nothing in the corner";
  near->SetActive(false);
  EXPECT_EQ(session.PickAt(kW / 2.f, kH / 2.f)->Name(), "Far") << "an inactive object is not picked";
}

}  // namespace
