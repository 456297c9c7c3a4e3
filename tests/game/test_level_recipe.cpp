// Level contents from recipes: seeded and byte-identical, laid out as the
// game expects, and bad recipes refused with the field named and nothing
// written.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "game/authoring/level_recipe.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Fixture recipe that several tests share. The counts they check (three variants, nine traps, two
// pickups, a road 60 long, seed 7) come from this file, so changing it means changing those
// numbers as well.
const std::string kRecipe = std::string(RS_TEST_DATA) + "/game/data/recipes/level.json";

// Reads in binary mode so that comparisons see the exact bytes, line endings included. A file that
// can't be opened gives an empty string rather than a failure, so two missing files would compare
// equal; callers have to rule that out themselves.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test an empty scratch directory named after the process id, so test processes running
// at the same time don't share one. The scheme tests further down use this fixture too.
class LevelRecipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("rs_recipe_" + std::to_string(::getpid()));
    // Clears whatever an earlier process with the same id may have left, since a stale output file
    // would upset the checks that nothing was written.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Passing no seed means the recipe's own seed is used. Files a and b are both made that way and
// must match, c is made with 8 and must differ, and d passes 7 explicitly and must match a, which
// ties the recipe's stored seed to 7.
TEST_F(LevelRecipeTest, TheSameRecipeAndSeedGiveTheSameBytesAndAnotherSeedAnotherLayout) {
  std::string error;
  ASSERT_TRUE(game::LevelRecipe::GenerateFile(kRecipe, (dir_ / "a.json").string(), std::nullopt, error)) << error;
  ASSERT_TRUE(game::LevelRecipe::GenerateFile(kRecipe, (dir_ / "b.json").string(), std::nullopt, error)) << error;
  ASSERT_TRUE(game::LevelRecipe::GenerateFile(kRecipe, (dir_ / "c.json").string(), 8u, error)) << error;
  ASSERT_TRUE(game::LevelRecipe::GenerateFile(kRecipe, (dir_ / "d.json").string(), 7u, error)) << error;
  const std::string a = ReadAll(dir_ / "a.json");
  // Without this check, the equalities below could hold between files that were never written,
  // because a missing file reads as an empty string.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(ReadAll(dir_ / "b.json"), a);
  EXPECT_NE(ReadAll(dir_ / "c.json"), a) << "another seed";
  EXPECT_EQ(ReadAll(dir_ / "d.json"), a) << "the recipe's own seed given again";
}

TEST_F(LevelRecipeTest, TheContentHasWhatTheGameNeedsOnTheRoad) {
  std::ifstream in(kRecipe);
  std::string error;
  // Works on parsed JSON and returns the template in memory, so no output file is involved. An
  // empty result means refusal, with the reason in error.
  auto out = game::LevelRecipe::Generate(json::parse(in), std::nullopt, error);
  ASSERT_TRUE(out) << error;
  const json& root = (*out)["object"];
  EXPECT_EQ(root["name"], "Content1");
  int variants = 0, traps = 0, pickups = 0;
  bool start = false, finish = false;
  for (const json& c : root["children"]) {
    const std::string name = c["name"];
    start |= name == "StartPos";
    // Searching backwards from position 0 can only match at the start, so this is a prefix test:
    // Var1 and Var2 count, while a name with Var further in does not.
    if (name.rfind("Var", 0) == 0) {
      ++variants;
      EXPECT_EQ(c["active"], false) << "variants are cloned per try";
      // The fixture asks for one hazard per variant; a recipe with more would need a different
      // number here.
      EXPECT_EQ(c["children"].size(), 1u);
    }
    if (name.rfind("Trap", 0) == 0) {
      ++traps;
      // Components are checked by position, so the order is part of what is tested: the trap
      // behaviour comes first and its collider second.
      EXPECT_EQ(c["components"][0]["class"], "DeadlyTrap");
      EXPECT_EQ(c["components"][1]["class"], "BoxCollider") << name << " has a collider of its own the ball sets off";
      const float x = c["position"][0], z = c["position"][2];
      EXPECT_LE(std::abs(x), 4.4f) << name << " on the road";
      EXPECT_GE(z, 0.f);
      EXPECT_LE(z, 60.f);
    }
    if (name.rfind("Size", 0) == 0) {
      ++pickups;
      EXPECT_EQ(c["components"][0]["class"], "SizeIncrease");
    }
    if (name == "Finish") {
      finish = true;
      // The finish stands at the summed length of the road pieces, 60 in the fixture, which is
      // also the upper limit for the trap positions above.
      EXPECT_FLOAT_EQ(c["position"][2].get<float>(), 60.f) << "the finish closes the road";
    }
  }
  EXPECT_TRUE(start);
  EXPECT_TRUE(finish);
  EXPECT_EQ(variants, 3);
  // Only top-level children named Trap are counted. Hazards inside a variant are children of that
  // variant, so they do not add to these nine.
  EXPECT_EQ(traps, 4 + 2 + 3) << "zigzag, gate, line";
  EXPECT_EQ(pickups, 2);
}

