// Whole runs of the game as the executable makes them (RunApplication,
// headless), each from a profile folder of its own under a scratch folder
// of the test: the game's run options (the bot, record / replay with the
// state digest, the digest line) added to the runner, a seeded run over a
// content folder, and --record / --replay given as on the command line.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_start.h"
#include "game/bot/run_options.h"
#include "game/bot/state_digest.h"
#include "platform/core/engine.h"
#include "platform/app/runner.h"

namespace e2e {

class BotRunFixture : public ::testing::Test {
 protected:
  // `prefix` starts the scratch folder's name, followed by the process and
  // the test.
  explicit BotRunFixture(const std::string& prefix) : prefix_(prefix) {}

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           (prefix_ + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const char* old = std::getenv("XDG_DATA_HOME");
    oldData_ = old ? old : "";
    hadData_ = old != nullptr;
    game::ThreeFingersEnabler::menuEnabled = false;
  }
  void TearDown() override {
    platform::ClearRunExtensions();
    if (hadData_) setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    ResetAppState();
    std::filesystem::remove_all(dir_);
  }

  // The user's data folder moves to `profile` under the scratch folder and
  // the process-wide state goes back to a fresh process's; the SDK is the
  // caller's to start.
  void FreshProfile(const std::string& profile) {
    setenv("XDG_DATA_HOME", (dir_ / profile).c_str(), 1);
    ResetAppState();
  }

  // The game's run options on the runner, as the game's main adds them.
  static void AddGameOptions(game::GameRunOptions& options) {
    options.autoplay.replay = &options.recordReplay;
    options.recordReplay.stateDigest = [](platform::Engine& e) { return game::StateDigest::Compute(e); };
    platform::AddRunExtension(&options.autoplay);
    platform::AddRunExtension(&options.recordReplay);
    platform::AddRunExtension(&options.digest);
  }

  // A headless run of `content` with `seed`, for `frames` frames (-1: until
  // the run ends by itself).
  static platform::RunOptions Headless(const std::string& content, uint32_t seed, long frames) {
    platform::RunOptions o;
    o.headless = true;
    o.seeded = true;
    o.seed = seed;
    o.frames = frames;
    o.contentRoot = content;
    return o;
  }

  // `option file` (--record or --replay) as the command line gives it, on
  // cleared record / replay options (call it under ASSERT_NO_FATAL_FAILURE).
  static void UseFile(platform::RecordReplayOptions& rr, const char* option, const std::string& file) {
    rr.Reset();
    std::vector<std::string> args = {option, file};
    size_t i = 0;
    std::string error;
    ASSERT_EQ(rr.ParseOption(args, i, error), 1) << error;
  }

  std::filesystem::path dir_;

 private:
  std::string prefix_;
  std::string oldData_;
  bool hadData_ = false;
};

}  // namespace e2e
