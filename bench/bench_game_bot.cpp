// A headless bot run of the shipped game: start-up from nothing to the
// interactive main menu (engine, content, loading scene, SDK wait, play
// scene), then the autoplay bot playing the levels one after another at
// 1/60 s a frame until it has finished LEVELS of them (won or lost) or can
// go no further. Prints one line per level, the frame time (game logic and
// physics together) mean, p99 and max over every played frame, the worst
// frames' levels, and the peak resident memory.
// Targets: start-up at most 0.2 s, p99 at most 3 ms, peak memory at most 80 MB.
//
//   bench_game_bot [LEVELS]   (default 12)
//
// The start-up is timed from the start of main: the dynamic loader and the
// static initialisers before it are not counted. Frame times are the
// thread's own time, so that other programs holding the core on a shared
// machine do not count; the wall-clock p99 is printed beside it.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "game/bot/autoplay_bot.h"
#include "platform/core/engine.h"

using bench::Percentile;
using bench::ThreadMs;

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  const long levels = argc > 1 ? std::max(1L, std::atol(argv[1])) : 12;
  // 90 s of game time is the bot's limit for one attempt; a level may be
  // tried a few times.
  const long maxFrames = levels * 4 * 90 * 60;
  bench::ShippedGame shipped("rs_bench_bot_");
  if (!shipped.Started()) return 1;
  platform::Engine& engine = shipped.Engine();
  const int startFrames = bench::RunToMainMenu(engine);
  const double startup = std::chrono::duration<double>(Clock::now() - t0).count();

  game::AutoplayBot bot(engine);
  engine.SetInputSource(&bot);
  std::vector<double> ms, wallMs;
  std::vector<int> frameAttempt;  // the attempt each frame belongs to (results so far + 1)
  ms.reserve(static_cast<size_t>(maxFrames));
  wallMs.reserve(static_cast<size_t>(maxFrames));
  frameAttempt.reserve(static_cast<size_t>(maxFrames));
  for (long f = 0; f < maxFrames && !bot.Stuck() && bot.Results().size() < static_cast<size_t>(levels); ++f) {
    const auto a = Clock::now();
    const double c0 = ThreadMs();
    engine.Frame(1.f / 60.f);
    ms.push_back(ThreadMs() - c0);
    wallMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    frameAttempt.push_back(static_cast<int>(bot.Results().size()) + 1);
    bot.Observe();
  }
  engine.SetInputSource(nullptr);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  for (const auto& r : bot.Results()) std::printf("  %s\n", game::AutoplayBot::Describe(r).c_str());
  double sum = 0;
  for (double v : ms) sum += v;
  std::printf("start-up to the interactive menu: %.1f ms (%d frames of the loading scene)\n", startup * 1000,
              startFrames);
  std::printf("levels finished: %zu of %ld%s\n", bot.Results().size(), levels,
              bot.Stuck() ? " (the bot could go no further)" : "");
  if (!ms.empty()) {
    std::printf("bot frames: %zu, frame time mean %.3f ms, p99 %.3f ms, max %.3f ms (wall clock p99 %.3f ms)\n",
                ms.size(), sum / double(ms.size()), Percentile(ms, 0.99), *std::max_element(ms.begin(), ms.end()),
                Percentile(wallMs, 0.99));
    // Where the slowest frames are: the worst five with their attempt.
    std::vector<size_t> order(ms.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    const size_t worst = std::min<size_t>(5, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<long>(worst), order.end(),
                      [&](size_t x, size_t y) { return ms[x] > ms[y]; });
    std::printf("slowest frames:");
    for (size_t i = 0; i < worst; ++i) std::printf(" %.2f ms (frame %zu, attempt %d)", ms[order[i]], order[i], frameAttempt[order[i]]);
    std::printf("\n");
  }
  std::printf("peak resident memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
