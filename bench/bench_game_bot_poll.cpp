// The autoplay bot's own cost: a headless bot run of the shipped game in
// which every AutoplayBot::Poll (the bot reading the level and choosing its
// input) is timed on the thread's clock. Prints the levels played and the
// per-frame cost of Poll (mean, p99, max) beside the whole frame's mean.
//
//   bench_game_bot_poll [LEVELS]   (default 6)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "game/bot/autoplay_bot.h"
#include "platform/core/engine.h"

namespace {

using bench::Percentile;
using bench::ThreadMs;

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
  bench::ShippedGame shipped("rs_bench_bot_poll_");
  if (!shipped.Started()) return 1;
  platform::Engine& engine = shipped.Engine();
  bench::RunToMainMenu(engine);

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
  return 0;
}
