// The engine's preference store: one per engine, in the file the engine is
// given, kept across engines (application restarts).
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/base/preference_store.h"

using namespace platform;

TEST(EnginePreferences, SavedValuesSurviveARestart) {
  auto file = std::filesystem::temp_directory_path() / ("rs_engine_prefs_" + std::to_string(::getpid())) / "prefs.json";
  std::filesystem::remove_all(file.parent_path());
  EngineConfig c;
  c.loadContent = false;
  c.preferencesPath = file.string();
  {
    Engine engine(c);
    EXPECT_FALSE(engine.Preferences().HasKey("Level_intPrefs"));
    engine.Preferences().SetInt("Level_intPrefs", 7);
    EXPECT_EQ(&engine.Preferences(), &engine.Preferences()) << "one store per engine";
    ASSERT_TRUE(engine.Preferences().Save());
  }
  Engine again(c);
  EXPECT_EQ(again.Preferences().GetInt("Level_intPrefs", 0), 7);
  std::filesystem::remove_all(file.parent_path());
}
