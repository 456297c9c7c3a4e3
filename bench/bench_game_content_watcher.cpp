// Live reload's cost over the shipped content:
//   look_us:  one look at every watched file's time and size with nothing
//             changed (made at most four times a second, never per frame)
//   per_frame_us: that cost spread over the 15 frames (at 60 a second)
//             between two looks                          (target: not measurable, < 10 us)
#include <benchmark/benchmark.h>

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
  for (auto _ : state) watcher.CheckNow();
  state.counters["files"] = static_cast<double>(watcher.FileCount());
  state.counters["look_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["per_frame_us"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6 * 60 * platform::ContentWatcher::kInterval,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ContentWatcherLook)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
