// The settings panel as a player uses it: the menu's SETTINGS control and
// the three switches pressed where they are drawn (mouse and finger) and by
// their keys; each switch changes at once, is obeyed at once (sounds,
// music, vibration), and holds across a restart of the game. The panel fits
// portrait and landscape screens and hides PLAY while it is open.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_start.h"
#include "game/audio/sound_board.h"
#include "game/flow/gameplay_manager.h"
#include "game/persistence/game_settings.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta_app.h"
#include "game/ui/settings_panel.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/base/haptics.h"
#include "platform/input/input.h"
#include "platform/base/preference_store.h"
#include "platform/render/rect_transform.h"
#include "platform/render/ui_text.h"
#include "platform/scene/scene_manager.h"
#include "platform/object/scene_object.h"
#include "screenshot_fixture.h"

namespace {

using game::GameSettings;

// The shipped content folder: Start hands it to both the app's init and the engine, so these tests
// run on the real play scene.
const std::string kShipped = std::string(RS_SOURCE_DIR) + "/content";
const std::string kMenu = "Canvas/Interface/MainMenu";
const std::string kPanel = "Canvas/Interface/SettingsPanel";
// The controls are named down to their Face child, because Press aims at the centre of exactly the
// element it is given.
const std::string kOpen = kMenu + "/SettingsButton/SettingsButtonFace";
const std::string kPlay = kMenu + "/PlayButton/PlayButtonFace";

enum class Pointer { Mouse, Finger };

// Each test begins with Start, which builds the engine and loads the play scene. After that, Press
// and Key queue events in input_ and run frames, and the checks read the scene, the sound board,
// the motor or the saved file.
class SettingsTest : public e2e::AppStartTest {
 protected:
  SettingsTest() : AppStartTest("rs_e2e_settings_") {}

  // Starts the application anew, ending the one that ran before. The preferences file is left
  // alone, so a second call within a test acts as a restart and finds the switches saved by the
  // first. A failed ASSERT leaves only this function, which is why callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  void Start(int width = 540, int height = 960) {
    StopApp();
    game::QuentaApp::init(kShipped);
    engine_ = e2e::MakeEngine(kShipped, prefs_, width, height);
    ASSERT_TRUE(engine_->Scenes().LoadSceneNow("Play"));
    engine_->SetInputSource(&input_);
    Frames(2);
    ASSERT_NE(game::GameplayManager::Existing(), nullptr);
  }
  // Splits the path at the root's name: "Canvas/Interface/MainMenu" finds the root Canvas and asks
  // it for "Interface/MainMenu". A root's bare name, with no slash after it, is not matched and
  // gives null.
  platform::SceneObject* Find(const std::string& path) {
    for (platform::SceneObject* root : engine_->Scenes().ActiveScene()->Roots())
      if (path.rfind(root->Name() + "/", 0) == 0)
        if (platform::SceneObject* o = root->FindChild(path.substr(root->Name().size() + 1))) return o;
    return nullptr;
  }
  // An element counts as shown only if its parents are active too, so hiding a whole menu hides
  // the controls in it. A missing element counts as not shown.
  bool Shown(const std::string& path) {
    platform::SceneObject* o = Find(path);
    return o && o->ActiveInHierarchy();
  }
  // The mean of the four screen corners. A missing element is reported without ending the test and
  // gives (0, 0).
  glm::vec2 CentreOf(const std::string& path) {
    platform::SceneObject* o = Find(path);
    EXPECT_NE(o, nullptr) << path;
    glm::vec2 c[4];
    if (o) o->GetComponent<platform::RectTransform>()->GetScreenCorners(c);
    return o ? (c[0] + c[1] + c[2] + c[3]) * 0.25f : glm::vec2(0);
  }
  // Press and release go into separate frames, so the engine sees the control held before it is
  // let go. Of the four frames run, two take in the events and two are left for the game to
  // respond. The point is measured once, before the press.
  void Press(const std::string& path, Pointer p) {
    ASSERT_TRUE(Shown(path)) << path << " is not on screen";
    const glm::vec2 at = CentreOf(path);
    if (p == Pointer::Mouse) {
      input_.PushNextFrame({platform::InputEvent::MouseMove(at), platform::InputEvent::MouseDown(0, at)});
      input_.PushNextFrame({platform::InputEvent::MouseUp(0, at)});
    } else {
      input_.PushNextFrame({platform::InputEvent::FingerDown(0, at)});
      input_.PushNextFrame({platform::InputEvent::FingerUp(0, at)});
    }
    Frames(4);
  }
  void Key(platform::Key k) {
    input_.PushNextFrame({platform::InputEvent::KeyDown(k)});
    input_.PushNextFrame({platform::InputEvent::KeyUp(k)});
    Frames(4);
  }
  // The label's text: "Sound" leads to "Sound/SoundFace/Label" in the panel. A missing label reads
  // "(none)", so a comparison fails with a readable message instead of a null access.
  std::string Label(const std::string& name) {
    platform::SceneObject* o = Find(kPanel + "/" + name + "/" + name + "Face/Label");
    auto* t = o ? o->GetComponent<platform::UIText>() : nullptr;
    return t ? t->text : "(none)";
  }
  // Reads the file through a second store, so a change held only in the running engine's memory
  // does not count. An absent key reads as 1, that is on: false therefore proves a written 0,
  // while true may mean that nothing was written.
  bool Saved(GameSettings::Switch which) {
    platform::PreferenceStore again("check", prefs_.string());
    return again.GetInt(GameSettings::Key(which), 1) != 0;
  }
  std::string Face(const std::string& name) { return kPanel + "/" + name + "/" + name + "Face"; }

