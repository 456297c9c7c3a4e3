// Scene files: parsed, built into a held scene among the game's classes and
// the content folder's assets and templates, then torn down again.
#include "fuzz_support.h"
#include "platform/core/engine.h"
#include "platform/scene/scene_loader.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  Engine& engine = fuzz::ContentEngine();
  std::string path = fuzz::WriteInput("scene.json", data, size);
  SceneLoader loader(engine);
  if (loader.Parse(path)) {
    Scene scene;
    loader.Build(scene);
    engine.DestroySceneObjects(scene);
  }
  return 0;
}
