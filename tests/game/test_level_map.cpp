// The designer's map of a level: drawn from the shipped play scene and
// probed where the level's own files put the road, its hazards (the
// content's and the variant's), the finish and the start; written as a PNG
// by --level-map, with one clear error and no file for a bad option.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_start.h"
#include "game/authoring/level_map.h"
#include "game/bot/level_map_option.h"
#include "game/bot/start_options.h"
#include "game/flow/gameplay_manager.h"
#include "game/publisher/quenta.h"
#include "game/publisher/quenta_app.h"
#include "platform/app/runner.h"
#include "platform/base/log.h"
#include "platform/base/preference_store.h"
#include "platform/render/display.h"
#include "platform/render/render_system.h"
#include "platform/render/texture.h"

using game::GameplayManager;
using game::LevelMap;
using platform::Color;

namespace {

const std::string kShipped = std::string(RS_SOURCE_DIR) + "/content";
namespace fs = std::filesystem;

nlohmann::json ReadJson(const fs::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in);
}

glm::vec3 Vec(const nlohmann::json& o, const char* key, glm::vec3 otherwise = glm::vec3(0)) {
  if (!o.contains(key)) return otherwise;
  const auto& a = o[key];
  return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
}

bool Has(const nlohmann::json& o, const char* cls) {
  if (!o.contains("components")) return false;
  for (const auto& c : o["components"])
    if (c.value("class", "") == cls) return true;
  return false;
}

// A level as its files describe it: the content the play scene places for
// the level (Contents / Difficulty<group> / child number `level` mod count),
// read from its template, in world coordinates (the first level of a run is
// built where the scene places its contents).
struct LevelOnFile {
  std::string templateName, pinataTemplate;
  glm::vec3 origin{0};
  struct Piece {
    glm::vec3 centre, size;
  };
  std::vector<Piece> road;
  std::vector<glm::vec3> hazards;                  // the content's own
  std::vector<std::vector<glm::vec3>> variants;    // each variant's hazards
  glm::vec3 finish{0}, start{0};
  std::vector<glm::vec3> everything;               // every placed thing, to find clear ground

  LevelOnFile(int level, int group) {
    const nlohmann::json scene = ReadJson(kShipped + "/scenes/Play.json");
    const nlohmann::json* contents = nullptr;
    const nlohmann::json* pinatas = nullptr;
    for (const auto& o : scene["objects"]) {
      if (o.value("name", "") == "Contents") contents = &o;
      if (o.value("name", "") == "Levels") pinatas = &o;
    }
    const auto& shapes = (*pinatas)["children"];
    pinataTemplate = shapes[static_cast<size_t>(
        GameplayManager::PinataTemplateIndex(level, static_cast<int>(shapes.size())))]["template"].get<std::string>();
    const auto& groupChildren = (*contents)["children"][static_cast<size_t>(group - 1)]["children"];
    const auto& placed =
        groupChildren[static_cast<size_t>(GameplayManager::ContentIndex(level, static_cast<int>(groupChildren.size())))];
    templateName = placed["template"].get<std::string>();
    origin = Vec(placed, "position");
    const nlohmann::json content = ReadJson(kShipped + "/templates/" + templateName + ".json")["object"];
    for (const auto& child : content["children"]) {
      const std::string name = child.value("name", "");
      const glm::vec3 at = origin + Vec(child, "position");
      if (name == "Road")
        for (const auto& piece : child["children"])
          road.push_back({origin + Vec(piece, "position"), Vec(piece, "scale", glm::vec3(1))});
      if (name == "StartPos") start = at;
      if (Has(child, "DeadlyTrap")) hazards.push_back(at);
      if (Has(child, "FinishTrigger")) finish = at;
      if (name.find("Var") != std::string::npos) {
        variants.emplace_back();
        for (const auto& v : child["children"])
          if (Has(v, "DeadlyTrap")) variants.back().push_back(origin + Vec(v, "position"));
      }
      if (name == "Scenery")
        for (const auto& thing : child["children"]) everything.push_back(origin + Vec(thing, "position"));
      else if (name != "Road")
        everything.push_back(at);
    }
    for (const auto& v : variants) everything.insert(everything.end(), v.begin(), v.end());
  }

