// The same game at any frame rate: one input, given as a function of time
// (play pressed, then a finger dragging the ball from side to side), played
// at 20, 30 and 60 frames a second on the shipped game. The ball must be
// where it is at 60 at the same moments on the road, and the level end the
// same way (won or broken on a hazard) at about the same time; and at 5
// frames a second too, where a frame owes more fixed steps than it once
// could catch up (the game then slowed down instead of keeping time).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_start.h"
#include "game/flow/gameplay_manager.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta_app.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/random.h"

namespace {

const std::string kContent = std::string(RS_SOURCE_DIR) + "/content";
constexpr int kWidth = 540, kHeight = 960;

// Play at 0.5 s; a finger down at 4 s (the intro camera move is over) that
// sweeps across the screen and back every few seconds.
class TimedInput : public platform::InputSource {
 public:
  explicit TimedInput(float step) : step_(step) {}
  void Poll(std::vector<platform::InputEvent>& out) override {
    const double t = double(frame_++) * step_;
    if (t >= 0.5 && !played_) {
      out.push_back(platform::InputEvent::KeyDown(platform::Key::Space));
      played_ = true;
    } else if (played_ && !released_) {
      out.push_back(platform::InputEvent::KeyUp(platform::Key::Space));
      released_ = true;
    }
    if (t >= 4.0) {
      const glm::vec2 p(float(kWidth * (0.5 + 0.12 * std::sin(1.3 * (t - 4.0)))), kHeight * 0.3f);
      out.push_back(down_ ? platform::InputEvent::FingerMove(0, p) : platform::InputEvent::FingerDown(0, p));
      down_ = true;
    }
  }

 private:
  float step_;
  long frame_ = 0;
  bool played_ = false, released_ = false, down_ = false;
};

struct Sample {
  bool ball = false;
  glm::vec3 position{0};
};

struct Played {
  std::vector<Sample> samples;  // one a second
  double wonAt = -1;            // seconds of input when the level was won
  double lostAt = -1;           // or when the ball broke
};

class FrameRateTest : public e2e::AppStartTest {
 protected:
  FrameRateTest() : AppStartTest("rs_frame_rate_") {}

  // The game from a fresh save at `fps`, sampled once a second of play
  // (at frames that fall on whole seconds at every rate) for `seconds`.
  Played Play(int fps, int seconds) {
    StopApp();
    std::filesystem::remove(prefs_);
    platform::Random::Global().Seed(7);
    game::QuentaApp::init(kContent);
    engine_ = e2e::MakeEngine(kContent, prefs_, kWidth, kHeight);
    EXPECT_TRUE(engine_->Scenes().LoadSceneNow(engine_->Settings().loadingScene));
    const float step = 1.f / float(fps);
    // To the menu, at the same rate.
    for (int i = 0; i < 10 * fps && !(game::GameplayManager::Existing() &&
                                       game::GameplayManager::Existing()->mainMenu &&
                                       game::GameplayManager::Existing()->mainMenu->ActiveInHierarchy());
         ++i)
      engine_->Frame(step);
    TimedInput input(step);
    engine_->SetInputSource(&input);
    Played out;
    for (int s = 1; s <= seconds; ++s) {
      for (int i = 0; i < fps; ++i) {
        engine_->Frame(step);
        game::GameplayManager* gm = game::GameplayManager::Existing();
        const double t = double((s - 1) * fps + i + 1) / fps;
        if (out.wonAt < 0 && gm && gm->ended) out.wonAt = t;
        if (out.lostAt < 0 && gm && gm->endedLost) out.lostAt = t;
      }
      Sample x;
      if (auto* ball = engine_->FindObjectOfType<game::PlayerBall>()) {
        x.ball = true;
        x.position = ball->GetTransform().Position();
      }
      out.samples.push_back(x);
    }
    engine_->SetInputSource(nullptr);
    return out;
  }
};

// A frame of input lands at the end of its frame: at 20 frames a second
// the same touch acts up to 1/20 s later than at 60, which puts the ball
// that much of its run behind. The tolerances are that and no more.
TEST_F(FrameRateTest, OneInputPlaysTheSameGameAt5_20_30And60FramesASecond) {
  constexpr int kSeconds = 26;
  const Played at60 = Play(60, kSeconds);
  const double endAt60 = at60.wonAt > 0 ? at60.wonAt : at60.lostAt;
  ASSERT_GT(endAt60, 0) << "the input ends level 1 at 60 frames a second, won or lost";
  // On the road; a strike and what follows are a pile of bodies.
  const int roadSeconds = int(endAt60) - (at60.wonAt > 0 ? 3 : 0);
  for (int fps : {30, 20, 5}) {
    const Played other = Play(fps, kSeconds);
    const float lag = 1.f / float(fps);  // of a second
    std::printf("%d frames a second: won after %.3f s, lost after %.3f s (at 60: %.3f s, %.3f s)\n", fps, other.wonAt,
                other.lostAt, at60.wonAt, at60.lostAt);
    // The same end, and about when: a won level's strike spills other coins
    // when the ball reaches the piñata a little apart (the lag below).
    EXPECT_EQ(other.wonAt > 0, at60.wonAt > 0) << fps << " frames a second";
    EXPECT_EQ(other.lostAt > 0, at60.lostAt > 0) << fps << " frames a second";
    if (at60.wonAt > 0) {
      EXPECT_NEAR(other.wonAt, at60.wonAt, 1.0) << fps << " frames a second";
    }
    if (at60.lostAt > 0) {
      // At 5 frames a second the finger is read five times a second, so its
      // path across the road, and with it the spot where the ball meets the
      // hazard, is that much coarser: a few frames either way.
      EXPECT_NEAR(other.lostAt, at60.lostAt, fps >= 20 ? 0.1 : 3 * lag) << fps << " frames a second";
    }
    ASSERT_EQ(other.samples.size(), at60.samples.size());
    for (size_t s = 0; s < at60.samples.size() && int(s) < roadSeconds; ++s) {
      SCOPED_TRACE(std::to_string(fps) + " frames a second, " + std::to_string(s + 1) + " s");
      const Sample& a = at60.samples[s];
      const Sample& b = other.samples[s];
      ASSERT_TRUE(a.ball && b.ball);
      EXPECT_NEAR(b.position.z, a.position.z, 15.f * lag) << "along the road";
      EXPECT_NEAR(b.position.x, a.position.x, 2.5f * lag + 0.02f) << "across it";
    }
  }
}

}  // namespace
