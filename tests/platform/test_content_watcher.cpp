// Live reload under a running headless engine: a saved asset file changes
// the live assets in place (only the fields that changed), a file that does
// not read changes nothing and names its problem until it is mended, a scene
// file is checked when saved and handed on once it reads, and the files are
// looked at no more often than the interval.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "recorder.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/content_watcher.h"

using namespace platform;
using testing_support::TestColorAsset;
namespace fs = std::filesystem;

namespace {

// Each test saves, breaks or removes files in a private copy of the test content, has the watcher
// look through CheckNow or Poll, then reads the live assets, the problem text and the list of
// changed scenes. Asset pointers are fetched before a save and read again after it, which is how a
// change in place is told from a replacement. Saving alone changes nothing the tests can see: a
// check has to follow it.
class ContentWatcherTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's files, and the
    // removal clears what an aborted run with the same id left behind.
    dir_ = fs::temp_directory_path() / ("rs_watch_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::copy(std::string(RS_TEST_DATA) + "/platform/data/content", dir_, fs::copy_options::recursive);
    EngineConfig c;
    // The copy must be complete before this point, because the engine gets its content from this
    // folder.
    c.contentRoot = dir_.string();
    engine_ = std::make_unique<Engine>(c);
    watcher_ = std::make_unique<ContentWatcher>(*engine_);
  }
  void TearDown() override {
    // The watcher was built on a reference to the engine, so it goes first; the files go last,
    // when neither object is left to use them.
    watcher_.reset();
    engine_.reset();
    fs::remove_all(dir_);
  }
  // Saves a file as an editor would; its time moves on a second, so that
  // coarse file times still tell the two saves apart.
  void Save(const std::string& file, const std::string& text) {
    const fs::path p = dir_ / file;
    // The old time has to be read before the write, which would replace it with the current time.
    const auto before = fs::exists(p) ? fs::last_write_time(p) : fs::file_time_type::clock::now();
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    // The stream above is a temporary, closed at the end of its statement, so no late flush
    // overwrites this time. The step grows with each save: a file first dated T goes to T+1, then
    // T+3.
    fs::last_write_time(p, before + std::chrono::seconds(++saves_));
  }
  TestColorAsset* Asset(const char* id) { return engine_->Assets().Find<TestColorAsset>(id); }

  fs::path dir_;
  int saves_ = 0;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<ContentWatcher> watcher_;
};

// This is a printf format with one slot, the red asset's colour; a literal percent sign added here
// would have to be doubled.
const char* kColors = R"({"assets": [
  {"id": "palette.red", "class": "TestColorAsset", "fields": {"color": "%s"}},
  {"id": "palette.link", "class": "TestColorAsset", "fields": {"color": [0, 0, 1], "other": {"asset": "palette.red"}}}
]})";

std::string Colors(const char* red) {
  char b[512];
  std::snprintf(b, sizeof b, kColors, red);
  return b;
}

TEST_F(ContentWatcherTest, ASavedAssetFileChangesTheLiveAssetsInPlace) {
  LogCapture log;
  TestColorAsset* red = Asset("palette.red");
  TestColorAsset* link = Asset("palette.link");
  ASSERT_TRUE(red && link);
  // Run-time state of a field the save leaves as it was: kept.
  link->color = Color(0.5f, 0.5f, 0.5f, 1);
  // The text still gives palette.link the colour [0, 0, 1]. The grey set above can only survive if
  // the decision rests on what changed in the file, not on a difference from the live value.
  Save("assets/colors.json", Colors("#00FF00"));
  watcher_->CheckNow();
  EXPECT_EQ(Asset("palette.red"), red) << "the same asset, changed in place";
  EXPECT_EQ(red->color, Color(0, 1, 0, 1));
  EXPECT_EQ(link->color, Color(0.5f, 0.5f, 0.5f, 1)) << "an unchanged field keeps its live value";
  EXPECT_EQ(link->other.Get(), red);
  EXPECT_EQ(red->enabledCount, 1) << "OnEnable does not run again";
  EXPECT_EQ(watcher_->Problem(), "");
  EXPECT_TRUE(log.Contains("reloaded assets/colors.json: asset 'palette.red': color")) << "the log says what";

  // A new asset in the file is added.
  Save("assets/colors.json", R"({"assets": [
  {"id": "palette.red", "class": "TestColorAsset", "fields": {"color": "#00FF00"}},
  {"id": "palette.blue", "class": "TestColorAsset", "fields": {"color": "#0000FF", "other": {"asset": "palette.red"}}}
]})");
  watcher_->CheckNow();
  ASSERT_NE(Asset("palette.blue"), nullptr) << watcher_->Problem();
  // The reference to palette.red must resolve to the object that was already live, not to a second
  // copy made by the reload.
  EXPECT_EQ(Asset("palette.blue")->other.Get(), red);
}

