// The shipped game in a real window (SDL's offscreen driver: a window and a
// GL context with no screen), played only through events put into the
// window system's queue, as a player's finger or mouse makes them: the
// runner's own event pump, the input state, the canvas's ray caster and the
// buttons carry every press. From a fresh profile: the menu, levels 1 and
// 2, the boss level, the end screen, CONTINUE, level 4; there a deliberate
// loss, TRY AGAIN on the lose screen and the next arrangement of blocks.
// Along the way, at the moments a player remembers, the frame is audited
// (screen_audit.h) and kept under the build folder
// (build/.../e2e-window/<device>/<moment>.png). A second run presses Return
// and Space where no control of theirs is shown, and nothing changes.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot_run_fixture.h"
#include "e2e_pictures.h"
#include "screen_audit.h"
#include "game/bot/autoplay_bot.h"
#include "game/flow/gameplay_manager.h"
#include "game/play/deadly_trap.h"
#include "game/play/pinjatta_script.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta.h"
#include "game/publisher/quenta_app.h"
#include "platform/render/display.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/app/runner.h"
#include "platform/object/scene_object.h"

namespace {

using game::GameplayManager;
using Pointer = game::AutoplayBot::Pointer;

const std::string kShipped = std::string(RS_SOURCE_DIR) + "/content";

bool Shown(const platform::Ref<platform::SceneObject>& o) { return o && o->ActiveInHierarchy(); }

// Pairs of elements drawn one over the other on purpose.
const std::vector<std::pair<std::string, std::string>> kDesigned = {
    {"SmileyBack", "Smiley"},  // the face on its round back
};

// Everything the run saw, and what the audit found at each moment.
struct Seen {
  std::vector<int> levelsRolled;  // the level of each attempt, in order
  std::map<std::string, std::string> shots;  // moment -> kept picture
  std::vector<std::string> findings;         // "moment: what"
  bool endScreen = false;
  int playRuns = 0;
  bool lost = false;
  std::string lostVariant, retriedVariant;
  int lostTry = -1, retriedTry = -1;
  int postFailures = 0;
};

// Plays the game through the window's queue: the bot decides (in the
// chosen pointer mode), and each event it makes is posted to the display
// instead of being handed to the engine. At level 4 it steers into the
// nearest hazard instead, to lose, and lets the bot press TRY AGAIN.
class WindowPlayer : public platform::RunExtension {
 public:
  WindowPlayer(Pointer device, std::filesystem::path shots) : device_(device), shotsDir_(std::move(shots)) {}
  int ParseOption(const std::vector<std::string>&, size_t&, std::string&) override { return 0; }

  bool Begin(platform::Engine& engine, platform::InputSource*& source, std::string& error) override {
    display_ = engine.System<platform::RenderSystem>().AttachedDisplay();
    if (!display_ || !source) return error = "the run has no window", false;
    bot_ = std::make_unique<game::AutoplayBot>(engine, device_);
    engine.GetTime().SetTargetFrameRate(0);  // no waiting between frames: the test needs no real time
    return true;
  }

  void BeforeFrame(platform::Engine& engine, long, float& dt) override {
    dt = 1.f / 60.f;  // the same game whatever the machine's load
    std::vector<platform::InputEvent> events;
    Decide(engine, events);
    for (const platform::InputEvent& e : events)
      if (!display_->PostEvent(e)) ++seen.postFailures;
  }

