// Template files: a template built on its own, and instanced from a scene
// (with overrides) so both paths of the loader read it.
#include "fuzz_support.h"
#include "platform/core/engine.h"
#include "platform/scene/scene_loader.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  static Engine* engine = [] {
    EngineConfig config;
    config.contentRoot = fuzz::Scratch();  // templates/ of its own; no assets
    config.headless = true;
    std::string instance = R"({"objects": [{"template": "fuzzed", "name": "I", "position": [1, 2, 3]}]})";
    fuzz::WriteInput("scene.json", reinterpret_cast<const uint8_t*>(instance.data()), instance.size());
    return new Engine(config);
  }();
  std::string path = fuzz::WriteInput("templates/fuzzed.json", data, size);
  {
    SceneLoader loader(*engine);
    Scene scene;
    loader.BuildTemplate(path, scene);
    engine->DestroySceneObjects(scene);
  }
  SceneLoader loader(*engine);
  if (loader.Parse(fuzz::Scratch() + "/scene.json")) {
    Scene scene;
    loader.Build(scene);
    engine->DestroySceneObjects(scene);
  }
  return 0;
}
