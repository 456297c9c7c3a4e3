// Engine core figures: cloning a large template, ticking many components,
// and loading a large scene from JSON.
//   clone_ms:               500 objects with 1,500 components   (target <= 1 ms)
//   ns_per_component_tick:  10,000 components, one frame         (target <= 50 ns)
//   load_ms:                5,000 objects from a JSON scene file (target <= 100 ms;
//                           includes replacing the previous scene)
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/core/engine.h"
#include "platform/base/log.h"

using namespace platform;

namespace {

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

class Empty : public Component {
  RS_OBJECT(Empty, Component)
 public:
  float value = 1;
  Ref<SceneObject> link;
  void VisitFields(FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("value", value);
    v.Field("link", link);
  }
};
RS_REGISTER(Empty);

EngineConfig Bare() {
  EngineConfig c;
  c.loadContent = false;
  return c;
}

// 500 objects: a root with 499 descendants in a shallow tree, three
// components each, every component linking to its object's parent.
SceneObject* MakeTemplate(Engine& engine) {
  SceneObject* root = engine.CreateObject("Template");
  root->SetActive(false);
  std::vector<SceneObject*> all{root};
  for (int i = 1; i < 500; ++i) all.push_back(engine.CreateObject(std::string("o").append(std::to_string(i)), &all[(i - 1) / 8]->GetTransform()));
  for (SceneObject* o : all)
    for (int k = 0; k < 3; ++k) o->AddComponent<Empty>()->link = o->GetTransform().Parent() ? &o->GetTransform().Parent()->Object() : o;
  return root;
}

void BM_Clone500Objects1500Components(benchmark::State& state) {
  Engine engine(Bare());
  SceneObject* tmpl = MakeTemplate(engine);
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    SceneObject* copy = engine.Instantiate(*tmpl);
    benchmark::DoNotOptimize(copy);
    total += Ms(t0, std::chrono::steady_clock::now());
    engine.DestroyImmediate(copy);
  }
  state.counters["clone_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Clone500Objects1500Components)->Unit(benchmark::kMicrosecond);

void BM_Tick10000Components(benchmark::State& state) {
  Engine engine(Bare());
  engine.GetTime().SetFixedDeltaTime(0.02f);
  for (int i = 0; i < 10000; ++i) engine.CreateObject("c")->AddComponent<Empty>();
  engine.Frame(0.02f);  // starts everyone
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    engine.Frame(0.02f);  // one fixed step: three ticks each
    total += Ms(t0, std::chrono::steady_clock::now());
  }
  // ms per frame -> ns per component per tick
  state.counters["ns_per_component_tick"] =
      benchmark::Counter(total * 1e6 / (3.0 * 10000), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Tick10000Components)->Unit(benchmark::kMicrosecond);

void BM_Load5000ObjectScene(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / "rs_bench_content";
  std::filesystem::create_directories(dir / "scenes");
  {
    std::ofstream out(dir / "scenes" / "Big.json");
    out << "{\"objects\": [";
    for (int g = 0; g < 50; ++g) {
      out << (g ? "," : "") << "{\"name\": \"G" << g << "\", \"id\": \"g" << g << "\", \"children\": [";
      for (int i = 0; i < 99; ++i)
        out << (i ? "," : "") << "{\"name\": \"o" << i << "\", \"position\": [" << i << ", 0, " << g
            << "], \"rotation\": [0, 90, 0], \"components\": [{\"class\": \"Empty\", \"fields\": {\"value\": " << i
            << ", \"link\": {\"object\": \"g" << g << "\"}}}]}";
      out << "]}";
    }
    out << "]}";
  }
  EngineConfig c = Bare();
  c.contentRoot = dir.string();
  Engine engine(c);
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (!engine.Scenes().LoadSceneNow("Big")) state.SkipWithError("load failed");
    total += Ms(t0, std::chrono::steady_clock::now());
  }
  state.counters["load_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Load5000ObjectScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