  void AfterFrame(platform::Engine& engine, long) override {
    bot_->Observe();  // the bot's own attempt bookkeeping (its retries on the lose screen)
    GameplayManager* gm = GameplayManager::Existing();
    if (!gm) return;
    if (gm->InstanceId() != manager_) {
      manager_ = gm->InstanceId();
      ++seen.playRuns;
      menuFrames_ = 0;
    }
    game::PlayerBall* ball = gm->CurrentPlayerBall();
    const bool rolling = ball && ball->IsActiveAndEnabled() && !gm->ended && !gm->endedLost;
    const uint64_t ballId = rolling ? ball->Object().InstanceId() : 0;
    if (rolling && ballId != lastBall_) {
      seen.levelsRolled.push_back(gm->levelN.Value());
      rollFrames_ = 0;
    }
    if (rolling) lastBall_ = ballId;
    ++rollFrames_;
    const int level = gm->levelN.Value();
    if (Shown(gm->mainMenu)) ++menuFrames_;
    seen.endScreen |= Shown(gm->endScreen);

    // All through the play, not only at the moments below: nothing of the
    // interface over a hazard ahead, no flat wall over the view.
    if (rolling && !ball->finished && rollFrames_ % 10 == 0) Watch(engine, level, rollFrames_ % 30 == 0);

    // The moments a player remembers.
    if (Shown(gm->mainMenu) && menuFrames_ == kMenuHold - 2) Audit(engine, "menu", false);
    if (rolling && level == 1 && !ball->finished && rollFrames_ == 150) Audit(engine, "road", true);
    if (rolling && level == 2 && !ball->finished && rollFrames_ > 60 && !shot("hazards") && HazardNear(engine, *ball))
      Audit(engine, "hazards", true);
    game::PinjattaScript* pig = gm->piggy.Get();
    if (pig && pig->collisionHappened && level == 1 && ++strikeFrames_ == 8) Audit(engine, "strike", true);
    if (pig && pig->coinSucktion && level == 1 && ++suckFrames_ == 30) Audit(engine, "suction", true);
    if (gm->ended && level == 1 && ++winFrames_ == 40) Audit(engine, "win", true);
    if (gm->flying && level == 2 && ++flyFrames_ == 30) Audit(engine, "fly-over", true);
    if (Shown(gm->endScreen) && ++endFrames_ == 45) Audit(engine, "end", false);
    if (Shown(gm->looseScreen) && !seen.lost) {
      if (++loseFrames_ == 45) {
        Audit(engine, "lose", false);
        seen.lost = true;
        seen.lostTry = gm->levelTry.Value();
        seen.lostVariant = gm->curContentVariance ? gm->curContentVariance->Name() : "";
      }
    }
    // Past level 4 (a level skipped) the run has gone wrong: no need to play on.
    if (level > 4) engine.Quit();
    // After TRY AGAIN: the new attempt rolls with the next variant.
    if (seen.lost && rolling && gm->levelTry.Value() != seen.lostTry && ++afterRetry_ == 30) {
      seen.retriedTry = gm->levelTry.Value();
      seen.retriedVariant = gm->curContentVariance ? gm->curContentVariance->Name() : "";
      engine.Quit();
    }
  }

  int End(platform::Engine&) override {
    bot_.reset();
    return 0;
  }

  Seen seen;

 private:
  static constexpr int kMenuHold = 30;    // frames the menu is left alone
  static constexpr int kScreenHold = 50;  // and the end screen
  static constexpr float kFlatShare = 0.6f;  // "most of the view": the road alone takes up to about half

  bool shot(const std::string& moment) const { return seen.shots.count(moment) > 0; }

  // A hazard ahead within a few seconds of rolling, on screen.
  static bool HazardNear(platform::Engine& engine, game::PlayerBall& ball) {
    const platform::Display* d = engine.System<platform::RenderSystem>().AttachedDisplay();
    const glm::vec2 screen(d->Width(), d->Height());
    const float z = ball.GetTransform().Position().z;
    bool near = false;
    for (game::DeadlyTrap* t : engine.FindObjectsOfType<game::DeadlyTrap>())
      if (t->IsActiveAndEnabled()) {
        const float dz = t->GetTransform().Position().z - z;
        near |= dz > 6 && dz < 14;
      }
    return near && !e2e::HazardsAhead(engine, screen).empty();
  }