TEST_F(ContentWatcherTest, AFileThatDoesNotReadChangesNothingAndNamesItsProblemUntilMended) {
  LogCapture log;
  TestColorAsset* red = Asset("palette.red");
  struct Row {
    const char* what;
    std::string text;
    const char* problem;  // the start of the one line
  };
  // The last two rows pair a valid new green with a bad field, so red staying red shows that one
  // error holds back the whole file. The rows run without mending in between, so each problem must
  // also replace the one before it.
  const Row rows[] = {
      {"a wrong type", Colors("reddish"), "assets/colors.json: asset 'palette.red': field 'color': expected"},
      {"bad JSON", "{\"assets\": [", "assets/colors.json: malformed JSON"},
      {"a missing asset",
       R"({"assets": [{"id": "palette.red", "class": "TestColorAsset", "fields": {"color": "#00FF00", "other": {"asset": "gone"}}}]})",
       "assets/colors.json: asset 'palette.red': field 'other': no asset with id 'gone'"},
      {"an unknown field",
       R"({"assets": [{"id": "palette.red", "class": "TestColorAsset", "fields": {"color": "#00FF00", "colour": 1}}]})",
       "assets/colors.json: asset 'palette.red': unknown field 'colour'"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Save("assets/colors.json", r.text);
    watcher_->CheckNow();
    EXPECT_EQ(red->color, Color(1, 0, 0, 1)) << "the last good value stays";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the rest of the message is free to vary.
    EXPECT_EQ(watcher_->Problem().rfind(r.problem, 0), 0u) << watcher_->Problem();
    EXPECT_EQ(watcher_->Problem().find('\n'), std::string::npos) << "one line";
    EXPECT_TRUE(log.Contains(r.problem));
    // The file has not changed since the last check; finding nothing new must not clear the
    // problem.
    watcher_->CheckNow();
    EXPECT_NE(watcher_->Problem(), "") << "it stays until the file is saved again";
  }
  Save("assets/colors.json", Colors("#00FF00"));
  watcher_->CheckNow();
  EXPECT_EQ(watcher_->Problem(), "");
  EXPECT_EQ(red->color, Color(0, 1, 0, 1));
}

TEST_F(ContentWatcherTest, ASceneFileIsCheckedWhenSavedAndHandedOnOnceItReads) {
  const std::string good = R"({"objects": [{"name": "Root", "components": [{"class": "Holder", "fields": {"speed": 2}}]}]})";
  // The line break puts the object on the file's second line, which is where the expected ":2"
  // comes from.
  Save("scenes/Level.json", "{\"objects\": [\n  {\"name\": \"Root\", \"components\": [{\"class\": \"NoSuch\"}]}]}");
  watcher_->CheckNow();
  EXPECT_EQ(watcher_->Problem(), "scenes/Level.json:2: object 'Root': component 'NoSuch': unknown class 'NoSuch'");
  EXPECT_TRUE(watcher_->TakeChangedScenes().empty());
  // A second file breaks while the first is still broken, so problems have to be kept per file.
  Save("templates/coin.json", R"({"object": {"name": "Coin", "colour": 1}})");
  watcher_->CheckNow();
  Save("scenes/Level.json", good);
  watcher_->CheckNow();
  EXPECT_EQ(watcher_->Problem(), "templates/coin.json:1: object 'coin': unknown key 'colour'") << "the other file's problem remains";
  // Scenes are named without folder or extension, and taking the list empties it, as the next line
  // shows.
  EXPECT_EQ(watcher_->TakeChangedScenes(), std::vector<std::string>{"Level"});
  EXPECT_TRUE(watcher_->TakeChangedScenes().empty());
  fs::remove(dir_ / "templates/coin.json");
  watcher_->CheckNow();
  EXPECT_EQ(watcher_->Problem(), "") << "a removed file has no problem left";
}

TEST_F(ContentWatcherTest, FilesAreLookedAtOnceAnIntervalAndAChangeIsTakenUpWithinHalfASecond) {
  TestColorAsset* red = Asset("palette.red");
  // Time is passed in, so nothing sleeps. The look at 10.0 starts the interval; half an interval
  // later is too soon, and exactly one interval later is enough.
  watcher_->Poll(10.0);
  Save("assets/colors.json", Colors("#00FF00"));
  watcher_->Poll(10.0 + ContentWatcher::kInterval / 2);
  EXPECT_EQ(red->color, Color(1, 0, 0, 1)) << "not looked at again so soon";
  watcher_->Poll(10.0 + ContentWatcher::kInterval);
  EXPECT_EQ(red->color, Color(0, 1, 0, 1));
  EXPECT_LE(ContentWatcher::kInterval, 0.5);
}

}  // namespace