// The shipped level templates are what their recipes give today: a recipe
// edited without regenerating, or a generator whose output drifted, shows.
TEST_F(LevelRecipeTest, EveryShippedLevelTemplateIsItsRecipeRegeneratedByteForByte) {
  const fs::path recipes = fs::path(RS_SOURCE_DIR) / "content" / "recipes" / "levels";
  const fs::path templates = fs::path(RS_SOURCE_DIR) / "content" / "templates" / "levels";
  // Counts the recipes compared, so that an empty recipes directory fails at the end instead of
  // passing without checking anything.
  int seen = 0;
  for (const auto& e : fs::directory_iterator(recipes)) {
    if (e.path().extension() != ".json") continue;
    ++seen;
    const fs::path out = dir_ / e.path().filename();
    std::string error;
    // No seed is passed, so each recipe's stored seed decides the layout; any other seed could
    // give different bytes. A refused recipe ends the test here, whereas a mere difference in
    // bytes below lets the loop go on and report every template that differs.
    ASSERT_TRUE(game::LevelRecipe::GenerateFile(e.path().string(), out.string(), std::nullopt, error)) << error;
    // Checked apart from the contents because a missing template would read as empty and be
    // reported as a difference, hiding the real cause.
    ASSERT_TRUE(fs::exists(templates / e.path().filename())) << e.path().filename() << " was never generated";
    EXPECT_EQ(ReadAll(out), ReadAll(templates / e.path().filename())) << e.path().filename() << " differs from its recipe";
  }
  EXPECT_GT(seen, 0);
}

