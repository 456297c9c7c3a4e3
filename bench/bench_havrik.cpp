// Costs of the framework's hot paths: a trigger raise with 100 subscribers,
// a variable set with 10 handlers, a FloatReference read in variable mode,
// and a DLog call dropped by the level filter.
#include <benchmark/benchmark.h>

#include "havrik/blocks/simple_trigger.h"
#include "havrik/blocks/typed_references.h"
#include "havrik/core/dlog.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"

namespace {

struct Sink {
  int n = 0;
  void Hit() { ++n; }
};

// A component rather than a plain struct like Sink, because AddCallback takes an owner along with
// the action.
class Owner : public platform::Component {
  RS_OBJECT(Owner, platform::Component)
 public:
  int n = 0;
  void Hit() { ++n; }
};
RS_REGISTER(Owner);

platform::EngineConfig Config() {
  platform::EngineConfig c;
  // The engine starts without content, so each benchmark creates the assets it needs itself.
  c.loadContent = false;
  return c;
}

void BM_RaiseTrigger100(benchmark::State& state) {
  platform::Engine engine(Config());
  auto* t = engine.Assets().Create<havrik::SimpleTrigger>();
  for (int i = 0; i < 100; ++i) {
    // Every subscription gets its own object and component, so a raise reaches 100 distinct
    // owners.
    auto* o = engine.CreateObject("o")->AddComponent<Owner>();
    t->AddCallback(o, havrik::Action::Bind<&Owner::Hit>(o));
  }
  for (auto _ : state) t->Raise(nullptr);
  // The rate is calls per second, and kInvert turns it into seconds per call: a raise of 500 ns
  // gives 5e-9, printed as 5n.
  state.counters["ns_per_subscriber"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 100, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaiseTrigger100);

void BM_SetVariable10(benchmark::State& state) {
  platform::Engine engine(Config());
  auto* v = engine.Assets().Create<havrik::FloatVariable>();
  // The handlers point into this array, so it must outlive the last SetValue.
  Sink s[10];
  for (Sink& x : s) v->onChange.Add(havrik::Action::Bind<&Sink::Hit>(&x));
  float f = 0;
  // Below 2^24 adding 1 always gives a new float, so no set repeats the previous value.
  for (auto _ : state) v->SetValue(f += 1);
}
BENCHMARK(BM_SetVariable10);

void BM_FloatReferenceRead(benchmark::State& state) {
  platform::Engine engine(Config());
  auto* v = engine.Assets().Create<havrik::FloatVariable>();
  v->SetValue(3);
  havrik::FloatReference r;
  r.useMode = havrik::UseMode::useVariable;
  r.variable.Reset(v);
  // Without DoNotOptimize the unused result could let the compiler drop the read.
  for (auto _ : state) benchmark::DoNotOptimize(r.Value());
}
BENCHMARK(BM_FloatReferenceRead);

void BM_DLogFilteredOut(benchmark::State& state) {
  havrik::DLog::currentLevel = havrik::DLog::Level::Normal;
  const char* msg = "Spawned Coin";
  for (auto _ : state) {
    havrik::DLog::Log(msg, havrik::DLog::Level::UltraVerbose, "POOL (HV)");
    // Makes the compiler assume memory changed, so the static level can't be treated as constant
    // across passes.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DLogFilteredOut);

}  // namespace

BENCHMARK_MAIN();
