// Engine core figures: cloning a large template, ticking many components,
// and loading a large scene from JSON.
//   clone:  500 objects with 1,500 components     (target <= 1 ms)
//   ticks:  10,000 components, one frame           (target <= 50 ns per component per tick)
//   load:   5,000 objects from a JSON scene file   (target <= 100 ms)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/engine.h"
#include "platform/log.h"

using namespace platform;

namespace {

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
  for (int i = 1; i < 500; ++i) all.push_back(engine.CreateObject("o" + std::to_string(i), &all[(i - 1) / 8]->GetTransform()));
  for (SceneObject* o : all)
    for (int k = 0; k < 3; ++k) o->AddComponent<Empty>()->link = o->GetTransform().Parent() ? &o->GetTransform().Parent()->Object() : o;
  return root;
}

void BM_Clone500Objects1500Components(benchmark::State& state) {
  Engine engine(Bare());
  SceneObject* tmpl = MakeTemplate(engine);
  for (auto _ : state) {
    SceneObject* copy = engine.Instantiate(*tmpl);
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    engine.DestroyImmediate(copy);
    state.ResumeTiming();
  }
  state.counters["ms_per_clone"] = benchmark::Counter(state.iterations() * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Clone500Objects1500Components)->Unit(benchmark::kMicrosecond);

void BM_Tick10000Components(benchmark::State& state) {
  Engine engine(Bare());
  engine.GetTime().SetFixedDeltaTime(0.02f);
  for (int i = 0; i < 10000; ++i) engine.CreateObject("c")->AddComponent<Empty>();
  engine.Frame(0.02f);  // starts everyone
  for (auto _ : state) engine.Frame(0.02f);  // one fixed step: three ticks each
  double ticks = 3.0 * 10000 * state.iterations();
  state.counters["ns_per_component_tick"] =
      benchmark::Counter(ticks * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
  for (auto _ : state) {
    if (!engine.Scenes().LoadSceneNow("Big")) state.SkipWithError("load failed");
  }
  state.counters["ms_per_load"] = benchmark::Counter(state.iterations() * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Load5000ObjectScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
