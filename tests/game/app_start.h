// An application start inside a test process: what an earlier start left in
// process-wide state is reset, as a new process would have it, and an engine
// is made over a content folder with its preferences in a file of the test.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "game/input/three_fingers_enabler.h"
#include "game/publisher/quenta.h"
#include "havrik/blocks/input_helper.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace e2e {

// The publisher SDK, the input state, the last fake touch and the debug
// menu's switch, back as a fresh process has them. The SDK is set up again
// by the caller, in the way the test needs.
inline void ResetAppState() {
  game::ThreeFingersEnabler::menuEnabled = false;
  game::Quenta::Reset();
  platform::Input::Current().Reset();
  havrik::InputHelper::lastFakeTouch.reset();
}

// The engine over `content` with its preference store in `prefs`, on a
// phone screen of `width` x `height` pixels; no scene is loaded yet.
// `windowed`: as a run in a window is (the publisher's placeholders show
// on screen).
inline std::unique_ptr<platform::Engine> MakeEngine(const std::string& content, const std::filesystem::path& prefs,
                                                    int width = 1080, int height = 1920, bool windowed = false) {
  platform::Input::Current().SetScreenSize(width, height);
  platform::EngineConfig config;
  config.contentRoot = content;
  config.preferencesPath = prefs.string();
  config.headless = !windowed;
  return std::make_unique<platform::Engine>(config);
}

// A test of application starts on one preference file of its own, which
// it removes before and after. The derived test makes each start: StopApp,
// the SDK set up as the test needs, then engine_ = MakeEngine(...).
class AppStartTest : public ::testing::Test {
 protected:
  // `prefsPrefix` starts the preference file's name, followed by the process.
  explicit AppStartTest(const std::string& prefsPrefix)
      : prefs_(std::filesystem::temp_directory_path() / (prefsPrefix + std::to_string(::getpid()) + ".json")) {}

  void SetUp() override { std::filesystem::remove(prefs_); }
  void TearDown() override {
    StopApp();
    std::filesystem::remove(prefs_);
  }

  // The running engine goes, and the process-wide state with it.
  void StopApp() {
    engine_.reset();
    ResetAppState();
  }
  void Frames(int n) {
    for (int k = 0; k < n; ++k) engine_->Frame(1.f / 60.f);
  }

  std::filesystem::path prefs_;
  std::unique_ptr<platform::Engine> engine_;
};

}  // namespace e2e
