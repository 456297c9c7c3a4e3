/*
 * Connects the game's command-line options to the runner: the autoplay bot, the debug gesture, the
 * state digest and the sound log. Each option parses its own words, may check or set things up
 * before the first frame, and reports or cleans up at the end, where its return value serves as an
 * exit status. For autoplay, the bot is built at the start and put in place of the input source,
 * asked after each frame whether an attempt closed, and summed up and destroyed at the end.
 * Registration happens once, in an order that matters because later extensions build on what
 * earlier ones did.
 */
#include "game/bot/run_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/bot/state_digest.h"
#include "game/input/three_fingers_enabler.h"
#include "platform/base/file_replace.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/render/display.h"
#include "platform/render/render_system.h"

namespace game {
namespace {

// The most levels one run may ask for: the frame cap below stays far
// inside an int (100,000 levels of two minutes: 0.72e9 frames).
constexpr long kMaxLevels = 100000;

// Takes whole decimal numbers from 1 to `kMaxLevels` and leaves `out` alone on failure. `errno` is
// cleared first because `strtol` sets it on overflow but does not reset it. Text such as 12x fails
// because `end` stops at the x.
bool ParseCount(const std::string& s, long& out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || errno == ERANGE || v < 1 || v > kMaxLevels) return false;
  out = v;
  return true;
}

// The cap of a bot run: two minutes of game time a level at 60 frames a
// second, so a stuck level cannot run for ever.
constexpr long kFramesPerLevelCap = 120 * 60;

}  // namespace

// Returns 0 for a word that is not its own, 1 when accepted and -1 with `error` set. An option
// with a value moves `i` on to that value, so the caller's next step passes it.
int AutoplayOptions::ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) {
  const std::string& a = args[i];
  if (a == "--autoplay") return enabled = true, 1;
  if (a == "--autoplay-input") {
    if (i + 1 >= args.size() || !AutoplayBot::ParsePointer(args[i + 1], pointer))
      return error = "--autoplay-input needs touch, mouse or keys", -1;
    // Noted separately, since asking for touch leaves `pointer` looking like the default, and
    // `Prepare` must still notice it without --autoplay.
    pointerGiven = true;
    ++i;
    return 1;
  }
  if (a == "--autoplay-via-window") return viaWindow = true, 1;
  if (a == "--bot-skill") {
    if (i + 1 >= args.size() || !BotSkill::Named(args[i + 1], skill))
      return error = "--bot-skill needs expert, human, novice or idle", -1;
    ++i;
    return 1;
  }
  if (a == "--max-tries") {
    // `ParseCount` also holds tries and the target level to the 100000 limit.
    if (i + 1 >= args.size() || !ParseCount(args[i + 1], maxTries)) return error = "--max-tries needs a count of at least 1", -1;
    ++i;
    return 1;
  }
  if (a == "--until-level") {
    if (i + 1 >= args.size() || !ParseCount(args[i + 1], untilLevel)) return error = "--until-level needs a level of at least 1", -1;
    ++i;
    return 1;
  }
  if (a != "--levels") return 0;
  if (i + 1 >= args.size() || !ParseCount(args[i + 1], levels)) return error = "--levels needs a count from 1 to " + std::to_string(kMaxLevels), -1;
  ++i;
  return 1;
}

std::string AutoplayOptions::Usage() const { return "          [--autoplay [--levels N] [--bot-skill expert|human|novice|idle] [--max-tries N] [--until-level N] [--autoplay-input touch|mouse|keys] [--autoplay-via-window]]"; }
std::string AutoplayOptions::Help() const {
  return "  --autoplay              the bot plays by itself: one line per finished level, a summary at the end\n"
         "  --levels N              with --autoplay: stop after N levels (exit status 3 when it stops before)\n"
         "  --bot-skill SKILL       with --autoplay: expert (the default), human, novice or idle (never steers)\n"
         "  --max-tries N           with --autoplay: stop after N lost attempts in a row at one level\n"
         "  --until-level N         with --autoplay: stop once level N is won\n"
         "  --autoplay-input D      with --autoplay: how the bot presses the controls and steers: touch (taps and a\n"
         "                          finger's drag, the default), mouse (clicks and a drag) or keys (Space and Return)\n"
         "  --autoplay-via-window   with --autoplay: the bot's taps, drags and keys go through the window's own\n"
         "                          events (the page's in a browser) as a player's would, not straight to the game\n";
}

