// The bot on the shipped game, pressing its controls with the pointer where
// they are drawn: every event of another device (keys, and the other of
// finger and mouse) is taken out before the engine sees it, so PLAY, TRY
// AGAIN and CONTINUE can only be reached through the canvas's ray caster
// and the buttons, as a player's finger or mouse reaches them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot_run_fixture.h"
#include "game/bot/autoplay_bot.h"
#include "game/bot/run_options.h"
#include "game/flow/gameplay_manager.h"
#include "game/publisher/quenta_app.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/app/runner.h"
#include "platform/base/log.h"
#include "platform/render/display.h"

namespace {

using Outcome = game::AutoplayBot::Outcome;
using Pointer = game::AutoplayBot::Pointer;

const std::string kShipped = std::string(RS_SOURCE_DIR) + "/content";

bool IsKey(const platform::InputEvent& e) {
  return e.type == platform::InputEventType::KeyDown || e.type == platform::InputEventType::KeyUp;
}
bool IsFinger(const platform::InputEvent& e) {
  using T = platform::InputEventType;
  return e.type == T::FingerDown || e.type == T::FingerMove || e.type == T::FingerUp || e.type == T::FingerCancel;
}
bool IsMouse(const platform::InputEvent& e) {
  using T = platform::InputEventType;
  return e.type == T::MouseDown || e.type == T::MouseUp || e.type == T::MouseMove;
}

// Wraps the run's input source (the bot's) and keeps only one pointing
// device's events; counts what it took out and what it let through.
class OnlyDevice : public platform::RunExtension, public platform::InputSource {
 public:
  explicit OnlyDevice(Pointer device) : device_(device) {}
  int ParseOption(const std::vector<std::string>&, size_t&, std::string&) override { return 0; }
  bool Begin(platform::Engine&, platform::InputSource*& source, std::string&) override {
    inner_ = source;
    source = this;
    return true;
  }
  void Poll(std::vector<platform::InputEvent>& out) override {
    if (!inner_) return;
    scratch_.clear();
    inner_->Poll(scratch_);
    for (const platform::InputEvent& e : scratch_) {
      const bool wrong = IsKey(e) || (device_ == Pointer::Touch ? IsMouse(e) : IsFinger(e));
      if (wrong) {
        ++dropped;
        continue;
      }
      passed += device_ == Pointer::Touch ? IsFinger(e) : IsMouse(e);
      out.push_back(e);
    }
  }
  int dropped = 0, passed = 0;

 private:
  Pointer device_;
  platform::InputSource* inner_ = nullptr;
  std::vector<platform::InputEvent> scratch_;
};

class BotPointerTest : public e2e::BotRunFixture, public ::testing::WithParamInterface<Pointer> {
 protected:
  BotPointerTest() : BotRunFixture("rs_bot_pointer_") {}

  // One run of the shipped game from a fresh profile, with `remote` as the
  // profile's remote settings when given.
  int Run(OnlyDevice& only, long levels, const std::string& remote = "") {
    platform::ClearRunExtensions();
    FreshProfile("p");
    if (!remote.empty()) {
      std::filesystem::create_directories(dir_ / "p" / "rollsmash");
      std::ofstream(dir_ / "p" / "rollsmash" / "remote_settings.json") << remote;
    }
    game::QuentaApp::init(kShipped);
    options_.autoplay.enabled = true;
    options_.autoplay.levels = levels;
    options_.autoplay.pointer = GetParam();
    AddGameOptions(options_);
    platform::AddRunExtension(&options_.controlTrace);
    platform::AddRunExtension(&only);
    return platform::RunApplication(Headless(kShipped, 7, -1));
  }

  game::GameRunOptions options_;
};

TEST_P(BotPointerTest, PressesPlayAndWinsTheFirstLevelThroughThePointerAlone) {
  OnlyDevice only(GetParam());
  ASSERT_EQ(Run(only, 1), 0);
  const auto& r = options_.autoplay.results;
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].level, 1);
  EXPECT_EQ(r[0].outcome, Outcome::Won) << "PLAY was pressed and the level played through";
  EXPECT_GT(only.passed, 100) << "the drag and the taps went through";
}

