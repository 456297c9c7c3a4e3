// Level recipes: a recipe the generator accepts gives the same content on
// a second run, and that content builds as a template among the game's
// classes and the shipped assets.
#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "platform/core/engine.h"
#include "game/authoring/level_recipe.h"
#include "platform/scene/scene_loader.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  Engine& engine = fuzz::ContentEngine();
  nlohmann::json recipe = nlohmann::json::parse(data, data + size, nullptr, false);
  if (recipe.is_discarded()) return 0;
  std::string error;
  auto content = game::LevelRecipe::Generate(recipe, std::nullopt, error);
  if (!content) {
    if (error.empty()) fuzz::Fail("a refused recipe gave no reason");
    return 0;
  }
  auto again = game::LevelRecipe::Generate(recipe, std::nullopt, error);
  if (!again || again->dump() != content->dump()) fuzz::Fail("the same recipe gave other content");
  const std::string text = content->dump();
  std::string path = fuzz::WriteInput("level.json", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  SceneLoader loader(engine);
  Scene scene;
  if (!loader.BuildTemplate(path, scene)) fuzz::Fail("generated content does not build: " + loader.Error());
  engine.DestroySceneObjects(scene);
  return 0;
}
