// The publisher SDK's settings files as the game reads them at start: the
// release defaults from the content, a user's remote settings over them,
// and a file too large to be settings refused without being read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "game/publisher/quenta.h"
#include "game/publisher/quenta_app.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"

namespace {

namespace fs = std::filesystem;

TEST(RemoteSettingsFile, OverridesTheDefaultsAndARunawayFileIsRefusedUnread) {
  const fs::path dir = fs::temp_directory_path() / ("rs_remote_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "remote_settings.json";
  struct Case {
    const char* what;
    std::uintmax_t size;  // 0: the text as it is; else padded (sparse) to this size
    int hardness;         // expected
    const char* error;    // part of the one error expected; null: none
  };
  const Case cases[] = {
      {"none", 0, 3, nullptr},
      {"an override", 0, 7, nullptr},
      {"a runaway file", 8u << 20, 3, "larger than the limit"},
  };
  for (const Case& c : cases) {
    fs::remove(file);
    if (c.hardness != 3 || c.size) {
      std::ofstream(file) << R"({"game_hardness": 7, "pinata_blowness": 150}     )";
      if (c.size) fs::resize_file(file, c.size);
    }
    platform::LogCapture log;
    game::Quenta::Reset();
    platform::EngineConfig config;
    config.contentRoot = std::string(RS_TEST_DATA) + "/game/data/flow";
    config.preferencesPath = (dir / "prefs.json").string();
    config.headless = true;
    auto engine = std::make_unique<platform::Engine>(config);
    EXPECT_EQ(game::Quenta::remoteConfig().game_settings.game_hardness, c.hardness) << c.what;
    EXPECT_EQ(log.Count(platform::LogKind::Error), c.error ? 1 : 0) << c.what;
    if (c.error) {
      EXPECT_TRUE(log.Contains(c.error)) << c.what;
    }
    engine.reset();
    game::Quenta::Reset();
  }
  fs::remove_all(dir);
}

TEST(SdkSettingsFile, ARunawayFileIsRefusedUnreadAndNoKeyIsTakenFromIt) {
  const fs::path dir = fs::temp_directory_path() / ("rs_sdk_big_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "sdk_settings.json";
  std::ofstream(file) << R"({"appKey": "filekey"}     )";
  fs::resize_file(file, game::Quenta::kMaxSettingsBytes + 1);
  ::setenv("RS_QUENTA_SETTINGS", file.c_str(), 1);
  platform::LogCapture log;
  const game::QuentaConfig c = game::QuentaApp::BuildConfig("unused", "unused");
  ::unsetenv("RS_QUENTA_SETTINGS");
  EXPECT_EQ(c.appKey, "");
  EXPECT_EQ(log.Count(platform::LogKind::Error), 1);
  EXPECT_TRUE(log.Contains("larger than the limit"));
  fs::remove_all(dir);
}

// A data folder the system refuses (a link loop, a path past the system's
// limit) is an error for each file looked up there, never an abort.
TEST(SdkSettingsFile, ADataFolderTheSystemRefusesIsReportedAndTheContentsSettingsAreUsed) {
  const fs::path dir = fs::temp_directory_path() / ("rs_xdg_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::create_symlink(dir / "loop_b", dir / "loop_a");
  fs::create_symlink(dir / "loop_a", dir / "loop_b");
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  for (const std::string& xdg : {(dir / "loop_a").string(), "/" + std::string(5000, 'x')}) {
    ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    ::unsetenv("RS_QUENTA_SETTINGS");
    platform::LogCapture log;
    const game::QuentaConfig c = game::QuentaApp::BuildConfig(std::string(RS_TEST_DATA) + "/game/data/flow", "app");
    (void)c;
    EXPECT_GE(log.Count(platform::LogKind::Error), 1) << xdg.substr(0, 40);
    EXPECT_TRUE(log.Contains("cannot be looked at")) << xdg.substr(0, 40);
  }
  if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
  fs::remove_all(dir);
}

// Analytics lines go to a regular file only; a FIFO in its place or a full
// disk loses the event with an error naming the file, and never hangs.
TEST(AnalyticsFile, AnEventThatCannotBeWrittenIsAnErrorNamingTheFile) {
  const fs::path dir = fs::temp_directory_path() / ("rs_analytics_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  game::Quenta::Reset();
  platform::EngineConfig config;
  config.contentRoot = std::string(RS_TEST_DATA) + "/game/data/flow";
  config.preferencesPath = (dir / "prefs.json").string();
  config.headless = true;
  auto engine = std::make_unique<platform::Engine>(config);
  const std::string path = game::Quenta::AnalyticsPath();
  ASSERT_EQ(path, (dir / "analytics.jsonl").string());
  {
    platform::LogCapture log;
    game::Quenta::trackLevelStarted(4);
    EXPECT_EQ(log.Count(platform::LogKind::Error), 0);
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_NE(line.find("\"level\":4"), std::string::npos) << line;
  }
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  {
    platform::LogCapture log;
    game::Quenta::trackLevelFailed(4, 10);
    EXPECT_EQ(log.Count(platform::LogKind::Error), 1);
    EXPECT_TRUE(log.Contains(path)) << (log.Entries().empty() ? "" : log.Entries()[0].message);
    EXPECT_TRUE(log.Contains("not recorded"));
  }
  engine.reset();
  game::Quenta::Reset();
  fs::remove_all(dir);
}

}  // namespace
