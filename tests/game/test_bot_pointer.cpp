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

}  // namespace
