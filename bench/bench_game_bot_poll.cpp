// The autoplay bot's own cost: a headless bot run of the shipped game in
// which every AutoplayBot::Poll (the bot reading the level and choosing its
// input) is timed on the thread's clock. Prints the levels played and the
// per-frame cost of Poll (mean, p99, max) beside the whole frame's mean.
//
//   bench_game_bot_poll [LEVELS]   (default 6)
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/bot/autoplay_bot.h"
#include "game/flow/gameplay_manager.h"
#include "game/publisher/quenta_app.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace {

double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * double(v.size())))];
}

// Forwards to the bot and keeps the time each poll took.
class TimedSource : public platform::InputSource {
 public:
  explicit TimedSource(game::AutoplayBot& bot) : bot_(bot) {}
  void Poll(std::vector<platform::InputEvent>& out) override {
    const double t = ThreadMs();
    bot_.Poll(out);
    ms.push_back(ThreadMs() - t);
  }
  std::vector<double> ms;

 private:
  game::AutoplayBot& bot_;
};

}  // namespace

int main(int argc, char** argv) {
  const long levels = argc > 1 ? std::max(1L, std::atol(argv[1])) : 6;
  const long maxFrames = levels * 4 * 90 * 60;
  const std::string content = std::string(RS_SOURCE_DIR) + "/content";
  const auto data = std::filesystem::temp_directory_path() / ("rs_bench_bot_poll_" + std::to_string(::getpid()));
  std::filesystem::create_directories(data);
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  platform::Log::SetConsole(false);

  game::QuentaApp::init(content);
  platform::EngineConfig c;
  c.contentRoot = content;
  c.preferencesPath = (data / "prefs.json").string();
  platform::Engine engine(c);
  if (!engine.ContentOk() || !engine.Scenes().LoadSceneNow(engine.Settings().loadingScene)) {
    std::fprintf(stderr, "the shipped content does not load\n");
    return 1;
  }
  for (int f = 0; f < 600; ++f) {
    game::GameplayManager* gm = game::GameplayManager::Existing();
    if (gm && gm->mainMenu && gm->mainMenu->ActiveInHierarchy()) break;
    engine.Frame(1.f / 60.f);
  }

  game::AutoplayBot bot(engine);
  TimedSource source(bot);
  engine.SetInputSource(&source);
  std::vector<double> frameMs;
  frameMs.reserve(static_cast<size_t>(maxFrames));
  source.ms.reserve(static_cast<size_t>(maxFrames));
  for (long f = 0; f < maxFrames && !bot.Stuck() && bot.Results().size() < static_cast<size_t>(levels); ++f) {
    const double t = ThreadMs();
    engine.Frame(1.f / 60.f);
    frameMs.push_back(ThreadMs() - t);
    bot.Observe();
  }
  engine.SetInputSource(nullptr);

  for (const auto& r : bot.Results()) std::printf("  %s\n", game::AutoplayBot::Describe(r).c_str());
  double pollSum = 0, frameSum = 0;
  for (double v : source.ms) pollSum += v;
  for (double v : frameMs) frameSum += v;
  if (!source.ms.empty())
    std::printf("bot poll over %zu frames: mean %.4f ms, p99 %.4f ms, max %.4f ms (whole frame mean %.3f ms), %d walks of the scene\n",
                source.ms.size(), pollSum / double(source.ms.size()), Percentile(source.ms, 0.99),
                *std::max_element(source.ms.begin(), source.ms.end()), frameSum / double(frameMs.size()), bot.LevelScans());
  std::filesystem::remove_all(data);
  return 0;
}