  void Decide(platform::Engine& engine, std::vector<platform::InputEvent>& out) {
    GameplayManager* gm = GameplayManager::Existing();
    // The menu, the end screen and the lose screen are left alone a moment,
    // as a player reads them, so they are seen whole.
    if (gm && Shown(gm->mainMenu) && menuFrames_ < kMenuHold) return;
    if (gm && Shown(gm->endScreen) && endFrames_ < kScreenHold) return;
    if (gm && Shown(gm->looseScreen) && !seen.lost) return;
    game::PlayerBall* ball = gm ? gm->CurrentPlayerBall() : nullptr;
    const bool crash = gm && gm->levelN.Value() == 4 && !seen.lost && !gm->endedLost && !Shown(gm->mainMenu) &&
                       ball && ball->IsActiveAndEnabled() && !ball->finished;
    if (!crash) {
      LiftCrash(out);
      bot_->Poll(out);
      return;
    }
    // Into the nearest hazard ahead: drag the ball onto its x.
    platform::Camera* cam = platform::Camera::Main();
    if (!cam || ball->sensitivity == 0) return;
    const glm::vec3 pos = ball->GetTransform().Position();
    float target = pos.x, nearest = 1e9f;
    for (game::DeadlyTrap* t : engine.FindObjectsOfType<game::DeadlyTrap>()) {
      const glm::vec3 h = t->GetTransform().Position();
      if (t->IsActiveAndEnabled() && h.z > pos.z + 0.5f && h.z - pos.z < nearest) nearest = h.z - pos.z, target = h.x;
    }
    const float step = std::clamp(0.35f * (target - pos.x), -0.3f, 0.3f);
    const float next = crashX_ + step / ball->sensitivity;
    auto pixels = [&](float vx) {
      const glm::vec3 p = cam->ViewportToScreenPoint(glm::vec3(vx, 0.3f, 0));
      return glm::vec2(p.x, p.y);
    };
    if (!crashDown_ || next < 0.05f || next > 0.95f) {
      if (crashDown_) return LiftCrash(out);
      crashX_ = 0.5f;
      crashAt_ = pixels(crashX_);
      if (device_ == Pointer::Mouse) {
        out.push_back(platform::InputEvent::MouseMove(crashAt_));
        out.push_back(platform::InputEvent::MouseDown(0, crashAt_));
      } else {
        out.push_back(platform::InputEvent::FingerDown(0, crashAt_));
      }
      crashDown_ = true;
      return;
    }
    crashX_ = next;
    crashAt_ = pixels(crashX_);
    out.push_back(device_ == Pointer::Mouse ? platform::InputEvent::MouseMove(crashAt_)
                                            : platform::InputEvent::FingerMove(0, crashAt_));
  }
  void LiftCrash(std::vector<platform::InputEvent>& out) {
    if (!crashDown_) return;
    out.push_back(device_ == Pointer::Mouse ? platform::InputEvent::MouseUp(0, crashAt_)
                                            : platform::InputEvent::FingerUp(0, crashAt_));
    crashDown_ = false;
  }

  // What must stay in clear view during play: the hazards ahead and the ball.
  static std::vector<e2e::HazardOnScreen> InView(platform::Engine& engine, glm::vec2 screen) {
    std::vector<e2e::HazardOnScreen> all = e2e::HazardsAhead(engine, screen);
    for (const auto& b : e2e::BallOnScreen(screen)) all.push_back(b);
    return all;
  }

  // A frame of play between the moments: kept (and reported) only when the
  // audit finds something, at most once per kind of finding.
  void Watch(platform::Engine& engine, int level, bool pixels) {
    const glm::vec2 screen(display_->Width(), display_->Height());
    std::vector<std::string> found;
    const std::string name = "level" + std::to_string(level) + "-" + std::to_string(rollFrames_);
    const std::string file = (shotsDir_ / (name + ".png")).string();
    bool saved = false;
    auto keep = [&] {
      if (saved) return;
      std::filesystem::create_directories(shotsDir_);
      saved = display_->SaveScreenshot(file);
    };
    const std::vector<e2e::Element> shown = e2e::VisibleInterface(engine, screen);
    const bool covered = std::any_of(shown.begin(), shown.end(), [&](const auto& e) { return e2e::IsBackdrop(e, screen); });
    if (pixels && !covered) {  // a full-screen card (the fade, an advertisement) covers the view on purpose
      keep();
      const e2e::Picture picture(file);
      std::array<int, 3> colour{};
      if (picture.Ok() && e2e::FlattestShare(picture, &colour) > kFlatShare)
        found.push_back("one flat colour (" + std::to_string(colour[0]) + ", " + std::to_string(colour[1]) + ", " +
                        std::to_string(colour[2]) + ") fills most of the view");
    }
    for (const std::string& f : e2e::CoveredHazards(shown, InView(engine, screen), screen)) found.push_back(f);
    bool reported = false;
    for (const std::string& f : found) {
      // One report per element over hazards (or per wall), not one per frame.
      const bool wall = f.find("flat colour") != std::string::npos;
      if (!reportedKinds_.insert(wall ? "a wall" : f.substr(0, f.find(' '))).second) continue;
      keep();
      reported = true;
      seen.findings.push_back("level " + std::to_string(level) + ", frame " + std::to_string(rollFrames_) +
                              " of rolling (" + file + "): " + f);
    }
    if (saved && !reported) std::filesystem::remove(file);
  }

