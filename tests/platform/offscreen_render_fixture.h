// Shared fixture of the pixel tests: one hidden offscreen GL ES display per
// test suite, a fresh engine per test with the renderer attached to it, a
// main camera with a black background, and pixel probes.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "platform/render/display.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/object/scene_object.h"

namespace testing_support {

class OffscreenRender : public ::testing::Test {
 protected:
  static constexpr int kW = 120, kH = 200;

  static void SetUpTestSuite() {
    platform::DisplayOptions o;
    o.width = kW;
    o.height = kH;
    o.visible = false;
    o.vsync = false;
    display_ = platform::Display::Open(o).release();
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override {
    if (!display_) GTEST_SKIP() << "no offscreen GL ES context";
    engine_.reset();  // table cases start a fresh engine each
    platform::EngineConfig cfg;
    cfg.loadContent = false;
    Configure(cfg);
    engine_ = std::make_unique<platform::Engine>(cfg);
    rs_ = &engine_->System<platform::RenderSystem>();
    rs_->AttachDisplay(display_);
    platform::SceneObject* camObj = engine_->CreateObject("Camera");
    camObj->SetTag("MainCamera");
    cam_ = camObj->AddComponent<platform::Camera>();
    cam_->backgroundColor = platform::Color::Black();
  }
  void TearDown() override { engine_.reset(); }
  // Lets a suite adjust the engine's configuration (its content folder).
  virtual void Configure(platform::EngineConfig&) {}

  void Frame() { engine_->Frame(1.f / 60); }
  platform::Color At(glm::vec3 world) {
    glm::vec3 s = cam_->WorldToScreenPoint(world);
    return AtPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  }
  platform::Color AtPixel(int x, int y) {
    platform::Color c;
    EXPECT_TRUE(rs_->ReadPixel(x, y, c)) << x << "," << y;
    return c;
  }

  static inline platform::Display* display_ = nullptr;
  std::unique_ptr<platform::Engine> engine_;
  platform::RenderSystem* rs_ = nullptr;
  platform::Camera* cam_ = nullptr;
};

}  // namespace testing_support
