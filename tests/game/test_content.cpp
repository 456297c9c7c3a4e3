// The shipped content: the project settings (with the physics and render
// sections), every asset and every scene load without a single error.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_settings.h"

using namespace platform;

TEST(ShippedContent, SettingsAssetsAndEverySceneLoadCleanly) {
  LogCapture log;
  EngineConfig c;
  c.contentRoot = std::string(RS_SOURCE_DIR) + "/content";
  Engine engine(c);
  ASSERT_TRUE(engine.ContentOk());
  engine.System<PhysicsWorld>();
  RenderSettings::Of(engine);
  int scenes = 0;
  for (auto& entry : std::filesystem::directory_iterator(c.contentRoot + "/scenes")) {
    if (entry.path().extension() != ".json") continue;
    ++scenes;
    EXPECT_TRUE(engine.Scenes().LoadSceneNow(entry.path().stem().string())) << entry.path();
  }
  EXPECT_GE(scenes, 2);
  EXPECT_FALSE(engine.Settings().loadingScene.empty());
  EXPECT_EQ(log.Count(LogKind::Error), 0) << (log.Entries().empty() ? "" : log.Entries()[0].message);
}
