// Live reload's cost over the shipped content:
//   look_us:  one look at every watched file's time and size with nothing
//             changed (made at most four times a second, never per frame)
//   per_frame_us: that cost spread over the 15 frames (at 60 a second)
//             between two looks                          (target: not measurable, < 10 us)
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/content_watcher.h"

namespace {

void BM_ContentWatcherLook(benchmark::State& state) {
  platform::Log::SetConsole(false);
  platform::EngineConfig config;
  config.contentRoot = std::string(RS_SOURCE_DIR) + "/content";
  platform::Engine engine(config);
  platform::ContentWatcher watcher(engine);
  double us = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    watcher.CheckNow();
    us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  }
  const double look = us / static_cast<double>(state.iterations());
  state.counters["files"] = static_cast<double>(watcher.FileCount());
  state.counters["look_us"] = look;
  state.counters["per_frame_us"] = look / (60 * platform::ContentWatcher::kInterval);
}
BENCHMARK(BM_ContentWatcherLook)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