  // Keeps the frame and audits it: the interface's overlaps and texts at
  // every moment; during play also hazards under the interface and a flat
  // colour over most of the view.
  void Audit(platform::Engine& engine, const std::string& moment, bool playing) {
    if (shot(moment)) return;
    const glm::vec2 screen(display_->Width(), display_->Height());
    std::filesystem::create_directories(shotsDir_);
    const std::string file = (shotsDir_ / (moment + ".png")).string();
    if (!display_->SaveScreenshot(file)) {
      seen.findings.push_back(moment + ": the frame could not be saved");
      return;
    }
    seen.shots[moment] = file;
    auto add = [&](const std::vector<std::string>& what) {
      for (const std::string& w : what) seen.findings.push_back(moment + " (" + file + "): " + w);
    };
    const std::vector<e2e::Element> shown = e2e::VisibleInterface(engine, screen);
    add(e2e::Overlaps(shown, screen, kDesigned));
    add(e2e::TextsThatDoNotFit(engine, screen));
    if (moment == "menu") add(e2e::CoveredHazards(shown, e2e::BallOnScreen(screen), screen));
    if (!playing) return;
    add(e2e::CoveredHazards(shown, InView(engine, screen), screen));
    if (std::any_of(shown.begin(), shown.end(), [&](const auto& e) { return e2e::IsBackdrop(e, screen); })) return;
    const e2e::Picture picture(file);
    std::array<int, 3> colour{};
    const float flat = e2e::FlattestShare(picture, &colour);
    if (flat > kFlatShare) {
      char s[128];
      std::snprintf(s, sizeof s, "one flat colour (%d, %d, %d) fills %.0f%% of the view", colour[0], colour[1],
                    colour[2], flat * 100);
      add({s});
    }
  }

  Pointer device_;
  std::filesystem::path shotsDir_;
  platform::Display* display_ = nullptr;
  std::unique_ptr<game::AutoplayBot> bot_;
  uint64_t manager_ = 0, lastBall_ = 0;
  int menuFrames_ = 0, rollFrames_ = 0, strikeFrames_ = 0, suckFrames_ = 0, winFrames_ = 0, flyFrames_ = 0,
      endFrames_ = 0, loseFrames_ = 0, afterRetry_ = 0;
  std::set<std::string> reportedKinds_;
  bool crashDown_ = false;
  float crashX_ = 0.5f;
  glm::vec2 crashAt_{0};
};

// A window of a player's: how they point, and the window's size.
struct Screen {
  Pointer device;
  int width, height;
  const char* name;
};

class WindowRunTest : public e2e::BotRunFixture, public ::testing::WithParamInterface<Screen> {
 protected:
  WindowRunTest() : BotRunFixture("rs_e2e_window_") {}

  // The folder the pictures of this run are kept in, under the build folder.
  static std::filesystem::path ShotsFolder(const std::string& run) {
    return std::filesystem::path(RS_BINARY_DIR) / "e2e-window" / run;
  }

