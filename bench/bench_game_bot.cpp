// A headless bot run of the shipped game: start-up from nothing to the
// interactive main menu (engine, content, loading scene, SDK wait, play
// scene), then the bot playing frame after frame at 1/60 s; prints the frame
// time (logic and physics) mean, p99 and max, and the peak resident memory.
// Targets: start-up at most 0.2 s, p99 at most 3 ms, peak memory at most 80 MB.
//
//   bench_game_bot [FRAMES]   (default 5400: 90 s of play)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/bot/autoplay_bot.h"
#include "game/flow/gameplay_manager.h"
#include "game/publisher/quenta.h"
#include "game/publisher/quenta_app.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::max(1L, std::atol(argv[1])) : 5400;
  const std::string content = std::string(RS_SOURCE_DIR) + "/content";
  const auto prefs = std::filesystem::temp_directory_path() / ("rs_bench_bot_" + std::to_string(::getpid()) + ".json");
  platform::Log::SetConsole(false);
  using Clock = std::chrono::steady_clock;

  const auto t0 = Clock::now();
  game::QuentaApp::init(content);
  platform::EngineConfig c;
  c.contentRoot = content;
  c.preferencesPath = prefs.string();
  platform::Engine engine(c);
  if (!engine.ContentOk() || !engine.Scenes().LoadSceneNow(engine.Settings().loadingScene)) {
    std::fprintf(stderr, "the shipped content does not load\n");
    return 1;
  }
  int startFrames = 0;
  for (; startFrames < 600; ++startFrames) {
    game::GameplayManager* gm = game::GameplayManager::Existing();
    if (gm && gm->mainMenu && gm->mainMenu->ActiveInHierarchy()) break;
    engine.Frame(1.f / 60.f);
  }
  const double startup = std::chrono::duration<double>(Clock::now() - t0).count();

  game::AutoplayBot bot(engine);
  engine.SetInputSource(&bot);
  std::vector<double> ms;
  ms.reserve(static_cast<size_t>(frames));
  for (long f = 0; f < frames && !bot.Stuck(); ++f) {
    const auto a = Clock::now();
    engine.Frame(1.f / 60.f);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    bot.Observe();
  }
  engine.SetInputSource(nullptr);
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double v : ms) sum += v;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("start-up to the interactive menu: %.1f ms (%d frames of the loading scene)\n", startup * 1000, startFrames);
  std::printf("bot frames: %zu, frame time mean %.3f ms, p99 %.3f ms, max %.3f ms\n", ms.size(), sum / ms.size(),
              ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], ms.back());
  std::printf("levels finished: %zu; peak resident memory: %.1f MB\n", bot.Results().size(), usage.ru_maxrss / 1024.0);
  std::filesystem::remove(prefs);
  return 0;
}