  // The next frame drawn in a hidden window of the screen's size.
  void Shoot(const std::string& name, int width, int height, e2e::Screenshot& shot) {
    platform::DisplayOptions options;
    options.visible = false;
    options.width = width;
    options.height = height;
    options.highDpi = false;
    std::unique_ptr<platform::Display> display = platform::Display::Open(options);
    ASSERT_NE(display, nullptr);
    platform::RenderSystem& render = engine_->System<platform::RenderSystem>();
    // The render system points at this display, which is destroyed when the function returns. It
    // must be detached on every path out, so no ASSERT stands between here and the detaching call.
    render.AttachDisplay(display.get());
    engine_->Frame(1.f / 60.f);
    // The process id keeps test runs going on at the same time from writing over each other's
    // pictures.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("rs_settings_" + name + std::to_string(::getpid()) + ".png");
    const bool saved = display->SaveScreenshot(file.string());
    // The text boxes are taken right after the drawn frame, with no frame in between, so they
    // match the places in the picture.
    shot.texts = e2e::Readouts(*engine_, glm::vec2(display->Width(), display->Height()));
    render.AttachDisplay(nullptr);
    ASSERT_TRUE(saved);
    shot.picture = std::make_unique<e2e::Picture>(file.string());
    // With RS_E2E_KEEP naming a folder, a copy stays there under the plain name, replacing that of
    // the last run. The copy must come before the temporary file is removed.
    if (const char* keep = std::getenv("RS_E2E_KEEP"))
      std::filesystem::copy_file(file, std::filesystem::path(keep) / (name + ".png"),
                                 std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(file);
    ASSERT_TRUE(shot.picture->Ok());
  }

  platform::ScriptedInput input_;
};

TEST_F(SettingsTest, TheSwitchesChangeWherePressedAreObeyedAtOnceAndHoldAcrossARestart) {
  for (Pointer p : {Pointer::Mouse, Pointer::Finger}) {
    SCOPED_TRACE(p == Pointer::Mouse ? "mouse" : "finger");
    // The mouse's round has written the file, so it is removed to let the finger's round begin
    // with the default switches, all on.
    std::filesystem::remove(prefs_);
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(Shown(kPanel));
    ASSERT_NO_FATAL_FAILURE(Press(kOpen, p));
    ASSERT_TRUE(Shown(kPanel)) << "the settings control opens the panel";
    EXPECT_FALSE(Shown(kPlay)) << "PLAY is hidden while the panel is open";
    EXPECT_EQ(Label("Sound"), "SOUND: ON");
    EXPECT_EQ(Label("Music"), "MUSIC: ON");
    EXPECT_EQ(Label("Vibration"), "VIBRATION: ON");
    // Good until the next Start only: after the restart below, the board is looked up again.
    game::SoundBoard* board = game::SoundBoard::Instance();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->MusicPlaying());

    // Music off: the music stops at once; effects still play.
    ASSERT_NO_FATAL_FAILURE(Press(Face("Music"), p));
    EXPECT_EQ(Label("Music"), "MUSIC: OFF");
    EXPECT_FALSE(board->MusicPlaying());
    EXPECT_FALSE(Saved(GameSettings::Switch::Music)) << "saved at once";
    size_t before = board->Log().size();
    // Vibration off: no pattern reaches the motor.
    ASSERT_NO_FATAL_FAILURE(Press(Face("Vibration"), p));
    EXPECT_EQ(Label("Vibration"), "VIBRATION: OFF");
    EXPECT_GT(board->Log().size(), before) << "the tap on a switch is heard while sound is on";
    // The presses so far may have left patterns in the record, so it is cleared first. Whatever it
    // then holds could only come from the Play on the next line.
    platform::Haptics::Global().ClearRecord();
    platform::Haptics::Global().Play(platform::HapticPattern::HeavyImpact);
    EXPECT_TRUE(platform::Haptics::Global().Played().empty());
    // Sound off: no sound starts, not even the taps.
    ASSERT_NO_FATAL_FAILURE(Press(Face("Sound"), p));
    EXPECT_EQ(Label("Sound"), "SOUND: OFF");
    // Counted anew after the press that turned sound off. From here to the comparison, a direct
    // Play and two presses on Music must add nothing to the log.
    before = board->Log().size();
    EXPECT_EQ(game::SoundBoard::Play("strike"), 0u);
    // Music goes from off to on to off again, so the restart below finds all three switches off.
    ASSERT_NO_FATAL_FAILURE(Press(Face("Music"), p));  // on, and its tap unheard
    EXPECT_FALSE(board->MusicPlaying()) << "music waits for sound";
    ASSERT_NO_FATAL_FAILURE(Press(Face("Music"), p));  // and off
    EXPECT_EQ(board->Log().size(), before) << "with sound off nothing starts";
    // Closed: the menu is back, PLAY with it.
    ASSERT_NO_FATAL_FAILURE(Press(kPanel + "/Close/CloseFace", p));
    EXPECT_FALSE(Shown(kPanel));
    EXPECT_TRUE(Shown(kPlay));
    EXPECT_FALSE(game::GameplayManager::Existing()->gameStarted.Value()) << "no press reached PLAY";

    // A restart: the switches are as the player left them.
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(platform::Haptics::Global().Enabled());
    EXPECT_FALSE(game::SoundBoard::Instance()->MusicPlaying());
    ASSERT_NO_FATAL_FAILURE(Press(kOpen, p));
    EXPECT_EQ(Label("Sound"), "SOUND: OFF");
    EXPECT_EQ(Label("Music"), "MUSIC: OFF");
    EXPECT_EQ(Label("Vibration"), "VIBRATION: OFF");
    // All on again, for the next start (and the next test).
    for (const char* s : {"Sound", "Music", "Vibration"}) ASSERT_NO_FATAL_FAILURE(Press(Face(s), p));
    EXPECT_TRUE(game::SoundBoard::Instance()->MusicPlaying()) << "music back with sound and music on";
    EXPECT_TRUE(platform::Haptics::Global().Enabled());
  }
}

