// The shipped game, heard: headless bot runs keep the log of every sound
// they started, and it is checked against what the run did (levels won,
// strikes, coins, the boss level's end screen), and against the player's
// switches (sound off: none; music off: no music).
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot_run_fixture.h"
#include "game/audio/sound_board.h"
#include "game/persistence/game_settings.h"
#include "game/publisher/quenta_app.h"
#include "platform/base/log.h"
#include "platform/base/preference_store.h"

namespace {

const std::string kShipped = std::string(RS_SOURCE_DIR) + "/content";
using Outcome = game::AutoplayBot::Outcome;
using Log = std::vector<game::SoundLogEntry>;

std::map<std::string, int> Counts(const Log& log) {
  std::map<std::string, int> n;
  for (const auto& e : log) ++n[e.event];
  return n;
}

class SoundRunTest : public e2e::BotRunFixture {
 protected:
  SoundRunTest() : BotRunFixture("rs_sound_") {}
  void SetUp() override {
    BotRunFixture::SetUp();
    AddGameOptions(options_);
    platform::AddRunExtension(&options_.soundLog);
  }

  // A fresh start of the shipped game with the player's switches set as
  // given, the bot playing `levels` levels.
  int Run(const std::string& profile, int levels, bool sound = true, bool music = true,
          const std::string& content = kShipped) {
    FreshProfile(profile);
    {
      platform::PreferenceStore prefs("rollsmash");
      prefs.SetInt(game::GameSettings::Key(game::GameSettings::Switch::Sound), sound ? 1 : 0);
      prefs.SetInt(game::GameSettings::Key(game::GameSettings::Switch::Music), music ? 1 : 0);
      EXPECT_TRUE(prefs.Save());
    }
    game::QuentaApp::init(content);
    options_.autoplay.enabled = true;
    options_.autoplay.levels = levels;
    return platform::RunApplication(Headless(content, 7, -1));
  }

