// Shared pieces of the game benchmarks that play the shipped game headless:
// the thread's own clock, a percentile of frame times, and the game started
// from a data folder of its own up to its interactive main menu.
#pragma once
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/gameplay_manager.h"
#include "game/publisher/quenta_app.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/base/random.h"

namespace bench {

// This thread's own CPU time in milliseconds: other programs holding the
// core on a shared machine do not count.
inline double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The sample at fraction q of the sorted samples; 0 when there are none.
inline double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * double(v.size())))];
}

// The shipped game's engine, run from a data folder of this process under
// the temporary folder, which XDG_DATA_HOME then names: the analytics file
// and the save go there, not into the user's. The folder goes with it.
class ShippedGame {
 public:
  // Loads the loading scene with the console log off; Started() is false,
  // after a line on stderr, when the content does not load. The shared
  // generator is seeded as `--seed` seeds it, so every run of a benchmark
  // plays the same game and its figures compare from run to run.
  explicit ShippedGame(const std::string& folderPrefix, uint32_t seed = 7)
      : data_(std::filesystem::temp_directory_path() / (folderPrefix + std::to_string(::getpid()))) {
    platform::Random::Global().Seed(seed);
    std::filesystem::create_directories(data_);
    ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
    const std::string content = std::string(RS_SOURCE_DIR) + "/content";
    platform::Log::SetConsole(false);
    game::QuentaApp::init(content);
    platform::EngineConfig config;
    config.contentRoot = content;
    config.preferencesPath = (data_ / "prefs.json").string();
    config.seed = seed;
    engine_ = std::make_unique<platform::Engine>(config);
    if (!engine_->ContentOk() || !engine_->Scenes().LoadSceneNow(engine_->Settings().loadingScene)) {
      std::fprintf(stderr, "the shipped content does not load\n");
      engine_.reset();
    }
  }
  ~ShippedGame() {
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
  }
  ShippedGame(const ShippedGame&) = delete;
  ShippedGame& operator=(const ShippedGame&) = delete;

  bool Started() const { return engine_ != nullptr; }
  platform::Engine& Engine() { return *engine_; }

 private:
  std::filesystem::path data_;
  std::unique_ptr<platform::Engine> engine_;
};

// Runs frames of 1/60 s until the main menu is interactive, at most
// `limit` of them; returns how many it ran. The menu is interactive once a
// frame has run with it shown: that frame wakes the play scene's objects
// (the first level is built in it) and draws the menu for the first time,
// so it belongs to the start-up, not to the play after it.
inline int RunToMainMenu(platform::Engine& engine, int limit = 600) {
  int frames = 0;
  while (frames < limit) {
    game::GameplayManager* gm = game::GameplayManager::Existing();
    const bool shown = gm && gm->mainMenu && gm->mainMenu->ActiveInHierarchy();
    engine.Frame(1.f / 60.f);
    ++frames;
    if (shown) break;
  }
  return frames;
}

}  // namespace bench