  // One windowed run of the shipped game from a fresh profile.
  int Run(long frames, const std::vector<platform::RunExtension*>& extensions, int width = 540, int height = 960) {
    platform::ClearRunExtensions();
    FreshProfile("p");
    game::QuentaApp::StartWithTheRun();
    for (platform::RunExtension* x : extensions) platform::AddRunExtension(x);
    platform::RunOptions o;
    o.windowWidth = width;
    o.windowHeight = height;
    o.seeded = true;
    o.seed = 7;
    o.frames = frames;
    o.contentRoot = kShipped;
    return platform::RunApplication(o);
  }
  void SetUp() override {
    BotRunFixture::SetUp();
    if (!platform::Display::Available()) GTEST_SKIP() << "no window can be opened here";
  }
};

TEST_P(WindowRunTest, APlayerPlaysFromTheMenuThroughTheBossLevelToLevel4LosesThereAndTriesAgain) {
  const Screen screen = GetParam();
  WindowPlayer player(screen.device, ShotsFolder(screen.name));
  ASSERT_EQ(Run(60 * 60 * 4, {&player}, screen.width, screen.height), 0);
  const Seen& s = player.seen;
  EXPECT_EQ(s.postFailures, 0) << "every event reached the window's queue";

  // What a player sees at each moment.
  for (const char* moment : {"menu", "road", "hazards", "strike", "suction", "win", "fly-over", "end", "lose"})
    EXPECT_TRUE(s.shots.count(moment)) << moment << " was not reached";
  for (const std::string& f : s.findings) ADD_FAILURE() << f;

  // Levels 1, 2 and the boss level in turn, then CONTINUE: level 4, a new
  // run of the play scene; the loss there and TRY AGAIN: level 4 again.
  ASSERT_GE(s.levelsRolled.size(), 4u) << "the run stopped early";
  EXPECT_EQ(std::vector<int>(s.levelsRolled.begin(), s.levelsRolled.begin() + 4), (std::vector<int>{1, 2, 3, 4}))
      << "the levels a player rolls, in order: none skipped, none repeated";
  EXPECT_TRUE(s.endScreen) << "the boss level ends on the end screen";
  EXPECT_EQ(s.playRuns, 2) << "CONTINUE after the boss level is one new run of the play scene";
  ASSERT_TRUE(s.lost) << "steered into a hazard on level 4, the lose screen shows";
  EXPECT_EQ(s.retriedTry, s.lostTry + 1) << "TRY AGAIN tried once more";
  EXPECT_NE(s.retriedVariant, s.lostVariant) << "the next try shows the next arrangement of blocks";
  ASSERT_EQ(s.levelsRolled.size(), 5u) << "one attempt a level, and one more after TRY AGAIN";
  EXPECT_EQ(s.levelsRolled[4], 4) << "TRY AGAIN stays on the level";
}

// Return and Space pressed through the window where a player presses them
// by mistake: in play, past the finish line while the strike plays out,
// and in the fly-over to the next level. No control of theirs is shown
// there, so nothing changes: no restart, no lost strike, no extra attempt
// in the analytics. On the menu the keys are PLAY's own.
class WrongKeys : public platform::RunExtension {
 public:
  int ParseOption(const std::vector<std::string>&, size_t&, std::string&) override { return 0; }

  struct Probe {
    std::string moment;
    uint64_t manager = 0, ball = 0;
    int level = 0, levelTry = 0;
    int frames = 0;  // since the keys
  };
  std::vector<Probe> done;       // probes checked: nothing changed
  std::vector<std::string> changed;  // what changed where it must not
  bool menuStartedByReturn = false;
  int attempts = 0;

  void BeforeFrame(platform::Engine& engine, long, float&) override {
    GameplayManager* gm = GameplayManager::Existing();
    platform::Display* display = engine.System<platform::RenderSystem>().AttachedDisplay();
    if (!gm || !display) return;
    auto press = [&](platform::Key k) {
      display->PostEvent(platform::InputEvent::KeyDown(k));
      display->PostEvent(platform::InputEvent::KeyUp(k));
    };
    game::PlayerBall* ball = gm->CurrentPlayerBall();
    const bool rolling = ball && ball->IsActiveAndEnabled() && !gm->ended && !gm->endedLost;
    if (Shown(gm->mainMenu) && ++menuFrames_ == 10) press(platform::Key::Return);
    if (probe_) return;
    std::string moment;
    if (rolling && !ball->finished && gm->levelN.Value() == 1 && ++rollFrames_ == 120) moment = "in play";
    if (rolling && ball->finished && gm->levelN.Value() == 1 && ++finishFrames_ == 20) moment = "after the finish";
    if (gm->flying && ++flyFrames_ == 20) moment = "in the fly-over";
    if (moment.empty()) return;
    press(platform::Key::Return);
    press(platform::Key::Space);
    probe_ = Probe{moment, gm->InstanceId(), gm->curBall ? gm->curBall->InstanceId() : 0, gm->levelN.Value(),
                   gm->levelTry.Value()};
  }