// A striking factor so weak that no strike wins: the piñata shows TRY AGAIN
// in play, and the bot presses it, each time closing the attempt as lost
// and rolling the level again (with the next arrangement of blocks).
TEST_P(BotPointerTest, PressesTryAgainInPlayWhenThePinataCannotBeWon) {
  OnlyDevice only(GetParam());
  ASSERT_EQ(Run(only, 2, R"({"pinata_blowness": 2})"), 0) << "two attempts closed, none unfinished";
  const auto& r = options_.autoplay.results;
  ASSERT_EQ(r.size(), 2u);
  for (const auto& a : r) {
    EXPECT_EQ(a.level, 1) << "the level is retried, not skipped";
    EXPECT_EQ(a.outcome, Outcome::Lost);
    EXPECT_GT(a.rolling, 0) << "past the finish line: the piñata was struck, then retried";
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, BotPointerTest, ::testing::Values(Pointer::Touch, Pointer::Mouse),
                         [](const auto& info) { return std::string(game::AutoplayBot::PointerName(info.param)); });

// --trace-controls tells where each control is drawn as it shows: PLAY's
// point is where the bot taps it, and the lines follow the flow.
TEST_P(BotPointerTest, TheControlTraceTellsWhereEachControlShowsAndWhenABallRolls) {
  OnlyDevice only(GetParam());
  options_.controlTrace.enabled = true;
  ::testing::internal::CaptureStdout();
  const int status = Run(only, 1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0) << out;
  const size_t shown = out.find("control: PLAY shown at "), gone = out.find("control: PLAY gone\n"),
               rolling = out.find("rolling: level 1, try 0\n");
  ASSERT_NE(shown, std::string::npos) << out;
  ASSERT_NE(gone, std::string::npos) << out;
  ASSERT_NE(rolling, std::string::npos) << out;
  EXPECT_LT(shown, gone);
  EXPECT_LT(gone, rolling) << "the ball rolls once the menu has gone";
  long x = -1, y = -1;
  ASSERT_EQ(std::sscanf(out.c_str() + shown, "control: PLAY shown at %ld %ld", &x, &y), 2);
  // The shipped menu at its place: PLAY low on the screen, in the middle
  // (from the top-left corner).
  const glm::ivec2 screen = platform::Input::Current().ScreenSize();
  EXPECT_NEAR(x, screen.x / 2, 10);
  EXPECT_GT(y, screen.y / 2);
  EXPECT_LT(y, screen.y);
}

TEST(AutoplayPointer, NamesOfTheInputModes) {
  struct Row {
    const char* name;
    bool ok;
    Pointer expected;
  };
  const Row rows[] = {{"touch", true, Pointer::Touch}, {"mouse", true, Pointer::Mouse}, {"keys", true, Pointer::Keys},
                      {"Touch", false, Pointer::Keys}, {"", false, Pointer::Keys},      {"pen", false, Pointer::Keys}};
  for (const Row& r : rows) {
    Pointer p = Pointer::Keys;
    EXPECT_EQ(game::AutoplayBot::ParsePointer(r.name, p), r.ok) << r.name;
    EXPECT_EQ(p, r.expected) << r.name;
  }
}

// Counts the pointer and key events that come out of the window's own
// queue: registered before the bot, it sits under it, between the window
// and the bot's input.
class FromTheWindow : public platform::RunExtension, public platform::InputSource {
 public:
  int ParseOption(const std::vector<std::string>&, size_t&, std::string&) override { return 0; }
  bool Begin(platform::Engine&, platform::InputSource*& source, std::string&) override {
    inner_ = source;
    source = this;
    return true;
  }
  void Poll(std::vector<platform::InputEvent>& out) override {
    const size_t first = out.size();
    if (inner_) inner_->Poll(out);
    for (size_t i = first; i < out.size(); ++i) {
      fingers += IsFinger(out[i]);
      mice += IsMouse(out[i]);
      keys += IsKey(out[i]);
    }
  }
  int fingers = 0, mice = 0, keys = 0;

 private:
  platform::InputSource* inner_ = nullptr;
};

class BotViaWindowTest : public e2e::BotRunFixture, public ::testing::WithParamInterface<Pointer> {
 protected:
  BotViaWindowTest() : BotRunFixture("rs_bot_via_window_") {}
  void SetUp() override {
    BotRunFixture::SetUp();
    if (!platform::Display::Available()) GTEST_SKIP() << "no window can be opened here";
  }
};

// --autoplay-via-window: the bot's taps, drags and keys are put into the
// window's queue and come back out of it, as a player's do; it still wins.
TEST_P(BotViaWindowTest, TheBotsEventsComeOutOfTheWindowsQueue) {
  platform::ClearRunExtensions();
  FreshProfile("p");
  game::QuentaApp::StartWithTheRun();
  FromTheWindow window;
  platform::AddRunExtension(&window);
  game::GameRunOptions options;
  options.autoplay.enabled = true;
  options.autoplay.levels = 1;
  options.autoplay.pointer = GetParam();
  options.autoplay.viaWindow = true;
  AddGameOptions(options);
  platform::LogCapture log(false);
  platform::RunOptions o;
  o.windowWidth = 360;
  o.windowHeight = 640;
  o.seeded = true;
  o.seed = 7;
  o.contentRoot = kShipped;
  ASSERT_EQ(platform::RunApplication(o), 0);
  const auto& r = options.autoplay.results;
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].outcome, Outcome::Won);
  EXPECT_FALSE(log.Contains("directly")) << "every event went through the window";
  switch (GetParam()) {
    case Pointer::Touch: EXPECT_GT(window.fingers, 50); EXPECT_EQ(window.mice + window.keys, 0); break;
    case Pointer::Mouse: EXPECT_GT(window.mice, 50); EXPECT_EQ(window.fingers + window.keys, 0); break;
    case Pointer::Keys: EXPECT_GT(window.fingers, 50); EXPECT_GE(window.keys, 2); EXPECT_EQ(window.mice, 0); break;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, BotViaWindowTest, ::testing::Values(Pointer::Touch, Pointer::Mouse, Pointer::Keys),
                         [](const auto& info) { return std::string(game::AutoplayBot::PointerName(info.param)); });

// Without a window there is no queue to go through, and without the bot
// nothing to send: the run refuses to start and says why.
TEST(AutoplayViaWindow, NeedsTheBotAndAWindow) {
  struct Row {
    bool autoplay;
    const char* error;
  } rows[] = {{true, "--autoplay-via-window needs a window"}, {false, "--autoplay-via-window needs --autoplay"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    platform::ClearRunExtensions();
    game::GameRunOptions options;
    options.autoplay.enabled = row.autoplay;
    options.autoplay.levels = row.autoplay ? 1 : -1;
    options.autoplay.viaWindow = true;
    platform::AddRunExtension(&options.autoplay);
    platform::LogCapture log;
    platform::RunOptions o;
    o.headless = true;
    o.frames = 10;
    o.contentRoot = kShipped;
    EXPECT_NE(platform::RunApplication(o), 0);
    EXPECT_TRUE(log.Contains(row.error));
    platform::ClearRunExtensions();
  }
}

}  // namespace