  // A piece of wide road, and a z along it where nothing stands within `clear`.
  bool ClearRoad(float clear, Piece& piece, float& z) const {
    for (const Piece& p : road) {
      if (p.size.x < 8) continue;
      for (float t = p.centre.z - p.size.z / 2 + 3; t < p.centre.z + p.size.z / 2 - 3; t += 0.5f) {
        bool free = true;
        for (const glm::vec3& e : everything) free &= std::abs(e.z - t) > clear;
        if (free) return piece = p, z = t, true;
      }
    }
    return false;
  }
};

bool Red(Color c) { return c.r > 0.6f && c.g < 0.45f && c.b < 0.45f; }
float Distance(Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

class LevelMapOfShippedLevel : public e2e::AppStartTest {
 protected:
  LevelMapOfShippedLevel() : AppStartTest("rs_level_map_") {}
  void TearDown() override {
    StopApp();  // the engine lets go of the display first
    display_.reset();
    AppStartTest::TearDown();
  }

  // The shipped game at `level` showing its `variant`-th variant, at the
  // main menu, mapped.
  ::testing::AssertionResult Map(int level, int variant, LevelMap& map) {
    StopApp();
    game::QuentaApp::init(kShipped);
    engine_ = e2e::MakeEngine(kShipped, prefs_, 540, 960);
    engine_->Preferences().SetInt("levelN_intPrefs", level);
    GameplayManager::FirstRunTry() = variant - 1;
    if (!engine_->Scenes().LoadSceneNow("Play")) return ::testing::AssertionFailure() << "no play scene";
    Frames(4);
    platform::DisplayOptions options;
    options.visible = false;
    if (!display_) display_ = platform::Display::Open(options);
    if (!display_) return ::testing::AssertionFailure() << "no hidden display";
    engine_->System<platform::RenderSystem>().AttachDisplay(display_.get());
    std::string error;
    if (!game::DrawLevelMap(*engine_, map, error)) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
  }
  Color At(const LevelMap& map, glm::vec3 world) {
    const glm::vec2 p = map.layout.WorldToPixel(world);
    EXPECT_GE(p.x, 0) << "outside the map: " << world.x << ", " << world.z;
    return map.picture.At(static_cast<int>(p.x), static_cast<int>(p.y));
  }

  std::unique_ptr<platform::Display> display_;
};

// Level 4 and its second variant: the content's hazards are live there, so
// every hazard of the content and of that variant shows in the hazards'
// red, and the other variants' (where nothing else stands) do not.
TEST_F(LevelMapOfShippedLevel, TheRoadTheHazardsAndTheFinishAreWhereTheLevelsFilesPutThem) {
  const int level = 4, variant = 2;
  LevelMap map;
  ASSERT_TRUE(Map(level, variant, map));
  const LevelOnFile file(level, game::Quenta::remoteConfig().game_settings.game_hardness);
  ASSERT_FALSE(file.hazards.empty());
  ASSERT_GE(file.variants.size(), 3u);
  EXPECT_EQ(map.facts.contentFile, file.templateName);
  EXPECT_EQ(map.facts.pinataFile, file.pinataTemplate);
  EXPECT_EQ(map.facts.variant, variant);
  EXPECT_EQ(map.facts.variantCount, static_cast<int>(file.variants.size()));

  for (const glm::vec3& h : file.hazards) {
    const Color c = At(map, h);
    EXPECT_TRUE(Red(c)) << "hazard at " << h.x << ", " << h.z - file.origin.z << ": " << c.r << " " << c.g << " " << c.b;
  }
  for (const glm::vec3& h : file.variants[variant - 1]) EXPECT_TRUE(Red(At(map, h))) << "variant hazard at z " << h.z;
  auto standsElsewhere = [&](const glm::vec3& p) {
    std::vector<glm::vec3> shown = file.hazards;
    shown.insert(shown.end(), file.variants[variant - 1].begin(), file.variants[variant - 1].end());
    for (const glm::vec3& s : shown)
      if (std::abs(s.x - p.x) < 1.5f && std::abs(s.z - p.z) < 1.5f) return true;
    return false;
  };
  int absent = 0;
  for (size_t v = 0; v < file.variants.size(); ++v)
    for (const glm::vec3& h : file.variants[v])
      if (static_cast<int>(v) != variant - 1 && !standsElsewhere(h)) {
        EXPECT_FALSE(Red(At(map, h))) << "another variant's hazard at z " << h.z << " is not this try's";
        ++absent;
      }
  EXPECT_GT(absent, 0);

  // The road: its colour on its centre line, another just past its edge.
  LevelOnFile::Piece piece;
  float z = 0;
  ASSERT_TRUE(file.ClearRoad(2, piece, z));
  const Color road = At(map, {piece.centre.x, 0, z});
  const Color roadFurther = At(map, {piece.centre.x - piece.size.x * 0.3f, 0, z});
  const Color beside = At(map, {piece.centre.x + piece.size.x / 2 + 0.7f, 0, z});
  EXPECT_LT(Distance(road, roadFurther), 0.1f) << "one road";
  EXPECT_GT(Distance(road, beside), 0.15f) << "the road ends at its edge";

  // The finish line, bright across the road where the content puts it.
  for (float x : {-3.f, 0.f, 3.f}) {
    const Color f = At(map, file.finish + glm::vec3(x, 0, 0));
    EXPECT_GT(f.r + f.g + f.b, 2.5f) << "finish at x " << x;
  }

  // Forward is up each column and the columns follow left to right; +X is
  // to the right, as the player sees the road.
  const glm::vec2 start = map.layout.WorldToPixel(file.start), finish = map.layout.WorldToPixel(file.finish);
  EXPECT_LT(start.x, map.layout.columns.front().x + map.layout.columns.front().width);
  EXPECT_GE(finish.x, map.layout.columns.back().x);
  const glm::vec2 lower = map.layout.WorldToPixel(file.start + glm::vec3(0, 0, 10));
  EXPECT_LT(lower.y, start.y);
  EXPECT_LT(map.layout.WorldToPixel(file.start + glm::vec3(-2, 0, 0)).x, start.x);
  for (size_t k = 1; k < map.layout.columns.size(); ++k) {
    EXPECT_FLOAT_EQ(map.layout.columns[k].z0, map.layout.columns[k - 1].z1) << "no stretch left out";
    EXPECT_GT(map.layout.columns[k].x, map.layout.columns[k - 1].x);
  }
  EXPECT_LE(map.layout.columns.front().z0, file.start.z);
  EXPECT_GE(map.layout.columns.back().z1, file.finish.z);
}

// On levels 1 and 2 only the variant's hazards are live: the content's own
// are not drawn, and the map marks where they stand.
TEST_F(LevelMapOfShippedLevel, OnTheFirstLevelsTheContentsHazardsAreMarkedOff) {
  const int level = 1, variant = 1;
  LevelMap map;
  ASSERT_TRUE(Map(level, variant, map));
  const LevelOnFile file(level, game::Quenta::remoteConfig().game_settings.game_hardness);
  int off = 0;
  for (const auto& m : map.facts.marks) off += m.kind == game::LevelMapFacts::Mark::Kind::SwitchedOffHazard;
  EXPECT_GE(off, static_cast<int>(file.hazards.size()));
  for (const glm::vec3& h : file.hazards) EXPECT_FALSE(Red(At(map, h))) << "hazard at z " << h.z << " is off";
  for (const glm::vec3& h : file.variants[variant - 1]) EXPECT_TRUE(Red(At(map, h))) << "variant hazard at z " << h.z;
}

TEST_F(LevelMapOfShippedLevel, NoLevelNoRendererNoMap) {
  game::QuentaApp::init(kShipped);
  engine_ = e2e::MakeEngine(kShipped, prefs_, 540, 960);
  LevelMap map;
  std::string error;
  EXPECT_FALSE(game::DrawLevelMap(*engine_, map, error));
  EXPECT_NE(error.find("play scene is not running"), std::string::npos) << error;
  ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
  Frames(2);
  EXPECT_FALSE(game::DrawLevelMap(*engine_, map, error));  // headless, no display attached
  EXPECT_NE(error.find("renderer"), std::string::npos) << error;
  const fs::path file = fs::temp_directory_path() / ("rs_level_map_none_" + std::to_string(::getpid()) + ".png");
  EXPECT_FALSE(game::WriteLevelMap(*engine_, file.string(), error));
  EXPECT_FALSE(fs::exists(file));
}

// --- the run option ----------------------------------------------------------

class LevelMapRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("rs_level_map_run_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    if (const char* old = std::getenv("XDG_DATA_HOME")) oldData_ = old, hadData_ = true;
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  void TearDown() override {
    platform::ClearRunExtensions();
    e2e::ResetAppState();
    if (hadData_) setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    fs::remove_all(dir_);
  }
  // The status of the game run with `args`, with the options a map run
  // uses (fresh for each run, as in a new process); parse errors count as
  // status 2.
  int Run(std::vector<std::string> args, std::string* parseError = nullptr) {
    platform::ClearRunExtensions();
    e2e::ResetAppState();
    game::QuentaApp::init(kShipped);
    game::StartOptions start;
    game::LevelMapOption levelMap{start};
    platform::AddRunExtension(&start);
    platform::AddRunExtension(&levelMap);
    args.insert(args.begin(), {"--content", kShipped, "--seed", "3"});
    platform::RunOptions options;
    std::string error;
    int status = 2;
    if (platform::ParseRunOptions(args, options, error))
      status = platform::RunApplication(options);
    else if (parseError)
      *parseError = error;
    platform::ClearRunExtensions();
    return status;
  }
  fs::path dir_;
  std::string oldData_;
  bool hadData_ = false;
};

TEST_F(LevelMapRun, WritesThePngAndTouchesNoSave) {
  const fs::path png = dir_ / "map.png";
  platform::LogCapture log;
  ASSERT_EQ(Run({"--level-map", png.string(), "--level", "7", "--variant", "3"}), 0);
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  std::string error;
  ASSERT_TRUE(platform::Texture::DecodeFile(png.string(), w, h, rgba, error)) << error;
  EXPECT_GT(w, 400);
  EXPECT_GT(h, 400);
  EXPECT_EQ(log.Count(platform::LogKind::Error), 0);
  EXPECT_TRUE(log.Contains("level map of Level 7 ")) << "the log says what was mapped";
  EXPECT_TRUE(log.Contains("variant 3 of 3"));
  // Without --level the map is of the saved level, and the saves stay as they were.
  const fs::path saves = dir_ / "data" / "rollsmash" / "prefs.json";
  {
    platform::PreferenceStore store("rollsmash", saves.string());
    store.SetInt("levelN_intPrefs", 5);
    ASSERT_TRUE(store.Save());
  }
  const auto bytes = [&] {
    std::ifstream in(saves, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes();
  ASSERT_EQ(Run({"--level-map", (dir_ / "saved.png").string()}), 0);
  EXPECT_TRUE(fs::exists(dir_ / "saved.png"));
  EXPECT_TRUE(log.Contains("level map of Level 5 "));
  EXPECT_EQ(bytes(), before);
}

TEST_F(LevelMapRun, ABadOptionIsOneClearErrorAndWritesNothing) {
  fs::create_directories(dir_ / "folder");
  const fs::path png = dir_ / "map.png";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {"missing folder", {"--level-map", (dir_ / "no" / "map.png").string(), "--level", "4"}, "no such folder"},
      {"a folder", {"--level-map", (dir_ / "folder").string()}, "is a folder"},
      {"no such variant", {"--level-map", png.string(), "--level", "4", "--variant", "9"}, "has 3 variants"},
      {"no such content folder", {"--level-map", png.string(), "--content", (dir_ / "nothing").string()}, "no such folder"},
      {"stopped before the level is built", {"--level-map", png.string(), "--frames", "2"}, "no level within 2 frames"},
  };
  for (const Case& c : cases) {
    platform::LogCapture log;
    EXPECT_NE(Run(c.args), 0) << c.name;
    EXPECT_EQ(log.Count(platform::LogKind::Error), 1) << c.name;
    EXPECT_TRUE(log.Contains(c.says)) << c.name;
    EXPECT_FALSE(fs::exists(png)) << c.name;
    EXPECT_FALSE(fs::exists(dir_ / "no")) << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "folder"), fs::directory_iterator()), 0) << c.name;
  }
  // Refused by the command line itself, before any run.
  for (std::vector<std::string> args : {std::vector<std::string>{"--level-map"}, {"--level-map", ""},
                                        {"--level-map", png.string(), "--level", "0"}}) {
    std::string error;
    EXPECT_EQ(Run(args, &error), 2);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(png));
  }
}

}  // namespace