// Rails, shooters and scenery, and lanes that follow the width of the piece
// they lie on.
TEST_F(LevelRecipeTest, RailsShootersAndSceneryKeepToTheRoadTheyBelongTo) {
  // The wide piece covers z 0 to 40 and the narrow one z 40 to 80, which is where the numbers
  // below come from. Every hazard except the gate at 20, and all the pickups, are placed on the
  // narrow piece; one shooter stands on each piece, and the second leaves its lane out so that the
  // seed picks it.
  const json recipe = json::parse(R"({"name": "C", "seed": 3,
      "road": [{"piece": "straight", "length": 40}, {"piece": "narrow", "length": 40, "rails": true}],
      "hazards": [{"pattern": "line", "count": 2, "at": 60}, {"pattern": "random", "count": 6, "from": 45, "to": 75},
                  {"pattern": "zigzag", "count": 3, "at": 50, "every": 5}, {"pattern": "gate", "at": 20}],
      "pickups": {"count": 5, "from": 42, "to": 78},
      "shooters": [{"at": 30, "lane": 1, "every": 1.5, "speed": 7}, {"at": 70}],
      "scenery": {"every": 10, "kinds": ["tree", "pillar"]}})");
  std::string error;
  auto out = game::LevelRecipe::Generate(recipe, std::nullopt, error);
  ASSERT_TRUE(out) << error;
  const json& root = (*out)["object"];
  int rails = 0, shooters = 0, things = 0;
  for (const json& c : root["children"]) {
    const std::string name = c["name"];
    // A child without a position is read as standing at 0, so the loop can look at every child
    // without failing on those that leave it out.
    const float x = c.contains("position") ? c["position"][0].get<float>() : 0.f;
    const float z = c.contains("position") ? c["position"][2].get<float>() : 0.f;
    if (name.rfind("Rail", 0) == 0) {
      ++rails;
      // Each rail is centred on its piece: the middle of z 40 to 80 is 60, and 3.2 lies just
      // outside the narrow road's half width of 3.
      EXPECT_NEAR(std::abs(x), 3.2f, 1e-3) << "along the narrow piece's edge";
      EXPECT_NEAR(z, 60.f, 1e-3);
      EXPECT_EQ(c["components"][0]["class"], "DeadlyTrap");
      EXPECT_EQ(c["children"][0]["components"][1]["class"], "BoxCollider") << "the first child carries the collider";
    }
    // Limited to z past 40 because the gate at 20 lies on the wide piece, whose lanes reach
    // further out than 1.5.
    if ((name.rfind("Trap", 0) == 0 || name.rfind("Size", 0) == 0) && z > 40.f) {
      EXPECT_LE(std::abs(x), 1.5f + 1e-3f) << name << " keeps to the narrow piece's lanes";
    }
    if (name.rfind("Shooter", 0) == 0) {
      ++shooters;
      // Shooter has seven letters, so Shooter1 gives "1" and its trigger must be levels.shoot1.
      // Separate triggers keep one shooter's timer from setting off another's.
      const std::string index = name.substr(7);
      EXPECT_EQ(c["components"][1]["class"], "TriggerOnTimer");
      EXPECT_EQ(c["components"][1]["fields"]["trigger"]["asset"], "levels.shoot" + index) << "a trigger of its own";
      // Muzzle and shot are looked up by name, so their order among the children is free. The
      // pointers refer into the generated JSON, which must not be modified while they are in use.
      const json* muzzle = nullptr;
      const json* shot = nullptr;
      for (const json& k : c["children"]) {
        if (k["name"] == "Muzzle") muzzle = &k;
        if (k["name"] == "Shot") shot = &k;
      }
      ASSERT_TRUE(muzzle && shot);
      // The muzzle refers to its shot by a path that starts with the shooter's own name, such as
      // Shooter1/Shot. Renaming either object without updating this field would break the
      // reference.
      EXPECT_EQ((*muzzle)["components"][0]["fields"]["ballTemplate"]["object"], name + "/Shot");
      EXPECT_EQ((*shot)["active"], false) << "the shot template stays hidden";
      EXPECT_EQ((*shot)["components"][0]["class"], "Rigidbody");
      EXPECT_EQ((*shot)["components"][1]["class"], "DeadlyTrap");
      // Numbering follows the recipe's list, so 1 is the shooter at z 30 with lane 1 and speed 7.
      // Lane is a fraction of the outermost lane's offset: 1 gives x 3.5 on the wide piece.
      if (index == "1") {
        EXPECT_NEAR(x, 3.5f, 1e-3) << "lane 1 is the wide piece's right lane";
        EXPECT_NEAR((*muzzle)["components"][0]["fields"]["ballSpeed"].get<float>(), 7.f, 1e-3);
      } else {
        EXPECT_LE(std::abs(x), 1.5f + 1e-3f) << "a seeded lane on the narrow piece";
      }
    }
    if (name == "Scenery")
      for (const json& t : c["children"]) {
        ++things;
        const float tx = t["position"][0], tz = t["position"][2];
        // Half the road width at this z: 3 on the narrow piece and 5 on the wide one. Scenery must
        // stand 2 to 7 beyond that edge, so between 5 and 10 from the centre on the narrow piece
        // and between 7 and 12 on the wide one.
        const float half = tz > 40.f ? 3.f : 5.f;
        EXPECT_GE(std::abs(tx), half + 2.f - 1e-3f) << "beside the road, not on it";
        EXPECT_LE(std::abs(tx), half + 7.f + 1e-3f);
      }
  }
  EXPECT_EQ(rails, 2);
  EXPECT_EQ(shooters, 2);
  EXPECT_EQ(things, 2 * 9) << "one each side every 10 units to past the finish";
}

