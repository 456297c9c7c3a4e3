// Recipe and authoring files are outside input: every malformed one is
// refused with the place named, never thrown on, and no value is changed on
// the way in.
#include <gtest/gtest.h>

#include "game/authoring/level_recipe.h"
#include "game/authoring/scheme_recipe.h"
#include "game/content/transform_array.h"
#include "platform/core/engine.h"
#include "tools/pinata_authoring.h"

namespace {

using nlohmann::json;

// One malformed input as raw JSON text, with the piece of the message that proves it was refused
// for the right reason. Shared by the recipe and the pose store tests.
struct Case {
  const char* recipe;
  const char* error;  // a part of the expected error
};

TEST(LevelRecipeInput, MistypedFieldsAreRefusedWithTheFieldNamed) {
  const Case cases[] = {
      {R"({"name": "L", "road": [{"piece": 5, "length": 10}]})", "road[0]: 'piece'"},
      {R"({"name": "L", "road": [{"piece": "straight", "length": 10}], "hazards": [{"pattern": [1]}]})",
       "hazards[0]: 'pattern'"},
      {R"({"name": "L", "seed": 4294967296, "road": [{"piece": "straight", "length": 10}]})", "'seed'"},
      {R"({"name": "L", "seed": 1.5, "road": [{"piece": "straight", "length": 10}]})", "'seed'"},
      {R"({"name": "L", "seed": -1, "road": [{"piece": "straight", "length": 10}]})", "'seed'"},
  };
  // The seeds mark the edges of a 32-bit unsigned number: 4294967296 is one past the largest, and
  // 1.5 and -1 would be changed by a plain conversion.
  for (const Case& c : cases) {
    std::string error;
    std::optional<json> out;
    EXPECT_NO_THROW(out = game::LevelRecipe::Generate(json::parse(c.recipe), std::nullopt, error)) << c.recipe;
    EXPECT_FALSE(out) << c.recipe;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.recipe << " -> " << error;
  }
}

TEST(LevelRecipeInput, EverySeedUpToTheLargestGivesItsOwnLayout) {
  // Seeds past 2^24 are not all floats: read as one, neighbours collapse.
  auto layout = [](uint64_t seed) {
    json recipe = json::parse(R"({"name": "L", "road": [{"piece": "straight", "length": 60}],
                                  "hazards": [{"pattern": "random", "count": 5}]})");
    recipe["seed"] = seed;
    std::string error;
    auto out = game::LevelRecipe::Generate(recipe, std::nullopt, error);
    EXPECT_TRUE(out) << error;
    // A failed run gives an empty string, so two failures would compare equal and not pass as
    // different layouts.
    return out ? out->dump() : std::string();
  };
  // A float holds 24 significant bits: 16777217 would be rounded to 16777216, and both seeds of
  // the next pair to 4294967296. Either pair would then give a single layout.
  EXPECT_NE(layout(16777217), layout(16777216));
  EXPECT_NE(layout(4294967295u), layout(4294967294u));
  // A recipe's seed and the same seed given outright are one layout.
  json recipe = json::parse(R"({"name": "L", "road": [{"piece": "straight", "length": 60}],
                                "hazards": [{"pattern": "random", "count": 5}]})");
  std::string error;
  // This recipe has no seed of its own; it comes in as the argument. The whole output is compared
  // as text, so any difference would show.
  auto given = game::LevelRecipe::Generate(recipe, 4294967295u, error);
  ASSERT_TRUE(given) << error;
  EXPECT_EQ(given->dump(), layout(4294967295u));
}

TEST(SchemeRecipeInput, ANameThatWouldReuseAPatternsIdIsRefused) {
  for (const char* name : {"worldPattern", "roadPattern", "backdropPattern"}) {
    // The scheme is an ordinary one apart from its name, and the error has to quote that name.
    json recipe = {{"schemes", json::array({{{"name", name}, {"hue", 10}}})}};
    std::string error;
    EXPECT_FALSE(game::SchemeRecipe::Generate(recipe, error)) << name;
    EXPECT_NE(error.find(name), std::string::npos) << error;
  }
}