bool AutoplayOptions::Prepare(platform::RunOptions& options, std::string& error) {
  // The options object outlives a run, so results of an earlier one are dropped.
  results.clear();
  if (!enabled) {
    // A count above 0 means the option was given, as `ParseCount` accepts nothing lower.
    if (levels > 0) return error = "--levels needs --autoplay", false;
    if (pointerGiven) return error = "--autoplay-input needs --autoplay", false;
    if (viaWindow) return error = "--autoplay-via-window needs --autoplay", false;
    if (skill.name != "expert") return error = "--bot-skill needs --autoplay", false;
    if (maxTries > 0) return error = "--max-tries needs --autoplay", false;
    if (untilLevel > 0) return error = "--until-level needs --autoplay", false;
    return true;
  }
  // Kept here because `Begin` is not handed the run options.
  skillSeed = options.seed;
  if (replay && replay->Replaying()) return error = "--autoplay and --replay cannot be used together", false;
  // Applies only when neither frames nor seconds were limited: 3 levels give 7200 * 3 = 21600
  // frames, and no level count gives twelve levels' worth, 86400.
  if (options.frames < 0 && options.seconds < 0) options.frames = kFramesPerLevelCap * (levels > 0 ? levels : 12);
  return true;
}

bool AutoplayOptions::Begin(platform::Engine& engine, platform::InputSource*& source, std::string& error) {
  if (!enabled) return true;
  bot_ = std::make_unique<AutoplayBot>(engine, pointer);
  bot_->SetSkill(skill, skillSeed);
  lostInARow_ = 0;
  if (viaWindow) {
    platform::Display* display = engine.System<platform::RenderSystem>().AttachedDisplay();
    // The posted input is built on references to both the source and the display, so both must
    // exist before they are dereferenced.
    if (!display || !source) return error = "--autoplay-via-window needs a window", false;
    posted_ = std::make_unique<platform::PostedInput>(*source, *bot_, *display);
    // `source` is passed by reference: replacing it here hands the bot's input to the runner and
    // to extensions that begin later.
    source = posted_.get();
    return true;
  }
  replaced_ = std::make_unique<platform::ReplacedInput>(source, *bot_);
  source = replaced_.get();
  return true;
}

void AutoplayOptions::AfterFrame(platform::Engine& engine, long) {
  // `Observe` has to run every frame to catch an outcome as it arrives. Only when it returns true
  // is there a new last result to read.
  if (!bot_ || !bot_->Observe()) return;
  const AutoplayBot::LevelResult& last = bot_->Results().back();
  std::printf("%s\n", AutoplayBot::Describe(last).c_str());
  std::fflush(stdout);
  const auto& all = bot_->Results();
  const bool again = all.size() >= 2 && all[all.size() - 2].level == last.level && all[all.size() - 2].outcome != AutoplayBot::Outcome::Won;
  // Two losses at level 4 count 1 then 2, a win sets 0, and a first loss at level 5 starts again
  // at 1. An unfinished attempt counts like a loss.
  lostInARow_ = last.outcome == AutoplayBot::Outcome::Won ? 0 : again ? lostInARow_ + 1 : 1;
  // `all` holds one entry per closed attempt, so two losses and a win at one level count as three
  // towards `levels`.
  if (bot_->Stuck() || (levels > 0 && static_cast<long>(all.size()) >= levels) || (maxTries > 0 && lostInARow_ >= maxTries) ||
      (untilLevel > 0 && last.level >= untilLevel && last.outcome == AutoplayBot::Outcome::Won))
    engine.Quit();
}

int AutoplayOptions::End(platform::Engine& engine) {
  if (!bot_) return 0;
  // Copied out because the bot, which owns the list, is destroyed below.
  results = bot_->Results();
  int won = 0, coins = 0;
  double seconds = 0;
  int lost = 0;
  for (const auto& r : results) {
    won += r.outcome == AutoplayBot::Outcome::Won;
    lost += r.outcome == AutoplayBot::Outcome::Lost;
    coins += r.coins;
    seconds += r.seconds;
  }
  // Each attempt has one of three outcomes, so what is neither won nor lost is unfinished.
  const int unfinished = static_cast<int>(results.size()) - won - lost;
  std::printf("autoplay: %zu levels, %d won, %d lost, %d unfinished, %d coins, %.1f s of game time%s\n", results.size(),
              won, lost, unfinished, coins, seconds,
              levels > 0 && static_cast<long>(results.size()) < levels ? " (stopped before the levels asked)" : "");
  std::fflush(stdout);
  // The engine's source is cleared only while it is still one of these wrappers, before they are
  // destroyed; a source set by something else stays.
  if (engine.GetInputSource() == replaced_.get() || engine.GetInputSource() == posted_.get())
    engine.SetInputSource(nullptr);
  // The wrappers were built on the bot, so they go before it.
  replaced_.reset();
  posted_.reset();
  bot_.reset();
  // The whole condition before the question mark selects 3: one unfinished attempt, or 3 results
  // when 5 were asked. Losses alone still exit 0.
  return unfinished > 0 || (levels > 0 && static_cast<long>(results.size()) < levels) ? 3 : 0;
}