TEST_F(LevelRecipeTest, TheGeneratedTemplateLoadsWithTheShippedAssets) {
  const fs::path content = dir_ / "content";
  // Works on a full copy of the shipped content, so the added template and scene never reach the
  // source tree.
  fs::copy(fs::path(RS_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
  fs::create_directories(content / "templates");
  std::string error;
  ASSERT_TRUE(game::LevelRecipe::GenerateFile(kRecipe, (content / "templates" / "Gen.json").string(), {}, error)) << error;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the engine reads it.
  std::ofstream(content / "scenes" / "GenTest.json") << R"({"objects": [{"template": "Gen", "name": "Level"}]})";
  platform::EngineConfig c;
  c.contentRoot = content.string();
  // Keeps the engine's preferences in the scratch directory, so the test neither reads nor changes
  // a player's saved ones.
  c.preferencesPath = (dir_ / "prefs.json").string();
  platform::Engine engine(c);
  ASSERT_TRUE(engine.ContentOk());
  ASSERT_TRUE(engine.Scenes().LoadSceneNow("GenTest"));
  EXPECT_NE(engine.Find("Finish"), nullptr);
  EXPECT_NE(engine.Find("Trap1"), nullptr);
}

// A shooter's shots fly back up its lane, so hazards in that lane before
// it are dropped: each one with a warning naming it, its pattern and the
// shooter; a hazard past the shooter, or out of its lane, stays.
TEST_F(LevelRecipeTest, HazardsAShootersLaneClearsAreNamedInWarnings) {
  // The shooter at lane 0.5 stands at x 1.75, half of the wide road's 3.5. Trap1 at x 2 is only
  // 0.25 from that lane, inside the 1.4 limit, and z 20 is before the shooter at 40, so it goes.
  // Trap3 and Trap4 at z 45 and 50 are past the shooter and stay.
  const json recipe = json::parse(R"({"name": "C", "seed": 1, "road": [{"piece": "straight", "length": 60}],
      "hazards": [{"pattern": "zigzag", "count": 2, "at": 20, "every": 5},
                  {"pattern": "zigzag", "count": 2, "at": 45, "every": 5}],
      "shooters": [{"at": 40, "lane": 0.5}]})");
  std::string error;
  std::vector<std::string> warnings;
  auto out = game::LevelRecipe::Generate(recipe, std::nullopt, error, &warnings);
  ASSERT_TRUE(out) << error;
  std::vector<std::string> traps;
  for (const json& c : (*out)["object"]["children"])
    if (c["name"].get<std::string>().rfind("Trap", 0) == 0) traps.push_back(c["name"]);
  // The survivors keep their numbers: dropping Trap1 leaves a gap instead of renaming the rest, so
  // a name in a warning still matches the layout.
  EXPECT_EQ(traps, (std::vector<std::string>{"Trap2", "Trap3", "Trap4"}));
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "hazards[0]: hazard Trap1 at x 2, z 20 is dropped: it lies within 1.4 of the lane of "
                          "shooters[0] (x 1.75) behind it (before z 40), which its shots must find clear"}));

  // Through the file: the same warning names the recipe file too.
  const fs::path file = dir_ / "r.json";
  std::ofstream(file) << recipe.dump();
  // Emptied so that the count below covers only the warnings from the file run, not the one
  // already collected in memory.
  warnings.clear();
  ASSERT_TRUE(game::LevelRecipe::GenerateFile(file.string(), (dir_ / "o.json").string(), std::nullopt, error, &warnings))
      << error;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind(file.string() + ": hazards[0]: hazard Trap1 ", 0), 0u) << warnings[0];
}