TEST(PinataPoseStore, WellFormedStoresReadInOrderAndEveryFlawIsRefusedWithItsEntry) {
  json good = json::parse(R"({"fields": {"positions": [[1, 2, 3], [4, 5, 6]],
                                         "rotations": [[0, 0, 0, 1], [0, 1, 0, 0]]}})");
  game::TransformArray store;
  std::string error;
  ASSERT_TRUE(pinata_tools::ReadPoseStore(good, store, error)) << error;
  ASSERT_EQ(store.positions.size(), 2u);
  EXPECT_EQ(store.positions[1], glm::vec3(4, 5, 6));
  // The file keeps w last while the glm constructor takes it first, so [0, 1, 0, 0] with y = 1
  // becomes quat(0, 0, 1, 0).
  EXPECT_EQ(store.rotations[1], glm::quat(0, 0, 1, 0));  // stored x, y, z, w

  const Case cases[] = {
      // A skipped entry would shift every later coin onto its neighbour's pose.
      {R"({"fields": {"positions": [[1, 2], [4, 5, 6]], "rotations": [[0, 0, 0, 1], [0, 0, 0, 1]]}})", "positions[0]"},
      {R"({"fields": {"positions": [[1, 2, 3], [4, "5", 6]], "rotations": [[0, 0, 0, 1], [0, 0, 0, 1]]}})",
       "positions[1]"},
      {R"({"fields": {"positions": [[1, 2, 3]], "rotations": [[0, 0, 0, 1e39]]}})", "rotations[0]"},
      {R"({"fields": {"positions": [[1, 2, 3]], "rotations": [[0, 0, 0, 0]]}})", "rotations[0]"},
      {R"({"fields": {"positions": [[1, 2, 3]], "rotations": []}})", "1 positions but 0 rotations"},
      {R"({"fields": {"positions": [[1, 2, 3]]}})", "rotations"},
      {R"({"fields": 7})", "positions"},
      {R"([1, 2])", "positions"},
  };
  // Two of the rows hold plain numbers that still make no rotation: 1e39 fits a double but
  // overflows a float, and four zeros have no length to normalize.
  for (const Case& c : cases) {
    game::TransformArray s;
    error.clear();
    // Starts as true, so a call that throws before assigning it fails the next check as well.
    bool ok = true;
    EXPECT_NO_THROW(ok = pinata_tools::ReadPoseStore(json::parse(c.recipe), s, error)) << c.recipe;
    EXPECT_FALSE(ok) << c.recipe;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.recipe << " -> " << error;
  }
}

TEST(PinataTemplateInput, MistypedNodesAreReportedNotThrownOn) {
  platform::EngineConfig config;
  config.loadContent = false;
  config.headless = true;
  platform::Engine engine(config);
  const std::string path = "/nonexistent/pinata.json";
  const char* templates[] = {
      R"({"object": {"children": [5, {"name": "Form"}]}})",
      R"({"object": {"children": {"name": "Form"}}})",
      R"({"object": {"children": [{"name": "Form", "children": [{"name": "Shards", "children": 3}]}]}})",
      R"({"object": {"children": [{"name": "Form", "components": [{"class": "PinjattaScript", "fields": 3}],
                                    "children": [{"name": "Coins", "children": []}]}]}})",
      R"(["object"])",
  };
  // The store is empty, like the Coins list in the fourth template, so there a difference in
  // counts can't be the ground for the refusal.
  game::TransformArray store;
  for (const char* text : templates) {
    const json original = json::parse(text);
    json tpl = original;
    std::string error;
    // Starts at a value other than -1, so a call that throws can't pass for a refusal.
    int n = 0;
    EXPECT_NO_THROW(n = pinata_tools::ConnectShards(engine, path, tpl, error)) << text;
    EXPECT_EQ(n, -1) << text;
    EXPECT_FALSE(error.empty()) << text;
    // Both routines take the template by reference, so the second one is given a fresh copy.
    tpl = original;
    error.clear();
    EXPECT_NO_THROW(n = pinata_tools::SetCoinPositions(engine, path, store, tpl, error)) << text;
    EXPECT_EQ(n, -1) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
