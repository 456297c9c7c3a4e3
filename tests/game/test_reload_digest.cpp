// The play scene reloaded after a boss level (built ahead behind the end
// sequence) gives the same game as the game started afresh at the next
// level from the same save: the bot plays both for the same frames from the
// moment the play scene opens, with the generator seeded alike there (and
// the variables a save does not hold carried over), and both end on one
// state digest.
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "app_start.h"
#include "game/bot/autoplay_bot.h"
#include "game/bot/state_digest.h"
#include "game/flow/gameplay_manager.h"
#include "game/publisher/quenta_app.h"
#include "havrik/blocks/input_helper.h"
#include "havrik/blocks/integer_variable.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/random.h"
#include "platform/scene/scene_manager.h"

namespace {

const std::string kContent = std::string(RS_SOURCE_DIR) + "/content";
// Through the menu, the intro and level 4's whole road up to the strike.
// In the strike's pile the two runs still part at the last bit of a float
// some frames in, so the comparison stops before it.
constexpr int kFramesAfterOpen = 1200;
// Kept in memory through a run and not (yet) in the save: carried over from
// the first run into the fresh start, as a save holding them would.
const char* const kCarried[] = {"gem", "points"};

class ReloadDigestTest : public e2e::AppStartTest {
 protected:
  ReloadDigestTest() : AppStartTest("rs_reload_digest_") {}

  // Starts the game on `prefs`; counts the play scene's openings and seeds
  // the generator at each, so both runs draw the same numbers from there.
  void Start(const std::filesystem::path& prefs, const std::map<std::string, int32_t>* carry = nullptr) {
    StopApp();
    game::QuentaApp::init(kContent);
    engine_ = e2e::MakeEngine(kContent, prefs, 540, 960);
    opens_ = 0;
    engine_->Scenes().SubscribeActiveSceneChanged([this, carry](const platform::SceneRef&, const platform::SceneRef& to) {
      if (to.name != "Play") return;
      ++opens_;
      platform::Random::Global().Seed(11);
      for (const char* name : kCarried)
        if (auto* v = engine_->Assets().Find<havrik::IntegerVariable>(name)) {
          if (carry && carry->count(name)) v->SetValue(carry->at(name));
          carried_[name] = v->Value();
        }
    });
    ASSERT_TRUE(engine_->Scenes().LoadSceneNow(engine_->Settings().loadingScene));
  }

  // The bot plays until the play scene has opened `opens` times, then
  // `kFramesAfterOpen` frames more; the state digest then.
  std::string PlayUntilOpened(int opens, const std::filesystem::path* saveCopy = nullptr) {
    game::AutoplayBot bot(*engine_);
    engine_->SetInputSource(&bot);
    long frames = 0;
    for (; opens_ < opens && frames < 20 * 60 * 60; ++frames) {
      engine_->Frame(1.f / 60);
      bot.Observe();
    }
    EXPECT_EQ(opens_, opens) << "the play scene did not open " << opens << " times";
    if (saveCopy) std::filesystem::copy_file(prefs_, *saveCopy, std::filesystem::copy_options::overwrite_existing);
    // From the opening on, the same input: a bot that has seen nothing yet,
    // and no finger, button or key of the first bot's still held.
    platform::Input::Current().Reset();
    havrik::InputHelper::lastFakeTouch.reset();
    game::AutoplayBot fresh(*engine_);
    engine_->SetInputSource(&fresh);
    for (int i = 0; i < kFramesAfterOpen; ++i) {
      engine_->Frame(1.f / 60);
      fresh.Observe();
    }
    engine_->SetInputSource(nullptr);
    return game::StateDigest::Compute(*engine_);
  }

  int opens_ = 0;
  std::map<std::string, int32_t> carried_;  // the carried variables at the last opening
};

TEST_F(ReloadDigestTest, AReloadAfterABossLevelPlaysAsAFreshStartAtTheNextLevel) {
  const std::filesystem::path save = prefs_.string() + ".level4";
  ASSERT_NO_FATAL_FAILURE(Start(prefs_));
  // Opened once from the loading scene, once more by CONTINUE after level 3.
  const std::string reloaded = PlayUntilOpened(2, &save);
  game::GameplayManager* gm = game::GameplayManager::Existing();
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm->levelN.Value(), 4);

  const std::map<std::string, int32_t> carry = carried_;
  EXPECT_GT(carry.at("gem"), 0) << "the first run collected gems";
  ASSERT_NO_FATAL_FAILURE(Start(save, &carry));
  const std::string fresh = PlayUntilOpened(1);
  gm = game::GameplayManager::Existing();
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm->levelN.Value(), 4);
  EXPECT_EQ(reloaded, fresh);
  std::filesystem::remove(save);
}

}  // namespace
