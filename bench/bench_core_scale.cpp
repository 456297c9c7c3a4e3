// Engine figures at scale, each for 100,000 items (both should grow
// linearly: ten times the items, about ten times the time):
//   teardown_ms:     destroying 100,000 root objects with one component each
//                    (engine shutdown, as a scene switch does)
//   asset_load_ms:   one asset file of 100,000 assets, each referring to the
//                    one before it
// Also printed for 10,000 items, to show the growth.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/scene/asset.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"

using namespace platform;

namespace {

class ScaleMarker : public Component {
  RS_OBJECT(ScaleMarker, Component)
};
RS_REGISTER(ScaleMarker);

class ScaleAsset : public Asset {
  RS_OBJECT(ScaleAsset, Asset)
 public:
  float value = 0;
  Ref<ScaleAsset> previous;
  void VisitFields(FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("value", value);
    v.Field("previous", previous);
  }
};
RS_REGISTER(ScaleAsset);

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

EngineConfig Bare() {
  EngineConfig c;
  c.loadContent = false;
  return c;
}

double TeardownMs(int roots) {
  auto engine = std::make_unique<Engine>(Bare());
  for (int i = 0; i < roots; ++i) engine->CreateObject("o")->AddComponent<ScaleMarker>();
  auto start = Clock::now();
  engine.reset();
  return Ms(start, Clock::now());
}

double AssetLoadMs(int assets) {
  std::string doc = "{\"assets\": [";
  for (int i = 0; i < assets; ++i) {
    if (i) doc += ",";
    doc += "{\"id\": \"a" + std::to_string(i) + "\", \"class\": \"ScaleAsset\", \"fields\": {\"value\": " +
           std::to_string(i) + (i ? ", \"previous\": {\"asset\": \"a" + std::to_string(i - 1) + "\"}" : "") + "}}";
  }
  doc += "]}";
  Engine engine(Bare());
  auto start = Clock::now();
  bool ok = engine.Assets().LoadDocument(doc, "scale.json");
  double ms = Ms(start, Clock::now());
  if (!ok || engine.Assets().All().size() != static_cast<size_t>(assets)) std::printf("asset load FAILED\n");
  return ms;
}

}  // namespace

int main() {
  LogCapture quiet;
  for (int n : {10000, 100000}) {
    std::printf("teardown_ms[%d]:   %10.1f\n", n, TeardownMs(n));
    std::printf("asset_load_ms[%d]: %10.1f\n", n, AssetLoadMs(n));
  }
  return 0;
}
