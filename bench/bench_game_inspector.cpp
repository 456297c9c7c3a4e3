// The inspector overlay's CPU cost a frame over the shipped game at its main
// menu, on this thread's own clock (the ImGui frame built and its draw
// lists made; the GL draw of them is the GPU's and left out):
//   open_ms:   the overlay open, the scene tree shown and the ball selected,
//              its components' fields drawn; again with the watch tab, every
//              shared variable's value written out        (target: <= 1.5 ms)
//   vertices:  what the frame drew (so a figure with nothing drawn shows itself)
//   closed_us: the overlay closed: what the runner's call costs a frame
//              (target: nothing measurable; no ImGui frame is started)
#include <benchmark/benchmark.h>

#include <numeric>

#include "bench_support.h"
#include "game/play/player_ball.h"
#include "platform/inspector/inspector_overlay.h"
#include "platform/object/scene_object.h"

namespace {

void BM_InspectorFrame(benchmark::State& state) {
  const bool open = state.range(0) != 0;
  const bool watch = state.range(0) == 2;
  bench::ShippedGame game("rs_bench_inspector_");
  if (!game.Started()) {
    state.SkipWithError("the shipped content does not load");
    return;
  }
  platform::Engine& engine = game.Engine();
  bench::RunToMainMenu(engine);
  platform::InspectorOverlay overlay(engine, nullptr, 540, 960);
  overlay.SetOpen(open);
  // The ball (inactive at the menu, so found through its component) has
  // the most fields of the play scene's objects: its editors are drawn.
  auto balls = engine.FindObjectsOfType<game::PlayerBall>(true);
  if (balls.empty()) {
    state.SkipWithError("no ball in the play scene");
    return;
  }
  overlay.Session().Select(&balls.front()->Object());
  if (watch) overlay.ShowTab(platform::InspectorOverlay::Tab::Watch);
  // The first frames lay the windows out and fill ImGui's caches.
  for (int i = 0; i < 5; ++i) overlay.AfterFrame();
  std::vector<double> ms;
  for (auto _ : state) {
    const double t0 = bench::ThreadMs();
    overlay.AfterFrame();
    ms.push_back(bench::ThreadMs() - t0);
  }
  const double mean = ms.empty() ? 0 : std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
  if (open) {
    state.counters["open_ms"] = mean;
    state.counters["open_p99_ms"] = bench::Percentile(ms, 0.99);
    state.counters["vertices"] = static_cast<double>(overlay.LastVertexCount());
    std::printf("inspector open (%s tab): %.3f ms CPU a frame (p99 %.3f ms; target at most 1.5 ms), %ld frames built, %ld vertices\n",
                watch ? "watch" : "scene", mean, bench::Percentile(ms, 0.99), overlay.FramesBuilt(),
                overlay.LastVertexCount());
  } else {
    state.counters["closed_us"] = mean * 1e3;
    std::printf("inspector closed: %.3f us a frame, %ld ImGui frames built (target: nothing measurable, none)\n",
                mean * 1e3, overlay.FramesBuilt());
  }
}
BENCHMARK(BM_InspectorFrame)->Arg(1)->Arg(2)->Arg(0)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