  game::GameRunOptions options_;
};

TEST_F(SoundRunTest, EveryEventOfABotRunThroughTheBossLevelPlaysItsSound) {
  ASSERT_EQ(Run("all", 4), 0);
  const auto& results = options_.autoplay.results;
  ASSERT_EQ(results.size(), 4u);
  int won = 0, finished = 0, coins = 0;
  for (const auto& r : results) {
    won += r.outcome == Outcome::Won;
    finished += r.rolling >= 0;
    coins += r.coins;
  }
  ASSERT_EQ(won, 4) << "the seed's run wins every level";
  const Log& log = options_.soundLog.entries;
  auto n = Counts(log);
  EXPECT_EQ(n["music"], 2) << "one loop per run of the play scene (continue after the boss level reloads it)";
  EXPECT_EQ(n["win"], won);
  EXPECT_EQ(n["drop"], won);
  EXPECT_EQ(n["confetti"], won);
  EXPECT_EQ(n["finish"], finished);
  EXPECT_EQ(n["release"], finished);
  EXPECT_EQ(n["strike"] + n["strikePerfect"], finished) << "one strike per piñata reached";
  EXPECT_EQ(n["endScreen"], 1) << "the boss level's end screen";
  EXPECT_GE(n["bossTitle"], 1);
  EXPECT_EQ(n["flyover"], 2) << "level 1 to 2 and 2 to 3; 4 opens a new run";
  EXPECT_GE(n["roll"], 4);
  EXPECT_GE(n["pickup"], 1);
  EXPECT_EQ(n["grow"], n["pickup"]) << "every pickup grows the ball";
  EXPECT_GE(n["brickLoose"], won);
  EXPECT_GE(n["brickLand"], 1);
  EXPECT_GE(n["coinSpill"], won);
  EXPECT_GE(n["coinLand"], coins) << "every coin collected landed first";
  // Coins come in one or a few a frame; each cue starts at most its voice
  // limit per frame, so the counts are a floor.
  EXPECT_GE(n["suck"], won * 5);
  EXPECT_GE(n["count"], won * 5) << "the money counts up as the coins come in";
  EXPECT_EQ(n["hazard"], 0);
  EXPECT_EQ(n["lose"], 0);

  // In order within each level: the finish line, the strike, the drop and
  // the win, the fly-over only after a win.
  double lastWin = -1;
  double strikeAt = -1;
  for (const auto& e : log) {
    if (e.event == "strike" || e.event == "strikePerfect") {
      EXPECT_GT(e.time, lastWin) << "a strike after the previous level's win";
      strikeAt = e.time;
      EXPECT_GE(e.volume, 0.45f) << "as loud as the strike is strong, never inaudible";
      EXPECT_LE(e.volume, 1.0f);
    }
    if (e.event == "win") {
      EXPECT_GT(strikeAt, lastWin) << "each win follows a strike of its own level";
      lastWin = e.time;
    }
    if (e.event == "flyover") {
      EXPECT_GT(lastWin, 0) << "the camera flies on after a win";
    }
  }

  // Many bricks at once: each cue starts at most its voice limit per frame,
  // at slightly different pitches and volumes.
  std::map<std::pair<std::string, int64_t>, int> perFrame;
  std::set<float> brickPitches, brickVolumes;
  for (const auto& e : log) {
    ++perFrame[{e.event, e.frame}];
    if (e.event == "brickLoose") {
      brickPitches.insert(e.pitch);
      brickVolumes.insert(e.volume);
      EXPECT_NEAR(e.pitch, 1.0f, 0.121f);
    }
  }
  for (const auto& [key, count] : perFrame)
    if (key.first == "brickLoose" || key.first == "brickLand" || key.first == "coinLand") {
      EXPECT_LE(count, 6) << key.first << " at frame " << key.second;
    }
  EXPECT_GT(brickPitches.size(), 10u) << "bricks vary in pitch";
  EXPECT_GT(brickVolumes.size(), 10u) << "and in volume";

  // Coins sucked in one after another rise in pitch, up to an octave.
  float highest = 0;
  for (size_t i = 1; i < log.size(); ++i) {
    if (log[i].event != "suck") continue;
    highest = std::max(highest, log[i].pitch);
    for (size_t j = i; j-- > 0;) {
      if (log[j].event != "suck") continue;
      if (log[i].time - log[j].time < 0.5) {
        EXPECT_GE(log[i].pitch, log[j].pitch) << "in a run the pitch only rises";
      }
      break;
    }
  }
  EXPECT_GT(highest, 1.5f);
  EXPECT_LE(highest, 2.0f);
}

TEST_F(SoundRunTest, ThePlayersSwitchesHoldAndSoundsNeverChangeTheGame) {
  struct Case {
    const char* name;
    bool sound, music;
    bool effects, musicHeard;
  };
  const Case cases[] = {
      {"all on", true, true, true, true},
      {"sound off", false, true, false, false},
      {"music off", true, false, true, false},
  };
  std::string digest;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run(std::string("switch_") + (c.sound ? "s" : "") + (c.music ? "m" : ""), 1, c.sound, c.music), 0);
    auto n = Counts(options_.soundLog.entries);
    EXPECT_EQ(n["music"] > 0, c.musicHeard);
    EXPECT_EQ(n["strike"] + n["strikePerfect"] > 0, c.effects);
    EXPECT_EQ(n["win"] > 0, c.effects);
    if (!c.sound) {
      EXPECT_TRUE(options_.soundLog.entries.empty()) << "no sound at all starts";
    }
    if (digest.empty()) digest = options_.digest.lastDigest;
    EXPECT_EQ(options_.digest.lastDigest, digest) << "the same game with or without its sounds";
  }
}

// A damaged clip among the shipped ones (a stream that once made the decoder
// free pointers it never set): one error naming the file, and the game plays
// on, the same game, with every other sound.
TEST_F(SoundRunTest, ADamagedClipIsOneErrorAndTheGamePlaysOnWithoutIt) {
  ASSERT_EQ(Run("intact", 1), 0);
  const std::string digest = options_.digest.lastDigest;
  const std::filesystem::path content = dir_ / "content";
  std::filesystem::copy(kShipped, content, std::filesystem::copy_options::recursive);
  const std::filesystem::path damaged = content / "sounds/win.ogg";
  std::filesystem::copy_file(std::string(RS_SOURCE_DIR) + "/tests/fuzz/seeds/ogg/comment-list-free.ogg", damaged,
                             std::filesystem::copy_options::overwrite_existing);
  platform::LogCapture log;
  ASSERT_EQ(Run("damaged", 1, true, true, content.string()), 0);
  int errors = 0;
  for (const platform::LogEntry& e : log.Entries()) {
    if (e.kind != platform::LogKind::Error) continue;
    ++errors;
    EXPECT_NE(e.message.find(damaged.string()), std::string::npos) << e.message;
  }
  EXPECT_EQ(errors, 1);
  auto n = Counts(options_.soundLog.entries);
  EXPECT_EQ(n["win"], 0);
  EXPECT_GT(n["strike"] + n["strikePerfect"], 0);
  EXPECT_GT(n["music"], 0);
  EXPECT_EQ(options_.digest.lastDigest, digest) << "the same game without the clip";
}

}  // namespace
