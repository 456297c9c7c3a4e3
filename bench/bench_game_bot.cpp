// A headless bot run of the shipped game: start-up from nothing to the
// interactive main menu (engine, content, loading scene, SDK wait, play
// scene), then the autoplay bot playing the levels one after another at
// 1/60 s a frame until it has finished LEVELS of them (won or lost) or can
// go no further. Every frame is drawn through the counting device (the
// renderer's whole CPU work with no driver underneath). Prints one line per
// level, the frame time (game logic, physics and the renderer together)
// mean, p99 and max over every played frame, the renderer's share, the
// worst frames with their level and where their time went (the stages of
// the frame order), and the peak resident memory.
// Targets (a phone's core is about five times slower than this machine's,
// so 3.3 ms here is its whole frame at 60 frames a second): worst frame at
// most 3.3 ms, p99 at most 1.5 ms, start-up at most 30 ms, peak memory at
// most 32 MB. Run it pinned (taskset -c N).
//
//   bench_game_bot [LEVELS [FPS]]   (default 12 levels at 60 frames a second;
//                                    a slow phone's 20 or 30 plays the same game)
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
#include "platform/input/input.h"
#include "platform/render/detail/counting_device.h"
#include "platform/render/render_system.h"

using bench::Percentile;
using bench::ThreadMs;

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  const double cpu0 = ThreadMs();
  const long levels = argc > 1 ? std::max(1L, std::atol(argv[1])) : 12;
  const float fps = argc > 2 ? std::clamp(static_cast<float>(std::atof(argv[2])), 5.f, 240.f) : 60.f;
  // 90 s of game time is the bot's limit for one attempt; a level may be
  // tried a few times.
  const long maxFrames = levels * 4 * 90 * static_cast<long>(fps);
  // The phone-sized screen the game is laid out for.
  platform::Input::Current().SetScreenSize(540, 960);
  bench::ShippedGame shipped("rs_bench_bot_");
  if (!shipped.Started()) return 1;
  platform::Engine& engine = shipped.Engine();
  auto& render = engine.System<platform::RenderSystem>();
  render.AttachDevice(std::make_unique<platform::gpu::CountingDevice>());
  const int startFrames = bench::RunToMainMenu(engine);
  const double startup = std::chrono::duration<double>(Clock::now() - t0).count();
  const double startupCpu = ThreadMs() - cpu0;
  rusage atMenu{};
  getrusage(RUSAGE_SELF, &atMenu);

  game::AutoplayBot bot(engine);
  engine.SetInputSource(&bot);
  std::vector<double> ms, wallMs, renderMs;
  std::vector<int> frameAttempt, draws;  // the attempt each frame belongs to (results so far + 1)
  std::vector<platform::FrameProfile> profiles;
  ms.reserve(static_cast<size_t>(maxFrames));
  wallMs.reserve(static_cast<size_t>(maxFrames));
  renderMs.reserve(static_cast<size_t>(maxFrames));
  frameAttempt.reserve(static_cast<size_t>(maxFrames));
  draws.reserve(static_cast<size_t>(maxFrames));
  profiles.reserve(static_cast<size_t>(maxFrames));
  platform::FrameProfile::SetClock(ThreadMs);  // stages on the thread's own time, as the frames
  engine.SetFrameProfiling(true);
  for (long f = 0; f < maxFrames && !bot.Stuck() && bot.Results().size() < static_cast<size_t>(levels); ++f) {
    const auto a = Clock::now();
    const double c0 = ThreadMs();
    engine.Frame(1.f / fps);
    ms.push_back(ThreadMs() - c0);
    wallMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    renderMs.push_back(engine.LastFrameProfile().ms[platform::FrameProfile::Render]);
    draws.push_back(render.LastFrameStats().drawCalls);
    profiles.push_back(engine.LastFrameProfile());
    frameAttempt.push_back(static_cast<int>(bot.Results().size()) + 1);
    bot.Observe();
  }
  engine.SetFrameProfiling(false);
  engine.SetInputSource(nullptr);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  for (const auto& r : bot.Results()) std::printf("  %s\n", game::AutoplayBot::Describe(r).c_str());
  double sum = 0;
  for (double v : ms) sum += v;
  std::printf("start-up to the interactive menu: %.1f ms wall clock, %.1f ms of the thread's own time (%d frames, "
              "the menu's first included), peak resident memory by then %.1f MB\n",
              startup * 1000, startupCpu, startFrames, atMenu.ru_maxrss / 1024.0);
  std::printf("levels finished: %zu of %ld%s\n", bot.Results().size(), levels,
              bot.Stuck() ? " (the bot could go no further)" : "");
  if (!ms.empty()) {
    std::printf("bot frames: %zu, frame time mean %.3f ms, p99 %.3f ms, max %.3f ms (wall clock p99 %.3f ms)\n",
                ms.size(), sum / double(ms.size()), Percentile(ms, 0.99), *std::max_element(ms.begin(), ms.end()),
                Percentile(wallMs, 0.99));
    // The renderer's CPU time through the counting device (no driver): the
    // render stage of the frame order, trails and all. Its busiest frame (a
    // strike's bricks, coins, particles, trail and interface) with that
    // frame's draw calls. Target 1 ms.
    double renderSum = 0;
    size_t busiest = 0;
    for (size_t i = 0; i < renderMs.size(); ++i) {
      renderSum += renderMs[i];
      if (renderMs[i] > renderMs[busiest]) busiest = i;
    }
    std::printf("renderer CPU (render stage): mean %.3f ms, p99 %.3f ms; busiest frame %.3f ms (frame %zu, "
                "attempt %d, %d draw calls; most in any frame %d)\n",
                renderSum / double(renderMs.size()), Percentile(renderMs, 0.99), renderMs[busiest], busiest,
                frameAttempt[busiest], draws[busiest], *std::max_element(draws.begin(), draws.end()));
    // The slowest frames, each with its attempt and where its time went:
    // the stages of the frame order over 0.05 ms, largest first.
    std::vector<size_t> order(ms.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    const size_t worst = std::min<size_t>(8, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<long>(worst), order.end(),
                      [&](size_t x, size_t y) { return ms[x] > ms[y]; });
    std::printf("slowest frames (thread time; the stages of the frame order):\n");
    for (size_t i = 0; i < worst; ++i) {
      const size_t k = order[i];
      const platform::FrameProfile& p = profiles[k];
      std::printf("  %6.2f ms  frame %zu, attempt %d, %d fixed steps, %d draw calls:", ms[k], k, frameAttempt[k],
                  p.fixedSteps, draws[k]);
      std::vector<int> stages;
      for (int st = 0; st < platform::FrameProfile::kCount; ++st)
        if (p.ms[st] >= 0.05) stages.push_back(st);
      std::sort(stages.begin(), stages.end(), [&](int x, int y) { return p.ms[x] > p.ms[y]; });
      for (int st : stages) std::printf(" %s %.2f", platform::FrameProfile::Name(st), p.ms[st]);
      if (p.sceneBuildMs >= 0.05) std::printf(" (scene loads %.2f)", p.sceneBuildMs);
      std::printf("\n");
    }
  }
  std::printf("peak resident memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
