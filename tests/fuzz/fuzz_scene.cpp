// Scene files: parsed, built into a held scene among the game's classes and
// the content folder's assets and templates, then torn down again.
#include "fuzz_support.h"
#include "platform/engine.h"
#include "platform/scene_loader.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  static Engine* engine = [] {
    EngineConfig config;
    config.contentRoot = RS_FUZZ_CONTENT;
    config.headless = true;
    return new Engine(config);  // kept for the whole run: assets load once
  }();
  std::string path = fuzz::WriteInput("scene.json", data, size);
  SceneLoader loader(*engine);
  if (loader.Parse(path)) {
    Scene scene;
    loader.Build(scene);
    engine->DestroySceneObjects(scene);
  }
  return 0;
}