// M is pressed twice and ends on, V and S once each and end off. The presses after closing rely on
// those last two states.
TEST_F(SettingsTest, KeysOpenFlipAndCloseIt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Key(platform::Key::Escape);
  ASSERT_TRUE(Shown(kPanel)) << "Escape opens the panel";
  Key(platform::Key::Space);
  EXPECT_FALSE(game::GameplayManager::Existing()->gameStarted.Value()) << "Space does not start the game under it";
  Key(platform::Key::M);
  EXPECT_EQ(Label("Music"), "MUSIC: OFF");
  Key(platform::Key::M);
  EXPECT_EQ(Label("Music"), "MUSIC: ON");
  Key(platform::Key::V);
  EXPECT_EQ(Label("Vibration"), "VIBRATION: OFF");
  Key(platform::Key::S);
  EXPECT_EQ(Label("Sound"), "SOUND: OFF");
  Key(platform::Key::Escape);
  EXPECT_FALSE(Shown(kPanel)) << "and Escape closes it";
  // Sound is off at this point. If the key still acted, it would flip the switch to on and Saved
  // would return true.
  Key(platform::Key::S);
  EXPECT_FALSE(Saved(GameSettings::Switch::Sound)) << "the switches' keys act only while the panel shows";
  Key(platform::Key::V);
  EXPECT_FALSE(Saved(GameSettings::Switch::Vibration));
  // Turns back on what the keys turned off, without going through the panel.
  GameSettings::Set(*engine_, GameSettings::Switch::Sound, true);
  GameSettings::Set(*engine_, GameSettings::Switch::Vibration, true);
}

