// The piñata authoring routines on template files: the neighbour graph
// stored in the template and read back, coin poses settled and written
// back, and refusals that leave the template alone.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "game/content/transform_array.h"
#include "game/play/brick_script.h"
#include "game/play/pinjatta_script.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "tools/pinata_authoring.h"

namespace {

using nlohmann::json;

// Gives each test its own directory, named after the running test, that doubles as the engine's
// content root. The directory is wiped before use as well as after, so leftovers of an aborted run
// can't leak into the next one. Tests write a template with Write, start an engine on Config and
// hand the file's path to the authoring routines.
struct ToolTest : ::testing::Test {
  std::filesystem::path root;
  platform::LogCapture log;
  ToolTest() {
    root = std::filesystem::temp_directory_path() /
           ("pinata_tool_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "templates");
    // Config points contentRoot at this directory, so the project settings have to lie beside the
    // templates.
    std::filesystem::copy_file(std::string(RS_TEST_DATA) + "/game/data/pinata/project.json", root / "project.json");
  }
  ~ToolTest() override { std::filesystem::remove_all(root); }
  std::string Write(const std::string& name, const json& j) {
    std::string p = (root / "templates" / (name + ".json")).string();
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // caller can read the file as soon as Write returns.
    std::ofstream(p) << j.dump();
    return p;
  }
  platform::EngineConfig Config() const {
    platform::EngineConfig c;
    c.contentRoot = root.string();
    return c;
  }
};

TEST_F(ToolTest, StoredNeighbourGraphIsTheShellsFaceAdjacency) {
  pinata_tools::ShellSpec spec;
  spec.bricksPerEdge = 3;
  spec.coins = 2;
  json tpl = pinata_tools::MakeShellTemplate(spec);
  std::string path = Write("shell", tpl);
  std::string error;
  {
    platform::Engine engine(Config());
    // A shell of 3 bricks per edge has 27 - 1 = 26 bricks. The 8 corners touch 3 others and the
    // remaining 18 touch 4, which makes 8 * 3 + 18 * 4 = 96 links. Each touching pair counts
    // twice, once from either side.
    ASSERT_EQ(pinata_tools::ConnectShards(engine, path, tpl, error), 26 * 4 - 8 * 1 - 0) << error;
  }
  // The links are taken from tpl in memory, so the file has to be written again before
  // BuildTemplate reads it.
  Write("shell", tpl);
  // Read back: the links name the other bricks, both ways.
  platform::Engine engine(Config());
  platform::SceneObject* built = pinata_tools::BuildTemplate(engine, path, error);
  ASSERT_NE(built, nullptr) << error;
  auto* pig = built->FindChild("Form")->GetComponent<game::PinjattaScript>();
  ASSERT_EQ(pig->bricks.size(), 26u);
  for (const auto& b : pig->bricks) {
    const glm::vec3 p = b->GetTransform().LocalPosition();
    // Counts the axes on which the brick lies off the centre: 3 for a corner, 2 for an edge, 1 for
    // the middle of a face. An edge brick and a face's middle both have 4 neighbours, the latter
    // because the hollow takes its fifth.
    const int atCorner = (std::abs(p.x) > 0.1f) + (std::abs(p.y) > 0.1f) + (std::abs(p.z) > 0.1f);
    EXPECT_EQ(b->sideBricks.size(), atCorner == 3 ? 3u : 4u) << b->Object().Name();
    for (const auto& s : b->sideBricks) {
      ASSERT_TRUE(s);
      // One brick size between centres means a shared face; a diagonal neighbour would be about
      // 1.41 sizes away.
      EXPECT_NEAR(glm::distance(s->GetTransform().LocalPosition(), p), spec.brickSize, 1e-4f);
      bool back = false;
      for (const auto& t : s->sideBricks) back |= t.Get() == b.Get();
      EXPECT_TRUE(back);
    }
  }
}

TEST_F(ToolTest, DuplicateBrickNamesAreRefused) {
  pinata_tools::ShellSpec spec;
  spec.bricksPerEdge = 3;
  json tpl = pinata_tools::MakeShellTemplate(spec);
  // Gives the second brick the name B0. The refusal is a return of -1 in place of a link count,
  // with the repeated name in the error.
  tpl["object"]["children"][0]["children"][0]["children"][1]["name"] = "B0";
  std::string path = Write("dup", tpl);
  platform::Engine engine(Config());
  std::string error;
  EXPECT_EQ(pinata_tools::ConnectShards(engine, path, tpl, error), -1);
  EXPECT_NE(error.find("B0"), std::string::npos);
}

TEST_F(ToolTest, CoinsSettleOnTheShellFloorAndTheirPosesGoBackIntoTheTemplate) {
  pinata_tools::ShellSpec spec;
  spec.bricksPerEdge = 4;
  spec.coins = 8;
  json tpl = pinata_tools::MakeShellTemplate(spec);
  std::string path = Write("coins", tpl);
  std::string error;
  platform::Engine engine(Config());
  auto* store = engine.Assets().Create<game::TransformArray>();
  ASSERT_EQ(pinata_tools::GetCoinPositions(engine, path, 2.f, *store, error), 8) << error;
  // With 4 bricks per edge the hollow is 2 bricks high, so its floor lies one brick size below the
  // centre. The float product is formed before the halving, so an odd edge keeps its half: 3 per
  // edge would give -0.5 sizes.
  const float floor = -(spec.bricksPerEdge - 2) * spec.brickSize / 2;  // the hollow's floor
  for (const glm::vec3& p : store->positions) {
    EXPECT_NEAR(p.y, floor + spec.coinThickness / 2, 0.03f);  // resting, not sunk in
    EXPECT_LT(std::abs(p.x), -floor);
  }
  ASSERT_EQ(pinata_tools::SetCoinPositions(engine, path, *store, tpl, error), 8) << error;
  const json& coins = tpl["object"]["children"][0]["children"][1]["children"];
  for (size_t i = 0; i < 8; ++i) {
    // Pose i must land on coin i, so the comparison goes by index and not by nearest position.
    EXPECT_NEAR(coins[i]["position"][1].get<float>(), store->positions[i].y, 1e-4f);
    EXPECT_EQ(coins[i]["rotation"].size(), 4u);
  }
  game::TransformArray* small = engine.Assets().Create<game::TransformArray>();
  // Both arrays get the same length, so the only mismatch left is 3 poses against the template's 8
  // coins.
  small->positions.resize(3);
  small->rotations.resize(3);
  EXPECT_EQ(pinata_tools::SetCoinPositions(engine, path, *small, tpl, error), -1);
  EXPECT_NE(error.find("3 poses for 8 coins"), std::string::npos);
}

}  // namespace

namespace {

TEST(ToolArguments, NumbersAreWholeFiniteAndBoundedWithOneErrorNamingTheArgument) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // "" when accepted
  } cases[] = {
      {{}, ""},
      {{"5", "0.4", "30", "coinMat"}, ""},
      {{"100000"}, "bricksPerEdge '100000'"},
      {{"2"}, "bricksPerEdge '2'"},
      {{"4.5"}, "bricksPerEdge '4.5'"},
      {{"4x"}, "bricksPerEdge '4x'"},
      {{"3", "nan"}, "brickSize 'nan'"},
      {{"3", "inf"}, "brickSize 'inf'"},
      {{"3", "0"}, "brickSize '0'"},
      {{"3", "1e30"}, "brickSize '1e30'"},
      {{"3", "0.5", "-1"}, "coins '-1'"},
      {{"3", "0.5", "99999999999"}, "coins '99999999999'"},
      {{"3", "0.5", "4", "m", "extra"}, "too many"},
  };
  // Among the refusals, 4.5 and 4x start with a good number but have text left over, nan and inf
  // read as floats but aren't finite, and 99999999999 doesn't fit a 32-bit integer.
  for (const Case& c : cases) {
    // A new spec per case keeps values accepted in one row from reaching the next.
    pinata_tools::ShellSpec spec;
    std::string error;
    const bool ok = pinata_tools::ParseShellArguments(c.args, spec, error);
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(ok, std::string(c.error).empty()) << what << ": " << error;
    if (!ok) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  pinata_tools::ShellSpec spec;
  std::string error;
  ASSERT_TRUE(pinata_tools::ParseShellArguments({"5", "0.4", "30", "coinMat"}, spec, error));
  EXPECT_EQ(spec.bricksPerEdge, 5);
  EXPECT_FLOAT_EQ(spec.brickSize, 0.4f);
  EXPECT_EQ(spec.coins, 30);
  EXPECT_EQ(spec.coinMaterial, "coinMat");

  float seconds = 3;
  // The empty string must be refused too, and is quoted in the error as a pair of quotes with
  // nothing between them.
  for (const char* bad : {"1e9", "nan", "-1", "0", "", "2s"}) {
    EXPECT_FALSE(pinata_tools::ParseSettleSeconds(bad, seconds, error)) << bad;
    EXPECT_NE(error.find(std::string("seconds '") + bad + "'"), std::string::npos) << error;
  }
  EXPECT_TRUE(pinata_tools::ParseSettleSeconds("2.5", seconds, error)) << error;
  EXPECT_FLOAT_EQ(seconds, 2.5f);
}

TEST(ToolArguments, TheToolsFilesAreRegularFilesOrDevicesNeverReplaced) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "pinata_tool_outputs";
  std::filesystem::remove_all(dir);
  // A directory takes the output's name, so the write has to fail and leave it standing.
  std::filesystem::create_directories(dir / "shell.json");
  std::string error;
  EXPECT_FALSE(pinata_tools::WriteJsonFile((dir / "shell.json").string(), json::object(), error));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "shell.json"));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_TRUE(pinata_tools::WriteJsonFile("/dev/null", json::object(), error)) << error;
  // Writing to a device must go through it. Writing a new file and renaming it over the path would
  // leave a regular file here.
  EXPECT_FALSE(std::filesystem::is_regular_file("/dev/null"));
  json j;
  // This device never reaches an end of file, so a reader that takes everything before it parses
  // would not return.
  EXPECT_FALSE(pinata_tools::ReadJsonFile("/dev/zero", j, error));
  EXPECT_NE(error.find("/dev/zero"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

}  // namespace
