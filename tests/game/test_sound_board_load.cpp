// The board's clips: the music is decoded as the board wakes, the other
// clips one a frame from its second frame on, and a clip played before its turn is
// decoded there and then, so no sound is ever lost to the wait. A clip
// file that is missing is reported as the board wakes, not when its turn
// comes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "game/audio/sound_board.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/scene/scene_manager.h"

namespace fs = std::filesystem;

namespace {

class SoundBoardLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own per test: decoded clips are kept by file for the
    // whole process, so these files must never have been decoded before.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() / ("rs_board_load_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "scenes");
    fs::create_directories(root_ / "sounds");
    const fs::path shipped = fs::path(RS_SOURCE_DIR) / "content/sounds";
    for (const char* f : {"music.ogg", "tap.ogg", "strike.ogg", "win.ogg"}) fs::copy_file(shipped / f, root_ / "sounds" / f);
    std::ofstream(root_ / "scenes/Board.json") << R"({"objects": [{"name": "Sounds", "components": [
      {"class": "SoundBoard", "fields": {"musicEvent": "music", "cues": [
        {"event": "music", "clip": "sounds/music.ogg", "loop": true},
        {"event": "tap", "clip": "sounds/tap.ogg"},
        {"event": "strike", "clip": "sounds/strike.ogg"},
        {"event": "win", "clip": "sounds/win.ogg"},
        {"event": "gone", "clip": "sounds/gone.ogg"}]}}]}]})";
    platform::EngineConfig c;
    c.contentRoot = root_.string();
    c.preferencesPath = (root_ / "prefs.json").string();
    c.loadContent = false;
    engine_ = std::make_unique<platform::Engine>(c);
  }
  void TearDown() override {
    engine_.reset();
    fs::remove_all(root_);
  }
  // Starts logged for `event`.
  static int Starts(const game::SoundBoard& board, const std::string& event) {
    int n = 0;
    for (const auto& e : board.Log()) n += e.event == event;
    return n;
  }

  fs::path root_;
  std::unique_ptr<platform::Engine> engine_;
};

TEST_F(SoundBoardLoadTest, AClipPlayedBeforeItsTurnSoundsAndTheRestFollowOneAFrame) {
  platform::LogCapture log;
  ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Board"));
  EXPECT_TRUE(log.Contains("sounds/gone.ogg")) << "a missing file is reported at once";
  game::SoundBoard* board = game::SoundBoard::Instance();
  ASSERT_NE(board, nullptr);
  engine_->Frame(1.f / 60.f);
  EXPECT_EQ(Starts(*board, "music"), 1) << "the music plays from the first frame";
  // "win" is the last of the waiting clips: played now, it is decoded now.
  game::SoundBoard::Play("win");
  EXPECT_EQ(Starts(*board, "win"), 1);
  for (int i = 0; i < 5; ++i) engine_->Frame(1.f / 60.f);
  for (const char* e : {"tap", "strike", "win"}) {
    game::SoundBoard::Play(e);
    EXPECT_GE(Starts(*board, e), 1) << e;
  }
  EXPECT_EQ(Starts(*board, "gone"), 0) << "a clip that did not load plays nothing";
  EXPECT_EQ(log.Count(platform::LogKind::Error), 1) << "the missing file, once: the loader's error names it";
}

}  // namespace