// On a tall phone and a wide screen: the control and every switch lie
// inside the screen, apart from each other, and read clearly.
TEST_F(SettingsTest, ThePanelFitsPortraitAndLandscape) {
  struct Case {
    const char* name;
    int width, height;
  };
  for (const Case& c : {Case{"portrait", 540, 960}, Case{"landscape", 960, 540}, Case{"tall", 540, 1170}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Start(c.width, c.height));
    // The least and greatest of the four corners, so their order does not matter. Find's result is
    // used unchecked: the path must exist.
    auto box = [&](const std::string& path) {
      glm::vec2 k[4];
      Find(path)->GetComponent<platform::RectTransform>()->GetScreenCorners(k);
      return std::pair<glm::vec2, glm::vec2>(glm::min(glm::min(k[0], k[1]), glm::min(k[2], k[3])),
                                             glm::max(glm::max(k[0], k[1]), glm::max(k[2], k[3])));
    };
    auto inside = [&](const std::string& path) {
      auto [lo, hi] = box(path);
      EXPECT_GE(lo.x, 0) << path;
      EXPECT_GE(lo.y, 0) << path;
      EXPECT_LE(hi.x, c.width) << path;
      EXPECT_LE(hi.y, c.height) << path;
    };
    // A gap along one axis is enough, and touching edges pass: boxes spanning x 0 to 100 and x 100
    // to 200 are apart.
    auto apart = [&](const std::string& a, const std::string& b) {
      auto [alo, ahi] = box(a);
      auto [blo, bhi] = box(b);
      EXPECT_TRUE(ahi.x <= blo.x || bhi.x <= alo.x || ahi.y <= blo.y || bhi.y <= alo.y) << a << " overlaps " << b;
    };
    {
      // Taken before the panel opens, since the SETTINGS control is judged against the menu it is
      // drawn on.
      e2e::Screenshot menu;
      ASSERT_NO_FATAL_FAILURE(Shoot(std::string("menu_") + c.name, c.width, c.height, menu));
      e2e::ExpectLegible(*menu.picture, menu.texts, "SettingsButtonFace/Label");
    }
    inside(kOpen);
    apart(kOpen, kPlay);
    apart(kOpen, kMenu + "/HintText");
    ASSERT_NO_FATAL_FAILURE(Press(kOpen, Pointer::Finger));
    const std::vector<std::string> items = {kPanel + "/Title", Face("Sound"), Face("Music"), Face("Vibration"),
                                            kPanel + "/Close/CloseFace"};
    // Each item is held against those after it, so a pair is checked once: five items make ten
    // pairs.
    for (size_t i = 0; i < items.size(); ++i) {
      inside(items[i]);
      for (size_t j = i + 1; j < items.size(); ++j) apart(items[i], items[j]);
    }
    // Pictured with the panel open. The list of texts can also name read-outs that the panel
    // covers, so the last loop judges those by their contrast in the picture, not by their being
    // listed.
    e2e::Screenshot shot;
    ASSERT_NO_FATAL_FAILURE(Shoot(std::string("settings_") + c.name, c.width, c.height, shot));
    for (const char* t : {"SoundFace/Label", "MusicFace/Label", "VibrationFace/Label", "CloseFace/Label",
                          "SettingsPanel/Title"})
      e2e::ExpectLegible(*shot.picture, shot.texts, t);
    // Over everything else: no read-out shows through the panel.
    for (const auto& [name, r] : shot.texts)
      EXPECT_TRUE(name.rfind("Settings", 0) == 0 || name.find("Face/Label") != std::string::npos ||
                  e2e::Read(*shot.picture, r).contrast < 3.f)
          << name << " reads through the panel";
  }
}

}  // namespace