// A variant's middle hazard sits where a ball that is never steered rolls,
// in every variant, and moves nothing else of the layout.
TEST_F(LevelRecipeTest, AMiddleHazardJoinsEveryVariantAndChangesNothingElse) {
  // Both recipes share seed 4 and differ only in the middle field, so any other difference in the
  // output would mean that adding the middle hazard disturbed the seeded placement.
  const nlohmann::json plain = nlohmann::json::parse(
      R"({"name": "C", "seed": 4, "road": [{"piece": "straight", "length": 60}], "variants": {"count": 3, "hazards": 1}})");
  nlohmann::json withMiddle = plain;
  withMiddle["variants"]["middle"] = 25;
  std::string error;
  auto a = game::LevelRecipe::Generate(plain, std::nullopt, error);
  auto b = game::LevelRecipe::Generate(withMiddle, std::nullopt, error);
  ASSERT_TRUE(a && b) << error;
  int variants = 0;
  auto& ca = (*a)["object"]["children"];
  auto& cb = (*b)["object"]["children"];
  ASSERT_EQ(ca.size(), cb.size());
  // Children are paired by index, which relies on both outputs listing them in the same order; the
  // size check above keeps the index within both lists.
  for (size_t i = 0; i < ca.size(); ++i) {
    if (ca[i]["name"].get<std::string>().rfind("Var", 0) != 0) {
      EXPECT_EQ(ca[i], cb[i]) << "only the variants change";
      continue;
    }
    ++variants;
    auto& kids = cb[i]["children"];
    // The middle hazard comes on top of the number the recipe asks for: one hazard per variant
    // becomes two.
    ASSERT_EQ(kids.size(), ca[i]["children"].size() + 1);
    EXPECT_EQ(kids.back()["name"], "VarMiddle");
    EXPECT_FLOAT_EQ(kids.back()["position"][0].get<float>(), 0.f);
    EXPECT_FLOAT_EQ(kids.back()["position"][2].get<float>(), 25.f);
    // Stops before the last child, which is the added middle hazard. Writing the bound as k + 1
    // avoids subtracting from an unsigned size.
    for (size_t k = 0; k + 1 < kids.size(); ++k) EXPECT_EQ(kids[k], ca[i]["children"][k]);
  }
  EXPECT_EQ(variants, 3);
}