int DebugGestureOption::ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) {
  if (args[i] != "--debug-gesture") return 0;
  // A missing value becomes an empty string and fails the same test as a wrong one.
  const std::string v = i + 1 < args.size() ? args[i + 1] : "";
  if (v != "on" && v != "off") return error = "--debug-gesture needs on or off", -1;
  allowed = v == "on";
  ++i;
  return 1;
}

bool DebugGestureOption::Prepare(platform::RunOptions&, std::string&) {
  // Runs with or without the option, so the shared flag is set anew for each run.
  ThreeFingersEnabler::gestureAllowed = allowed;
  return true;
}

int DigestOption::End(platform::Engine& engine) {
  // Kept as well as printed, so code in the same process can read it after the run.
  lastDigest = StateDigest::Compute(engine);
  std::printf("digest: %s\n", lastDigest.c_str());
  std::fflush(stdout);
  return 0;
}

int SoundLogOption::ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) {
  if (args[i] != "--sound-log") return 0;
  if (i + 1 >= args.size() || args[i + 1].empty()) {
    error = "--sound-log needs a file";
    return -1;
  }
  path = args[++i];
  return 1;
}

std::string SoundLogOption::Usage() const {
  return "          [--sound-log FILE]";
}

std::string SoundLogOption::Help() const {
  return "  --sound-log FILE        write every sound the run started (time, frame, event, volume, pitch) to FILE\n";
}

bool SoundLogOption::Begin(platform::Engine&, platform::InputSource*&, std::string&) {
  entries.clear();
  // The sound board gets a pointer to `entries`, so the list must stay alive until `End` detaches
  // it. Recording happens even when no file was asked for.
  SoundBoard::SetRunLog(&entries);
  return true;
}

int SoundLogOption::End(platform::Engine&) {
  // Detached before the early return, so a run without a file also leaves no pointer behind.
  SoundBoard::SetRunLog(nullptr);
  if (path.empty()) return 0;
  std::string error;
  const std::string text = SoundBoard::Text(entries);
  // The text is built before the file is touched, and a failed write makes the exit status 1.
  if (!platform::ReplaceFile(path, [&](std::ostream& o) { o << text; }, error, platform::Devices::WriteInPlace)) {
    platform::Log::Error("--sound-log: " + error);
    return 1;
  }
  return 0;
}

void GameRunOptions::Register() {
  // A second call does nothing; otherwise each extension would be added twice.
  static bool done = false;
  if (done) return;
  done = true;
  // Lets the autoplay option see whether a replay is running and refuse to start alongside it.
  autoplay.replay = &recordReplay;
  recordReplay.stateDigest = [](platform::Engine& e) { return StateDigest::Compute(e); };
  // The strike timer comes first, so its clock brackets the frame alone;
  // the bot's source comes before the recording, so a recording wraps it.
  platform::AddRunExtension(&strikeTimer);
  platform::AddRunExtension(&autoplay);
  platform::AddRunExtension(&recordReplay);
  platform::AddRunExtension(&digest);
  platform::AddRunExtension(&soak);  // after the bot, so it sees the level the bot just closed
  platform::AddRunExtension(&attempts);  // likewise
  platform::AddRunExtension(&start);
  platform::AddRunExtension(&debugGesture);
  platform::AddRunExtension(&soundLog);
  platform::AddRunExtension(&controlTrace);
  platform::AddRunExtension(&levelMap);
}

GameRunOptions& TheGameRunOptions() {
  // Built on the first call and kept until the program exits, so the member addresses given out by
  // `Register` stay valid throughout.
  static GameRunOptions options;
  return options;
}

}  // namespace game