  void AfterFrame(platform::Engine& engine, long) override {
    GameplayManager* gm = GameplayManager::Existing();
    if (!gm) return;
    if (gm->InstanceId() != manager_) manager_ = gm->InstanceId(), menuFrames_ = 0;
    if (menuFrames_ > 10 && menuFrames_ < 40 && !Shown(gm->mainMenu)) menuStartedByReturn = true;
    game::PlayerBall* ball = gm->CurrentPlayerBall();
    const uint64_t ballId = ball && ball->IsActiveAndEnabled() ? ball->Object().InstanceId() : 0;
    if (ballId && ballId != lastBall_ && !gm->ended && !gm->endedLost) ++attempts;
    if (ballId) lastBall_ = ballId;
    if (probe_ && ++probe_->frames == 30) {
      const Probe& p = *probe_;
      // The fly-over carries the level on to the next; everything else stays.
      const bool flight = p.moment == "in the fly-over";
      if (gm->InstanceId() != p.manager) changed.push_back(p.moment + ": the play scene restarted");
      if (gm->levelTry.Value() != p.levelTry) changed.push_back(p.moment + ": the level was tried again");
      const uint64_t now = gm->curBall ? gm->curBall->InstanceId() : 0;
      if (!flight && now != p.ball) changed.push_back(p.moment + ": a new ball");
      if (gm->endedLost) changed.push_back(p.moment + ": the level was lost");
      if (gm->levelN.Value() != p.level) changed.push_back(p.moment + ": the level changed");
      done.push_back(p);
      probe_.reset();
    }
    // Level 2 rolling for a while after the fly-over: enough seen.
    if (done.size() == 3 && gm->levelN.Value() == 2 && ballId && !gm->camInitial && ++level2Frames_ == 60) engine.Quit();
  }

 private:
  std::optional<Probe> probe_;
  uint64_t manager_ = 0, lastBall_ = 0;
  int menuFrames_ = 0, rollFrames_ = 0, finishFrames_ = 0, flyFrames_ = 0, level2Frames_ = 0;
};

TEST_F(WindowRunTest, ReturnAndSpaceWhereNoControlOfTheirsShowsChangeNothing) {
  WindowPlayer player(Pointer::Mouse, ShotsFolder("keys"));
  WrongKeys keys;
  ASSERT_EQ(Run(60 * 90, {&player, &keys}), 0);

  EXPECT_TRUE(keys.menuStartedByReturn) << "on the menu Return presses PLAY, before the bot taps it";
  ASSERT_EQ(keys.done.size(), 3u) << "every moment was reached";
  for (const std::string& c : keys.changed) ADD_FAILURE() << c;
  // Level 1, then level 2 (a strike that cannot win is tried again in play).
  std::vector<int> levels = player.seen.levelsRolled;
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  EXPECT_EQ(levels, (std::vector<int>{1, 2}));
  // One level start in the analytics per attempt, none for the keys.
  std::ifstream analytics(game::Quenta::AnalyticsPath());
  int started = 0;
  for (std::string line; std::getline(analytics, line);) started += line.find("\"level_started\"") != std::string::npos;
  EXPECT_EQ(started, keys.attempts);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowRunTest,
                         ::testing::Values(Screen{Pointer::Touch, 540, 960, "touch"},
                                           Screen{Pointer::Mouse, 540, 960, "mouse"},
                                           Screen{Pointer::Mouse, 1280, 720, "mouse_landscape"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