namespace {

// The sounds of a loss as a player meets it: PLAY tapped (its tap heard),
// the ball broken (the flow's own outcome call stands in for steering into
// a hazard), the lose screen, and TRY AGAIN tapped.
TEST_F(SettingsTest, ALossIsHeardFromTheBreakToTheLoseScreenAndTheRetry) {
  ASSERT_NO_FATAL_FAILURE(Start());
  game::GameplayManager* gm = game::GameplayManager::Existing();
  game::SoundBoard* board = game::SoundBoard::Instance();
  ASSERT_NO_FATAL_FAILURE(Press(kPlay, Pointer::Finger));
  // Up to 300 frames for the ball to appear and be enabled; the null check comes first because
  // there may be no ball yet.
  for (int i = 0; i < 300 && !(gm->CurrentPlayerBall() && gm->CurrentPlayerBall()->Enabled()); ++i) Frames(1);
  // The ball rolls on for a while, so that its rolling is in the log before the break.
  Frames(60);
  gm->SetToLoose(nullptr);
  const std::string lose = "Canvas/Interface/LooseScreen/LooseScreenButton/LooseScreenButtonFace";
  // The wait ends after 600 frames even if the screen never shows, hence the assertion that
  // follows.
  for (int i = 0; i < 600 && !Shown(lose); ++i) Frames(1);
  ASSERT_TRUE(Shown(lose));
  // The lose sound has to be logged ahead of the tap on TRY AGAIN, so that tap is held back for 90
  // frames.
  Frames(90);
  ASSERT_NO_FATAL_FAILURE(Press(lose, Pointer::Finger));
  std::vector<std::string> order;
  for (const auto& e : board->Log())
    if (e.event == "tap" || e.event == "hazard" || e.event == "lose" || e.event == "roll") order.push_back(e.event);
  const std::vector<std::string> expected = {"tap", "roll", "hazard", "lose", "tap"};
  // Runs of the same event shrink to one: tap, roll, roll, hazard, lose, tap becomes tap, roll,
  // hazard, lose, tap. How often a sound repeats in a row is thus left open, and only the order
  // counts.
  std::vector<std::string> firsts;
  for (const auto& e : order)
    if (firsts.empty() || firsts.back() != e) firsts.push_back(e);
  // Guards the range below, which takes five entries from the front. Later ones, such as the new
  // attempt's rolling, are not compared.
  ASSERT_GE(firsts.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(firsts.begin(), firsts.begin() + 5), expected)
      << "PLAY's tap, the rolling, the break, the lose screen, TRY AGAIN's tap";
}

}  // namespace