TEST_F(LevelRecipeTest, BadRecipesAreRefusedWithTheFieldNamedAndNothingWritten) {
  struct Row {
    std::string recipe;
    const char* message;
  };
  // A valid road 40 long, spliced into most rows so that the only thing wrong is what the row is
  // about. The limits quoted in the messages depend on this length.
  const std::string road = R"("road": [{"piece": "straight", "length": 40}])";
  // Each message is a fragment that the error must contain. Positions follow from the recipe:
  // count 5 from 20 in steps of 6 ends at 20 + 4 x 6 = 44, past the road's end, while count 3 from
  // 30 in steps of 5 ends at 40, on the finish line. In the last row the shooter at 38 is itself
  // allowed, being short of 38.9, so the refusal concerns the middle hazard at 20, which lies in
  // its centre lane.
  const Row rows[] = {
      {"[1, 2]", "a recipe is a JSON object"},
      {"{" + road + "}", "recipe: 'name' must be a non-empty string"},
      {R"({"name": "C"})", "recipe: 'road' must list at least one piece"},
      {R"({"name": "C", "road": [{"piece": "bridge", "length": 5}]})", "road[0]: unknown piece 'bridge' (straight, narrow)"},
      {R"({"name": "C", "road": [{"piece": "straight", "length": -5}]})", "road[0]: 'length' must be from 2 to 500"},
      {R"({"name": "C", "road": [{"piece": "straight"}]})", "road[0]: 'length' is missing"},
      {R"({"name": "C", "colour": 1, )" + road + "}", "recipe: unknown key 'colour'"},
      {R"({"name": "C", "hazards": [{"pattern": "spiral", "at": 3}], )" + road + "}",
       "hazards[0]: unknown pattern 'spiral' (line, zigzag, gate, random)"},
      {R"({"name": "C", "hazards": [{"pattern": "line", "at": 90}], )" + road + "}", "hazards[0]: 'at' must be from 0 to 40"},
      {R"({"name": "C", "hazards": [{"pattern": "line", "count": 5, "at": 9}], )" + road + "}",
       "hazards[0]: a line holds at most 4 hazards"},
      {R"({"name": "C", "hazards": [{"pattern": "zigzag", "count": 2.5, "at": 9}], )" + road + "}",
       "hazards[0]: 'count' must be a whole number"},
      {R"({"name": "C", "hazards": [{"pattern": "random", "from": 30, "to": 10}], )" + road + "}",
       "hazards[0]: 'to' is before 'from'"},
      {R"({"name": "C", "variants": {"count": 2}, )" + road + "}", "variants: 'count' must be from 3 to 50"},
      {R"({"name": "C", "pickups": {"count": "two"}, )" + road + "}", "pickups: 'count' must be a number"},
      {R"({"name": "C", "road": [{"piece": "narrow", "length": 9, "rails": 1}]})", "road[0]: 'rails' must be true or false"},
      {R"({"name": "C", "shooters": [{"lane": 0}], )" + road + "}", "shooters[0]: 'at' is missing"},
      {R"({"name": "C", "shooters": [{"at": 9, "lane": 2}], )" + road + "}", "shooters[0]: 'lane' must be from -1 to 1"},
      {R"({"name": "C", "shooters": [{"at": 9}, {"at": 9}, {"at": 9}, {"at": 9}, {"at": 9}], )" + road + "}",
       "recipe: at most 4 shooters"},
      {R"({"name": "C", "scenery": {"kinds": ["castle"]}, )" + road + "}", "scenery: unknown kind 'castle'"},
      {R"({"name": "C", "scenery": {"every": 1}, )" + road + "}", "scenery: 'every' must be from 2 to 100"},
      // Hazards that would land on the ball's start, on the finish line or
      // past the road's end.
      {R"({"name": "C", "hazards": [{"pattern": "zigzag", "count": 5, "at": 20, "every": 6}], )" + road + "}",
       "hazards[0]: 'at' + ('count' - 1) x 'every' puts a hazard at z 44, past the road's end at z 40"},
      {R"({"name": "C", "hazards": [{"pattern": "zigzag", "count": 3, "at": 30, "every": 5}], )" + road + "}",
       "hazards[0]: 'at' + ('count' - 1) x 'every' puts a hazard at z 40, on the finish line at z 40; hazards end by z 38.9"},
      {R"({"name": "C", "hazards": [{"pattern": "gate", "at": 9}, {"pattern": "line", "at": 39.5}], )" + road + "}",
       "hazards[1]: 'at' puts a hazard at z 39.5, on the finish line"},
      {R"({"name": "C", "hazards": [{"pattern": "random", "from": 20, "to": 40}], )" + road + "}",
       "hazards[0]: 'to' puts a hazard at z 40, on the finish line"},
      {R"({"name": "C", "hazards": [{"pattern": "random", "from": 2, "to": 30}], )" + road + "}",
       "hazards[0]: 'from' puts a hazard at z 2, on the ball's start (z 2); hazards begin at z 5.1"},
      {R"({"name": "C", "hazards": [{"pattern": "line", "at": 3}], )" + road + "}", "hazards[0]: 'at' puts a hazard at z 3, on the ball's start"},
      {R"({"name": "C", "hazards": [{"pattern": "zigzag", "at": 1}], )" + road + "}", "hazards[0]: 'at' puts a hazard at z 1, on the ball's start"},
      {R"({"name": "C", "shooters": [{"at": 40}], )" + road + "}", "shooters[0]: 'at' puts a hazard at z 40, on the finish line"},
      {R"({"name": "C", "shooters": [{"at": 0}], )" + road + "}", "shooters[0]: 'at' puts a hazard at z 0, on the ball's start"},
      // A line whose free lane, between two hazards, is narrower than the ball.
      {R"({"name": "C", "road": [{"piece": "narrow", "length": 40, "rails": true}], "hazards": [{"pattern": "line", "count": 3, "at": 20}]})",
       "hazards[0]: 'count' 3 leaves no free lane the ball fits through between the rails of the 6 wide road at z 20"},
      {R"({"name": "C", "road": [{"piece": "straight", "length": 8}, {"piece": "narrow", "length": 4}]})",
       "road: the pieces add up to 12 long; a road is at least 20"},
      {R"({"name": "C", "variants": {"middle": 35}, )" + road + "}", "variants.middle: 35 is off the stretch variants use (10 to 32)"},
      {R"({"name": "C", "variants": {"middle": "early"}, )" + road + "}", "variants.middle: a distance along the road"},
      {R"({"name": "C", "shooters": [{"at": 38, "lane": 0}], "variants": {"middle": 20}, )" + road + "}",
       "variants.middle: 20 lies in a shooter's lane"},
  };
  for (const Row& r : rows) {
    // Every row reuses the same two paths. The recipe is overwritten each time, and the output
    // must not exist after any row, so a file written by one row would make the later rows fail
    // too.
    const fs::path file = dir_ / "recipe.json", out = dir_ / "out.json";
    std::ofstream(file) << r.recipe;
    std::string error;
    EXPECT_FALSE(game::LevelRecipe::GenerateFile(file.string(), out.string(), std::nullopt, error)) << r.recipe;
    EXPECT_NE(error.find(r.message), std::string::npos) << r.recipe << ": " << error;
    // The error must begin with the recipe's path, not merely contain it, so the file is named
    // before the field.
    EXPECT_EQ(error.find(file.string()), 0u) << "the recipe file is named";
    EXPECT_FALSE(fs::exists(out)) << r.recipe;
    // A partial file left beside the output also counts as something written.
    EXPECT_FALSE(fs::exists(out.string() + ".part"));
  }
  std::string error;
  // A recipe that can't be opened is reported as a read failure, separately from the complaints
  // about a recipe's content above.
  EXPECT_FALSE(game::LevelRecipe::GenerateFile((dir_ / "missing.json").string(), (dir_ / "o.json").string(), {}, error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

}  // namespace

// --- colour schemes ------------------------------------------------------------------

#include "game/authoring/scheme_recipe.h"

namespace {

// The recipe behind the shipped scheme file; the two tests below rely on that file being exactly
// what this recipe gives. Reopening the unnamed namespace in the same source file continues the
// earlier one, so the fixture and file reader above remain usable.
const std::string kSchemes = std::string(RS_SOURCE_DIR) + "/content/recipes/schemes.json";

TEST_F(LevelRecipeTest, SchemesAreByteIdenticalAndLoadInPlaceOfTheShippedOnes) {
  const fs::path content = dir_ / "content";
  fs::copy(fs::path(RS_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
  const fs::path out = content / "assets" / "game" / "schemes.json";
  std::string error;
  // Must be read before generating, because the generator overwrites this very file; read
  // afterwards, the output would be compared with itself.
  const std::string shipped = ReadAll(out);
  ASSERT_TRUE(game::SchemeRecipe::GenerateFile(kSchemes, out.string(), error)) << error;
  EXPECT_EQ(ReadAll(out), shipped) << "the shipped recipe gives the shipped file";
  platform::EngineConfig c;
  c.contentRoot = content.string();
  c.preferencesPath = (dir_ / "prefs.json").string();
  // Capturing starts before the engine is built, so errors logged while content loads are caught
  // along with those from loading the scene.
  platform::LogCapture log;
  platform::Engine engine(c);
  EXPECT_TRUE(engine.ContentOk()) << "the play scene's scheme list still resolves";
  ASSERT_TRUE(engine.Scenes().LoadSceneNow("Play"));
  for (auto& e : log.Entries()) EXPECT_NE(e.kind, platform::LogKind::Error) << e.message;
  for (const char* id : {"scheme.day", "scheme.dusk", "scheme.mint", "scheme.night"})
    EXPECT_NE(engine.Assets().Find<platform::Asset>(id), nullptr) << id;
}

// A designer adds a scheme at the end of the shipped recipe: the file gains
// that scheme's lines (and the comma before them); the shipped schemes'
// lines stay as they were, so their colours do too.
TEST_F(LevelRecipeTest, AddingOneSchemeAddsOnlyItsLines) {
  std::ifstream in(kSchemes);
  nlohmann::json recipe = nlohmann::json::parse(in);
  // Each inner pair starts with a string, so the JSON library builds an object with the keys name
  // and hue rather than a nested list. The other scheme keys are left out and must not be
  // required.
  recipe["schemes"].push_back({{"name", "amber"}, {"hue", 40}});
  std::string error;
  const auto text = game::SchemeRecipe::GenerateText(recipe, error);
  ASSERT_TRUE(text) << error;
  const std::string shipped = ReadAll(fs::path(RS_SOURCE_DIR) / "content" / "assets" / "game" / "schemes.json");
  const std::string tail = "\n]}\n";
  ASSERT_GT(shipped.size(), tail.size());
  // Swaps the four closing characters for a comma and a line break, giving the exact text that
  // must come before a new last entry. The size check above keeps the subtraction from wrapping
  // around.
  const std::string kept = shipped.substr(0, shipped.size() - tail.size()) + ",\n";
  // Has to stop the test on failure: the next line cuts the text at this length, and a start
  // beyond the end of the string would throw.
  ASSERT_EQ(text->substr(0, kept.size()), kept) << "every shipped line comes first, unchanged";
  const std::string added = text->substr(kept.size());
  EXPECT_EQ(added.rfind("  {\"id\": \"scheme.amber\"", 0), 0u) << added;
  EXPECT_EQ(added.substr(added.size() - tail.size()), tail);
  EXPECT_EQ(added.find("scheme.night"), std::string::npos) << added;
}

TEST_F(LevelRecipeTest, SchemeRecipeErrorsNameTheSchemeAndTheKey) {
  struct Row {
    std::string recipe;
    const char* message;
  };
  // Each row has one fault, and the message carries the index of the scheme at fault. For a
  // repeated name that is the second use, schemes[1], not the first. The 400 row lies beyond the
  // upper hue limit of 360.
  const Row rows[] = {
      {R"({"schemes": []})", "a non-empty 'schemes' list"},
      {R"({"schemes": [{"hue": 10}]})", "schemes[0]: 'name' must be a non-empty string"},
      {R"({"schemes": [{"name": "a"}, {"name": "a"}]})", "schemes[1]: the name 'a' is used twice"},
      {R"({"schemes": [{"name": "a", "hue": 400}]})", "schemes[0]: 'hue' must be a number from 0 to 360"},
      {R"({"schemes": [{"name": "a", "road": "grey"}]})", "schemes[0]: 'road' must be a colour \"#RRGGBB\""},
      {R"({"schemes": [{"name": "a", "tint": 1}]})", "schemes[0]: unknown key 'tint'"},
  };
  // As with level recipes, the output path is shared by all rows and must still be absent after
  // each refusal.
  for (const Row& r : rows) {
    const fs::path file = dir_ / "s.json", out = dir_ / "out.json";
    std::ofstream(file) << r.recipe;
    std::string error;
    EXPECT_FALSE(game::SchemeRecipe::GenerateFile(file.string(), out.string(), error)) << r.recipe;
    EXPECT_NE(error.find(r.message), std::string::npos) << r.recipe << ": " << error;
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
