// The runner: command-line parsing, the headless game run end to end, its
// determinism, and a clean non-zero exit on bad content.
#include <array>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "game/bot/run_options.h"
#include "game/publisher/quenta.h"
#include "game/publisher/quenta_app.h"
#include "platform/base/log.h"
#include "platform/app/runner.h"

using namespace platform;

namespace {

// Drives the runner much as the executable does: text options are parsed into a RunOptions, and
// RunApplication plays those for a set number of frames and returns an exit status. The results
// are read from that status, from a LogCapture opened before the run, or from a picture written by
// it. The SDK's state and the list of run extensions are shared by the whole process, so the tests
// that play the game reset the first beforehand, and those that register an extension clear the
// list again.
const std::string kContent = std::string(RS_SOURCE_DIR) + "/content";

// ParseOption answers 1 for an option it took and -1 for one it refused. The rows sit on both
// sides of the bounds: 100000 passes and 100001 does not. 9223372036854775807 still fits a 64-bit
// integer and must fail on the bound, while the twenty-digit number does not even fit one.
TEST(RunnerOptions, TheBotsLevelCountIsBoundedWhereItIsRead) {
  struct Row {
    const char* count;
    bool ok;
  } rows[] = {{"3", true}, {"100000", true}, {"0", false}, {"100001", false}, {"9223372036854775807", false},
              {"99999999999999999999", false}, {"2x", false}, {"", false}};
  for (const Row& r : rows) {
    game::AutoplayOptions autoplay;
    std::vector<std::string> args = {"--levels", r.count};
    size_t i = 0;
    std::string error;
    EXPECT_EQ(autoplay.ParseOption(args, i, error), r.ok ? 1 : -1) << r.count << ": " << error;
    if (r.ok) {
      // Converted for accepted rows alone: std::stol would throw on the empty string and on the
      // twenty-digit number.
      EXPECT_EQ(autoplay.levels, std::stol(r.count));
      // The frame cap that follows from it stays a sane count.
      autoplay.enabled = true;
      // New options for each row, so the frame count checked below is what Prepare derived from
      // this row's levels.
      RunOptions o;
      ASSERT_TRUE(autoplay.Prepare(o, error)) << error;
      EXPECT_GT(o.frames, 0);
      EXPECT_LE(o.frames, 1000000000L);
    }
  }
}

// The refused rows cover a missing value, a negative or non-numeric one, an unknown option, and a
// screenshot at frame 0 or without a file name. "nan" has a row of its own because a
// floating-point parser such as strtod accepts it as a number.
TEST(RunnerOptions, ParsesGoodCommandLinesAndRefusesBadOnes) {
  struct Row {
    std::vector<std::string> args;
    bool ok;
  };
  const Row rows[] = {
      {{}, true},
      {{"--headless", "--frames", "10", "--seed", "7"}, true},
      {{"--seconds", "2.5"}, true},
      {{"--screenshot-at", "5:a.png", "--screenshot-at", "9:b.png"}, true},
      {{"--frames"}, false},
      {{"--frames", "-3"}, false},
      {{"--frames", "ten"}, false},
      {{"--seed", "-1"}, false},
      {{"--screenshot-at", "0:a.png"}, false},
      {{"--screenshot-at", "5"}, false},
      {{"--seconds", "nan"}, false},
      {{"--bogus"}, false},
  };
  for (const Row& r : rows) {
    RunOptions o;
    std::string error;
    EXPECT_EQ(ParseRunOptions(r.args, o, error), r.ok) << (r.args.empty() ? "" : r.args[0]) << ": " << error;
  }
  // The table checks acceptance alone; this part checks that the values reach their fields, with
  // "5:a.png" split at the colon into frame 5 and the file a.png.
  RunOptions o;
  std::string error;
  ASSERT_TRUE(ParseRunOptions({"--screenshot-at", "5:a.png", "--seed", "7"}, o, error));
  ASSERT_EQ(o.screenshots.size(), 1u);
  EXPECT_EQ(o.screenshots[0].first, 5);
  EXPECT_EQ(o.screenshots[0].second, "a.png");
  EXPECT_TRUE(o.seeded);
  EXPECT_EQ(o.seed, 7u);
}

// --help as the executable prints it, with the game's own options: each
// option on a line of its own with a description.
TEST(RunnerOptions, HelpDescribesTheGamesOwnOptionsToo) {
  // The game's options reach the help text through the process-wide extension list. It is cleared
  // before the first assertion, so a failure below leaves nothing registered for the tests that
  // follow.
  game::TheGameRunOptions().Register();
  const std::string help = HelpText("./play");
  ClearRunExtensions();
  // "--level " keeps its trailing blank: without it the line for "--levels" would match as well,
  // and a missing "--level" would go unnoticed.
  for (const char* option : {"--strike-times", "--autoplay", "--levels", "--bot-skill", "--max-tries", "--until-level",
                             "--attempts", "--record", "--replay", "--soak-stats", "--sound-log", "--level ", "--scheme", "--variant",
                             "--window", "--verbose"}) {
    const size_t line = help.find(std::string("\n  ") + option);
    ASSERT_NE(line, std::string::npos) << option << " has no line of its own:\n" << help;
    // The text runs from the option's indent to the end of its line. On a last line without a
    // newline, find gives npos and the length becomes huge, which substr cuts to what is left.
    const std::string text = help.substr(line + 1, help.find('\n', line + 1) - line - 1);
    // The 40 characters include the indent and the option's own name, so a bare name does not
    // pass.
    EXPECT_GT(text.size(), 40u) << option << " is not described: " << text;
  }
}

// A fresh application start: the SDK is started as the executable does.
void StartSdk() {
  game::Quenta::Reset();
  game::QuentaApp::init(kContent);
}

// Plays 150 frames with a fixed seed and returns the run's messages in order; the exit status goes
// out through `status`. The capture opens after the SDK has started, so the lines compared are
// those of the run itself.
std::vector<std::string> RunGame(int& status) {
  StartSdk();
  LogCapture log;
  RunOptions o;
  o.headless = true;
  o.frames = 150;
  o.seeded = true;
  o.seed = 11;
  o.contentRoot = kContent;
  status = RunApplication(o);
  std::vector<std::string> lines;
  for (auto& e : log.Entries()) lines.push_back(e.message);
  return lines;
}

TEST(Runner, GameRunsHeadlessFromLoadingToPlayAndIsDeterministic) {
  // Neither starts at 0, so a status that was never set cannot pass for success.
  int first = -1, second = -1;
  auto a = RunGame(first);
  auto b = RunGame(second);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  // The whole logs are compared, so one extra, missing or reordered message fails the test, as
  // does a differing number inside one.
  EXPECT_EQ(a, b) << "same command, same log";
  bool opened = false;
  for (auto& l : a) opened |= l.find("Quenta: Banner (placeholder)") != std::string::npos;
  EXPECT_TRUE(opened) << "the play scene's manager showed the banner";
}

TEST(Runner, BadContentExitsNonZeroWithTheError) {
  // The process id keeps test processes running side by side out of each other's folder; the
  // removal below clears what an earlier process with the same id left behind.
  auto dir = std::filesystem::temp_directory_path() / ("rs_runner_bad_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "project.json") << R"({"scenes": {"loading": "Start"}})";
  std::ofstream(dir / "scenes" / "Start.json") << R"({"objects": [{"name": "A", "components": [{"class": "Nope"}]}]})";
  LogCapture log;
  RunOptions o;
  o.headless = true;
  o.frames = 5;
  o.contentRoot = dir.string();
  EXPECT_NE(RunApplication(o), 0);
  // The message has to lead to the mistake: scene file, then object, then component, then the
  // class that is not known.
  EXPECT_TRUE(log.Contains("Start.json: object 'A': component 'Nope': unknown class 'Nope'"));
  std::filesystem::remove_all(dir);
}

}  // namespace

// Screenshot of the play scene's menu: a picture with the backdrop's sky
// colour between the read-outs at the top, the blue ball below the middle and white title text.
#include <stb/stb_image.h>

namespace {

TEST(Runner, HeadlessScreenshotShowsThePlaySceneMenu) {
  StartSdk();
  auto file = std::filesystem::temp_directory_path() / ("rs_shot_" + std::to_string(::getpid()) + ".png");
  RunOptions o;
  o.headless = true;
  o.frames = 20;
  o.seeded = true;
  o.contentRoot = kContent;
  o.finalScreenshot = file.string();
  ASSERT_EQ(RunApplication(o), 0);
  int w = 0, h = 0, n = 0;
  // The last argument asks for three channels whatever the file holds, so the pixel arithmetic
  // below can count on 3 bytes each; `n` reports the file's own channel count and is not used.
  unsigned char* px = stbi_load(file.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr) << "the PNG is readable";
  // Scaling by w - 1 and h - 1 puts the fraction 1 on the last pixel instead of one past it. In a
  // picture 540 wide, 0.55 gives 296.45, which is cut to column 296.
  auto at = [&](float fx, float fy) {  // fractions from the top-left
    int x = static_cast<int>(fx * (w - 1)), y = static_cast<int>(fy * (h - 1));
    unsigned char* p = px + 3 * (y * w + x);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  auto sky = at(0.55f, 0.085f);  // between the read-outs along the top
  EXPECT_GT(sky[2], sky[0]) << "backdrop top colour is blue";
  auto ball = at(0.5f, 0.55f);
  EXPECT_GT(ball[2], 200) << "the ball is blue";
  EXPECT_GT(ball[2], ball[0] + 80) << "the ball is blue";
  int whiteTitle = 0;
  // Samples a grid of about 140 by 12 points over the title's band, some 1,700 in all. More than
  // 20 must be near white in all three channels, which a bright blue is not, so the check does not
  // hang on the exact place of a letter.
  for (float fx = 0.15f; fx < 0.85f; fx += 0.005f)
    for (float fy = 0.15f; fy < 0.21f; fy += 0.005f) {
      auto c = at(fx, fy);
      whiteTitle += c[0] > 235 && c[1] > 235 && c[2] > 235;
    }
  EXPECT_GT(whiteTitle, 20) << "the canvas title text is drawn";
  stbi_image_free(px);
  std::filesystem::remove(file);
}

// The executable starts the SDK through the run, with the run's content
// folder: started from any working folder it finds its settings file.
TEST(Runner, TheSdkStartedWithTheRunFindsItsSettingsFromAnyWorkingFolder) {
  const auto home = std::filesystem::current_path();
  const auto elsewhere = std::filesystem::temp_directory_path() / "rs_runner_elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::current_path(elsewhere);
  // Started from a reset SDK and without calling init here, so that isInitialized at the end shows
  // the run itself did the starting.
  game::Quenta::Reset();
  game::QuentaApp::StartWithTheRun();
  game::QuentaApp::StartWithTheRun();  // twice: still one start
  // The count of one holds only if the list was empty on entry, which is why the tests that
  // register extensions clear them.
  ASSERT_EQ(RunExtensions().size(), 1u);
  LogCapture log;
  RunOptions o;
  o.headless = true;
  o.frames = 20;
  o.contentRoot = kContent;
  const int status = RunApplication(o);
  // The extension list and the working folder belong to the process, so both are put back before
  // the results are checked.
  ClearRunExtensions();
  std::filesystem::current_path(home);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(game::Quenta::isInitialized());
  // No message of any kind may mention the settings file, so a mere warning that it was not found
  // fails the test too.
  for (auto& e : log.Entries())
    EXPECT_EQ(e.message.find("sdk_settings"), std::string::npos) << e.message;
}

}  // namespace
