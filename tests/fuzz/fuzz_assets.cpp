// Asset files: one document of data assets into a fresh database.
#include "fuzz_support.h"
#include "platform/scene/asset_database.h"
#include "platform/core/engine.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  static Engine* engine = [] {
    EngineConfig config;
    config.loadContent = false;
    config.headless = true;
    return new Engine(config);  // current engine: its settings name the layers
  }();
  (void)engine;
  AssetDatabase assets;
  assets.LoadDocument(std::string(reinterpret_cast<const char*>(data), size), "fuzzed.json");
  return 0;
}
