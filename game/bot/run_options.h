// The game's own runner options, registered by game/main.cpp:
//
//   --autoplay     the bot plays (see autoplay_bot.h); each finished level
//                  prints one line, the run ends with a summary line
//   --levels N     with --autoplay: stop after N levels (attempts, won or
//                  lost); the run exits 3 when it stops before that
//   --bot-skill S  with --autoplay: expert (the default), human or novice
//                  (bot_skill.h)
//   --max-tries N  with --autoplay: stop once N attempts in a row at one
//                  level are lost (the balance report moves on to the next)
//   --until-level N  with --autoplay: stop once level N is won
//   --autoplay-input touch|mouse|keys
//                  how the bot presses the controls and steers: taps and a
//                  finger's drag (the default), clicks and a mouse drag, or
//                  the controls' keys and a finger's drag
//   --autoplay-via-window
//                  the bot's events go into the window's own queue (the
//                  page's event listeners in a browser) and come back as a
//                  player's would (platform/app/posted_input.h)
//
//   --debug-gesture on|off
//                  whether the debug menu's gesture opens it (on unless
//                  told; the page players get passes off)
//
// and, with them, --strike-times (strike_timer.h), --trace-controls
// (control_trace.h), --level-map (level_map_option.h), --soak-stats
// (soak_stats.h) and --record / --replay (platform/app/record_replay.h). Every
// run prints "digest: <hex>" (state_digest.h) when it ends.
#pragma once
#include <memory>
#include <string>

#include "game/audio/sound_board.h"
#include "game/bot/attempt_log.h"
#include "game/bot/autoplay_bot.h"
#include "game/bot/control_trace.h"
#include "game/bot/level_map_option.h"
#include "game/bot/strike_timer.h"
#include "game/bot/soak_stats.h"
#include "game/bot/start_options.h"
#include "platform/app/posted_input.h"
#include "platform/app/record_replay.h"
#include "platform/app/runner.h"

namespace game {

class AutoplayOptions : public platform::RunExtension {
 public:
  int ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) override;
  std::string Usage() const override;
  std::string Help() const override;
  bool Prepare(platform::RunOptions& options, std::string& error) override;
  bool Begin(platform::Engine& engine, platform::InputSource*& source, std::string& error) override;
  void AfterFrame(platform::Engine& engine, long frame) override;
  int End(platform::Engine& engine) override;

  bool enabled = false;
  long levels = -1;
  BotSkill skill;         // --bot-skill NAME
  long maxTries = -1;     // --max-tries N: stop after N lost attempts in a row at one level
  long untilLevel = -1;   // --until-level N: stop once level N is won
  uint64_t skillSeed = 0;  // the run's seed, for the skill's errors
  AutoplayBot::Pointer pointer = AutoplayBot::Pointer::Touch;
  bool pointerGiven = false;
  bool viaWindow = false;  // --autoplay-via-window
  const platform::RecordReplayOptions* replay = nullptr;  // refused together with --autoplay
  // Results of the last run (kept after it ends, for tests and benchmarks).
  std::vector<AutoplayBot::LevelResult> results;
  // Levels finished so far in the current run, and the last one's number (0: none).
  size_t LevelsDone() const { return bot_ ? bot_->Results().size() : 0; }
  const std::vector<AutoplayBot::LevelResult>& CurrentResults() const { return bot_ ? bot_->Results() : results; }
  int LastLevel() const { return bot_ && !bot_->Results().empty() ? bot_->Results().back().level : 0; }

 private:
  std::unique_ptr<AutoplayBot> bot_;
  std::unique_ptr<platform::ReplacedInput> replaced_;
  std::unique_ptr<platform::PostedInput> posted_;
  int lostInARow_ = 0;
};

// --sound-log FILE: every sound the run started (game/audio/sound_board.h),
// one "time frame event volume pitch" line each, written when the run ends.
// The entries are kept for every run, with the option or without.
class SoundLogOption : public platform::RunExtension {
 public:
  int ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) override;
  std::string Usage() const override;
  std::string Help() const override;
  bool Begin(platform::Engine& engine, platform::InputSource*& source, std::string& error) override;
  int End(platform::Engine& engine) override;
  std::string path;
  std::vector<SoundLogEntry> entries;  // of the last run
};

class DigestOption : public platform::RunExtension {
 public:
  int ParseOption(const std::vector<std::string>&, size_t&, std::string&) override { return 0; }
  int End(platform::Engine& engine) override;
  std::string lastDigest;  // of the last run
};

class DebugGestureOption : public platform::RunExtension {
 public:
  int ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) override;
  std::string Usage() const override { return "          [--debug-gesture on|off]"; }
  std::string Help() const override {
    return "  --debug-gesture on|off  whether three fingers or a right click open the debug menu (default on)\n";
  }
  bool Prepare(platform::RunOptions& options, std::string& error) override;
  bool allowed = true;
};

// The options of one executable; Register adds them to the runner once.
struct GameRunOptions {
  StrikeTimer strikeTimer;
  AutoplayOptions autoplay;
  platform::RecordReplayOptions recordReplay;
  DigestOption digest;
  SoakStatsOption soak{autoplay};
  AttemptLog attempts{autoplay};
  StartOptions start;
  DebugGestureOption debugGesture;
  SoundLogOption soundLog;
  ControlTrace controlTrace;
  LevelMapOption levelMap{start};
  void Register();
};
GameRunOptions& TheGameRunOptions();

}  // namespace game
