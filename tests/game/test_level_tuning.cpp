// The per-level tuning table: its rules (each broken one named by file,
// entry and field, at load and at live reload), its values on the levels it
// covers and nowhere else (the ball's speeds and steering, the piñata's
// money share), on a retry as on a new level, and runs with it that replay
// to their digest. The small play scene of tests/game/data/bot, copied with
// a table of the test's own.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_start.h"
#include "bot_run_fixture.h"
#include "game/authoring/content_check.h"
#include "game/bot/autoplay_bot.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/level_tuning.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta.h"
#include "platform/base/log.h"
#include "platform/base/preference_store.h"
#include "platform/core/content_watcher.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/scene/asset_database.h"

namespace {

namespace fs = std::filesystem;
const std::string kFixture = std::string(RS_TEST_DATA) + "/game/data/bot";
const char* kTableFile = "assets/level_tuning.json";

std::string Table(const std::string& levels) {
  return R"({"assets": [{"id": "levelTuning", "class": "LevelTuning", "fields": {"levels": [)" + levels + "]}}]}";
}

// --- the rules ------------------------------------------------------------------

struct RuleCase {
  const char* what;
  const char* levels;
  const char* problem;  // "" when the table is sound
};

const RuleCase kRules[] = {
    {"an empty table", "", ""},
    {"one level, one value", R"({"first": 1, "last": 1, "speedForward0": 12})", ""},
    {"ranges in order, the last open", R"({"first": 1, "last": 3}, {"first": 4, "moneyToEndLevel": 0.9})", ""},
    {"one range in two groups", R"({"first": 1, "last": 5, "group": 1}, {"first": 1, "last": 5, "group": 2})", ""},
    {"an unknown field", R"({"first": 1, "speed": 12})", "field 'levels'[0]: unknown field 'speed'"},
    {"a level as text", R"({"first": "1"})", "field 'levels'[0].first: expected"},
    {"a level with a fraction", R"({"first": 1, "last": 2.5})", "field 'levels'[0].last: expected"},
    {"a speed as text", R"({"first": 1, "speedForward1": "fast"})", "field 'levels'[0].speedForward1: expected"},
    {"no first level", R"({"last": 4, "speedForward0": 9})", "field 'levels'[0].first: needs a level from 1"},
    {"a negative speed", R"({"first": 1, "speedForward0": -8})", "field 'levels'[0].speedForward0: -8 is out of range"},
    {"a speed of nothing", R"({"first": 1, "speedForward1": 0})", "field 'levels'[0].speedForward1: 0 is out of range"},
    {"a runaway speed", R"({"first": 1, "speedForward1": 500})", "field 'levels'[0].speedForward1: 500 is out of range"},
    {"no steering", R"({"first": 1, "sensitivity": 0})", "field 'levels'[0].sensitivity: 0 is out of range"},
    {"more money than the piñata holds", R"({"first": 1, "moneyToEndLevel": 1.5})",
     "field 'levels'[0].moneyToEndLevel: 1.5 is out of range"},
    {"a group past the last", R"({"first": 1, "group": 100})", "field 'levels'[0].group: must be 0"},
    {"a content by number", R"({"first": 1, "content": 3})", "field 'levels'[0].content: expected"},
    {"last before first", R"({"first": 5, "last": 2})", "field 'levels'[0].last: 2 is before 'first' 5"},
    {"overlapping ranges", R"({"first": 1, "last": 5}, {"first": 5, "last": 8})",
     "field 'levels'[1].first: levels 5 to 8 overlap levels[0] (levels 1 to 5)"},
    {"a range inside an open one", R"({"first": 3}, {"first": 10, "last": 12})",
     "field 'levels'[1].first: levels 10 to 12 overlap levels[0] (levels 3 on)"},
    {"every group over one group", R"({"first": 1, "last": 5, "group": 2}, {"first": 4, "last": 9})",
     "field 'levels'[1].first: levels 4 to 9 overlap levels[0] (levels 1 to 5) in a group both cover"},
    {"ranges out of order", R"({"first": 6, "last": 9}, {"first": 1, "last": 3})",
     "field 'levels'[1].first: entries go in order of 'first': 1 comes after 6"},
};

TEST(LevelTuningRules, EachBrokenRuleIsRefusedNamingFileEntryAndField) {
  for (const RuleCase& c : kRules) {
    SCOPED_TRACE(c.what);
    platform::LogCapture log;
    platform::AssetDatabase db;
    const bool ok = db.LoadDocument(Table(c.levels), "assets/level_tuning.json");
    if (*c.problem == 0) {
      EXPECT_TRUE(ok);
      EXPECT_NE(db.Find<game::LevelTuning>("levelTuning"), nullptr);
      EXPECT_EQ(log.Count(platform::LogKind::Error), 0);
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(db.Find("levelTuning"), nullptr) << "a refused table is not half-made";
    ASSERT_EQ(log.Count(platform::LogKind::Error), 1);
    const std::string& line = log.Entries().back().message;
    EXPECT_EQ(line.rfind("assets/level_tuning.json: asset 'levelTuning': ", 0), 0u) << line;
    EXPECT_NE(line.find(c.problem), std::string::npos) << line;
  }
}

TEST(LevelTuningRules, AnEntryCoversItsRangeOfItsGroupAndTheFirstCoveringEntryHolds) {
  game::LevelTuning t;
  t.levels.resize(3);
  t.levels[0].first = 1, t.levels[0].last = 1;
  t.levels[1].first = 2, t.levels[1].last = 9, t.levels[1].group = 3;
  t.levels[2].first = 10;
  struct {
    int level, group, entry;  // -1: none
  } cases[] = {{1, 1, 0}, {1, 3, 0}, {2, 3, 1}, {9, 3, 1}, {2, 2, -1}, {9, 1, -1}, {10, 1, 2}, {1000000, 4, 2}};
  for (auto& c : cases) {
    const game::LevelTuningEntry* e = t.For(c.level, c.group);
    EXPECT_EQ(e ? e - t.levels.data() : -1, c.entry) << "level " << c.level << ", group " << c.group;
  }
}

// --- the table in play ----------------------------------------------------------

// The fixture's play scene, copied with `table` as its tuning file ("" : none).
class TunedContent {
 public:
  explicit TunedContent(const std::string& name) : dir_(fs::temp_directory_path() / (name + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::copy(kFixture, dir_, fs::copy_options::recursive);
  }
  ~TunedContent() { fs::remove_all(dir_); }
  void Write(const std::string& text) {
    const fs::path p = dir_ / kTableFile;
    const auto before = fs::exists(p) ? fs::last_write_time(p) : fs::file_time_type::clock::now();
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    fs::last_write_time(p, before + std::chrono::seconds(++saves_));  // coarse file times still tell saves apart
  }
  std::string Dir() const { return dir_.string(); }

 private:
  fs::path dir_;
  int saves_ = 0;
};

class LevelTuningPlayTest : public e2e::AppStartTest {
 protected:
  LevelTuningPlayTest() : AppStartTest("rs_level_tuning_"), content_("rs_level_tuning_content_") {}

  // A fresh start of the fixture's play scene at `level`.
  void Start(int level) {
    StopApp();
    std::filesystem::remove(prefs_);
    game::Quenta::init(game::QuentaConfig{});
    engine_ = e2e::MakeEngine(content_.Dir(), prefs_, 1000, 2000);
    ASSERT_TRUE(engine_->ContentOk());
    engine_->Preferences().SetInt("levelN_intPrefs", level);  // as --level starts there
    ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
    Frames(1);  // the manager's start builds the level
    ASSERT_NE(Gm(), nullptr);
    ASSERT_EQ(Gm()->levelN.Value(), level);
    ASSERT_NE(Ball(), nullptr);
  }
  // Play pressed, then `frames` frames of rolling straight on (short of the
  // fixture's hazard in the ball's path): the ball's forward travel.
  float Roll(int frames) {
    platform::ScriptedInput script;
    script.Push(2, platform::InputEvent::KeyDown(platform::Key::Space));
    script.Push(3, platform::InputEvent::KeyUp(platform::Key::Space));
    engine_->SetInputSource(&script);
    Frames(4);
    const float z0 = Ball()->GetTransform().Position().z;
    Frames(frames);
    engine_->SetInputSource(nullptr);
    return Ball()->GetTransform().Position().z - z0;
  }
  game::GameplayManager* Gm() { return game::GameplayManager::Existing(); }
  game::PlayerBall* Ball() { return Gm()->CurrentPlayerBall(); }
  game::PlayerBall* Template() { return Gm()->ball0->GetComponent<game::PlayerBall>(); }

  TunedContent content_;
};

TEST_F(LevelTuningPlayTest, ACoveredLevelPlaysWithTheTablesValuesAndOthersWithTheScenes) {
  Start(1);
  const float sceneSpeed0 = Template()->speedForward0, sceneSensitivity = Template()->sensitivity;
  const float sceneShare = Gm()->moneyToEndLevel;
  const float plain = Roll(20);
  ASSERT_GT(plain, 1.f);

  // Covering level 2 only, the table changes nothing on level 1: the ball
  // goes exactly as far.
  content_.Write(Table(R"({"first": 2, "last": 2, "speedForward0": 20, "speedForward1": 20, "sensitivity": 3,
                           "moneyToEndLevel": 0.5})"));
  Start(1);
  EXPECT_EQ(Roll(20), plain);
  EXPECT_EQ(Gm()->MoneyShare(), sceneShare);

  // On level 2 every value is the table's; the template keeps the scene's.
  Start(2);
  EXPECT_EQ(Ball()->speedForward0, 20.f);
  EXPECT_EQ(Ball()->sensitivity, 3.f);
  EXPECT_EQ(Gm()->MoneyShare(), 0.5f);
  EXPECT_EQ(Template()->speedForward0, sceneSpeed0);
  EXPECT_EQ(Template()->sensitivity, sceneSensitivity);
  EXPECT_EQ(Gm()->moneyToEndLevel, sceneShare);

  // A value an entry leaves out is the scene's; a faster level 1 rolls
  // further in the same time.
  content_.Write(Table(R"({"first": 1, "last": 1, "speedForward0": 20, "speedForward1": 20})"));
  Start(1);
  EXPECT_EQ(Ball()->sensitivity, sceneSensitivity);
  EXPECT_EQ(Gm()->MoneyShare(), sceneShare);
  const float fast = Roll(20);
  EXPECT_GT(fast, plain * 1.5f) << "plain " << plain << ", tuned " << fast;

  // A retry builds a new ball, tuned as the first.
  Gm()->RestartLevel();
  EXPECT_EQ(Ball()->speedForward0, 20.f);
}

TEST_F(LevelTuningPlayTest, AnEntryChoosesTheContentPlayedByNameAndOneTheGroupLacksIsReportedInPlay) {
  Start(1);
  ASSERT_TRUE(Gm()->content);
  const std::string inTurn = Gm()->content->Name();  // level 1 takes the second of two in turn
  EXPECT_NE(inTurn.find("Content2"), std::string::npos) << inTurn;

  content_.Write(Table(R"({"first": 1, "last": 1, "content": "G3Content1"}, {"first": 2, "last": 2, "content": "Content3"})"));
  Start(1);
  ASSERT_TRUE(Gm()->content);
  EXPECT_NE(Gm()->content->Name().find("Content1"), std::string::npos) << Gm()->content->Name();
  EXPECT_TRUE(Gm()->content->FindChild("StartPos")) << "the chosen content is the one built";

  platform::LogCapture log;
  Start(2);
  EXPECT_TRUE(log.Contains("level tuning asks for content 'Content3' on level 2, which the difficulty group has not"));
  ASSERT_TRUE(Gm()->content);
  EXPECT_NE(Gm()->content->Name().find("Content1"), std::string::npos) << "level 2's turn: " << Gm()->content->Name();
}

TEST_F(LevelTuningPlayTest, ALiveReloadedTableAppliesAtTheNextBuildAndABrokenOneChangesNothing) {
  content_.Write(Table(R"({"first": 1, "speedForward0": 11, "sensitivity": 4})"));
  Start(1);
  platform::ContentWatcher watcher(*engine_);
  ASSERT_EQ(Ball()->speedForward0, 11.f);

  // Out of range: refused whole, on screen and in the log, the last good
  // table kept.
  platform::LogCapture log;
  content_.Write(Table(R"({"first": 1, "speedForward0": 12}, {"first": 1, "last": 2, "speedForward0": 13})"));
  watcher.CheckNow();
  EXPECT_EQ(watcher.Problem(), "assets/level_tuning.json: asset 'levelTuning': field 'levels'[1].first: levels 1 to 2 "
                               "overlap levels[0] (levels 1 on)");
  EXPECT_TRUE(log.Contains("the game keeps the last good data"));
  Gm()->RestartLevel();
  EXPECT_EQ(Ball()->speedForward0, 11.f);
  EXPECT_EQ(Ball()->sensitivity, 4.f);

  // Mended, it applies at the next build; the value left out of the
  // entry is the scene's again, not the old entry's.
  content_.Write(Table(R"({"first": 1, "speedForward0": 12})"));
  watcher.CheckNow();
  EXPECT_EQ(watcher.Problem(), "");
  EXPECT_EQ(Ball()->speedForward0, 11.f) << "the ball rolling keeps its values";
  Gm()->RestartLevel();
  EXPECT_EQ(Ball()->speedForward0, 12.f);
  EXPECT_EQ(Ball()->sensitivity, Template()->sensitivity);
}

TEST(LevelTuningCheck, TheContentCheckNamesEveryEntryWhoseContentAGroupItCoversHasNot) {
  TunedContent content("rs_level_tuning_check_");
  content.Write(Table(R"({"first": 1, "last": 1, "content": "G3Content1"},
                         {"first": 2, "last": 2, "group": 3, "content": "G3Content2"},
                         {"first": 3, "last": 3, "group": 5, "speedForward0": 9})"));
  std::vector<std::string> found;
  for (const game::ContentProblem& p : game::ContentCheck(content.Dir()).Run())
    if (p.file == kTableFile) found.push_back(p.field + ": " + p.message);
  // Entry 0 covers every group and only the third has its content; entry
  // 1 covers the third alone; entry 2 names a group the scene lacks.
  ASSERT_EQ(found.size(), 4u) << ::testing::PrintToString(found);
  for (int g : {1, 2, 4})
    EXPECT_NE(std::find_if(found.begin(), found.end(), [&](const std::string& f) {
                return f.rfind("levels[0].content: names content 'G3Content1', which difficulty group " + std::to_string(g), 0) == 0;
              }), found.end()) << "group " << g;
  EXPECT_EQ(found.back().rfind("levels[2].group: 5 names no difficulty group", 0), 0u) << found.back();
}

// --- runs with the table ------------------------------------------------------------

class LevelTuningRunTest : public e2e::BotRunFixture {
 protected:
  LevelTuningRunTest() : BotRunFixture("rs_level_tuning_run_"), content_("rs_level_tuning_run_content_") {}
  void SetUp() override {
    BotRunFixture::SetUp();
    AddGameOptions(options_);
    options_.autoplay.enabled = true;
    options_.autoplay.levels = 2;
  }
  // The bot plays the first two levels of the copied fixture.
  std::string Digest(const std::string& profile) {
    FreshProfile(profile);
    options_.autoplay.pointer = game::AutoplayBot::Pointer::Keys;
    game::Quenta::init(game::QuentaConfig{});
    options_.digest.lastDigest.clear();
    EXPECT_EQ(platform::RunApplication(Headless(content_.Dir(), 4, -1)), 0);
    return options_.digest.lastDigest;
  }

  game::GameRunOptions options_;
  TunedContent content_;
};

TEST_F(LevelTuningRunTest, TheTableChangesTheDigestOnlyWhereItCoversAndATunedRunReplays) {
  const std::string none = Digest("none");
  ASSERT_FALSE(none.empty());
  content_.Write(Table(""));
  EXPECT_EQ(Digest("empty"), none) << "an empty table plays as the scene";
  content_.Write(Table(R"({"first": 3, "speedForward0": 14, "moneyToEndLevel": 0.3})"));
  EXPECT_EQ(Digest("later"), none) << "a table covering later levels only";

  content_.Write(Table(R"({"first": 2, "last": 2, "speedForward0": 13, "speedForward1": 13})"));
  const std::string file = (dir_ / "tuned.rec").string();
  ASSERT_NO_FATAL_FAILURE(UseFile(options_.recordReplay, "--record", file));
  const std::string tuned = Digest("tuned");
  EXPECT_NE(tuned, none) << "level 2 is faster";

  options_.autoplay.enabled = false;
  options_.autoplay.levels = -1;
  ASSERT_NO_FATAL_FAILURE(UseFile(options_.recordReplay, "--replay", file));
  EXPECT_EQ(Digest("replay"), tuned);
}

}  // namespace
