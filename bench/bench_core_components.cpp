// Loading one object that holds many components, against the count: the
// scene file read, parsed and built, the scene woken (each component's
// Awake and OnEnable, colliders joining the physics world) and one fixed
// step. Printed per count as total milliseconds and microseconds per
// component; a linear load keeps the per-component figure flat.
//   plain:    a component with one field and no behaviour
//   collider: BoxColliders, all at the object's origin (each overlaps every
//             other one), for the physics world's cost; past the project's
//             physics.maxCollidersPerObject (1,000) the rest are left out
//   body:     the same on an object with a Rigidbody (one compound body)
// Usage: bench_core_components [max count [plain|collider|body]] (default
// 1,000,000 of each kind).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/log.h"
#include "platform/core/engine.h"

using namespace platform;

namespace {

class BenchPlain : public Component {
  RS_OBJECT(BenchPlain, Component)
 public:
  int value = 0;
  void VisitFields(FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("value", value);
  }
};
RS_REGISTER(BenchPlain);

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Milliseconds to load and wake a scene of one object with `count`
// components of `component` (a JSON component without its braces' class).
double LoadMs(const std::filesystem::path& dir, int count, const std::string& component, bool body, bool& ok) {
  {
    std::ofstream out(dir / "scenes" / "One.json");
    out << "{\"objects\": [{\"name\": \"Many\", \"components\": [";
    if (body) out << "{\"class\": \"Rigidbody\"},";
    for (int i = 0; i < count; ++i) out << (i ? "," : "") << component;
    out << "]}]}";
  }
  EngineConfig c;
  c.loadContent = false;
  c.contentRoot = dir.string();
  Engine engine(c);
  const auto start = Clock::now();
  ok = engine.Scenes().LoadSceneNow("One");
  if (ok) engine.Frame(1.0f / 60.0f);
  return Ms(start, Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
  const long most = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  const std::string only = argc > 2 ? argv[2] : "";
  const auto dir = std::filesystem::temp_directory_path() / "rs_bench_components";
  std::filesystem::create_directories(dir / "scenes");
  LogCapture quiet;
  struct Kind {
    const char* name;
    std::string json;
    long most;
    bool body;
  };
  const Kind kinds[] = {
      {"plain", "{\"class\": \"BenchPlain\", \"fields\": {\"value\": 1}}", most, false},
      {"collider", "{\"class\": \"BoxCollider\"}", most, false},
      {"body", "{\"class\": \"BoxCollider\"}", most, true},
  };
  for (const Kind& kind : kinds) {
    if (!only.empty() && only != kind.name) continue;
    for (long n = 1000; n <= kind.most; n *= 10) {
      bool ok = false;
      const double ms = LoadMs(dir, static_cast<int>(n), kind.json, kind.body, ok);
      std::printf("%-8s components %8ld: load %10.1f ms, %8.3f us per component%s\n", kind.name, n, ms,
                  ms * 1000.0 / static_cast<double>(n), ok ? "" : " (load FAILED)");
      std::fflush(stdout);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
