/*
 * Reports on standard output when a flow control appears or goes and when a new ball starts
 * rolling. A table ties each printed name to a screen of the gameplay manager and a button under
 * it, and the button's face gives the point to press. After each frame the current state is
 * compared with the one kept from earlier frames, so a line comes out on a change alone. Until the
 * option turns it on, a frame costs one test.
 */
#include "game/bot/control_trace.h"

#include <cmath>
#include <cstdio>

#include "game/flow/gameplay_manager.h"
#include "game/play/player_ball.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/object/scene_object.h"
#include "platform/render/rect_transform.h"

namespace game {
namespace {

struct Control {
  const char* name;
  // A pointer to a member, not to an object: the manager is looked up anew each frame, and this
  // says which of its screens to read.
  platform::Ref<platform::SceneObject> GameplayManager::*screen;
  const char* button;
};
// A row's position is also its index in `shown_`, which has four slots, so a new row needs a
// larger array too.
const Control kControls[] = {
    {"PLAY", &GameplayManager::mainMenu, "PlayButton"},
    {"TRY AGAIN", &GameplayManager::looseScreen, "LooseScreenButton"},
    {"TRY AGAIN IN PLAY", &GameplayManager::tryAgainUI, "TryAgainButton"},
    {"CONTINUE", &GameplayManager::endScreen, "EndScreenButton"},
};

// The button's face (its first shown child with a rectangle), else the
// button itself.
platform::RectTransform* FaceOf(platform::SceneObject& button) {
  // The result is null when neither a shown child nor the button has a rectangle; the caller then
  // counts the control as not shown.
  for (platform::Transform* child : button.GetTransform().Children())
    if (child->Object().ActiveInHierarchy())
      if (auto* r = child->Object().GetComponent<platform::RectTransform>()) return r;
  return button.GetComponent<platform::RectTransform>();
}

}  // namespace

int ControlTrace::ParseOption(const std::vector<std::string>& args, size_t& i, std::string&) {
  if (args[i] != "--trace-controls") return 0;
  enabled = true;
  return 1;
}

std::string ControlTrace::Help() const {
  return "  --trace-controls        a line each time PLAY, TRY AGAIN or CONTINUE shows (with where to press it)\n"
         "                          or goes, and each time a ball starts rolling\n";
}

void ControlTrace::AfterFrame(platform::Engine&, long) {
  if (!enabled) return;
  GameplayManager* gm = GameplayManager::Existing();
  // Without a manager the flags stay as they were, so a control that was showing is compared again
  // once a manager exists.
  if (!gm) return;
  const float height = static_cast<float>(platform::Input::Current().ScreenSize().y);
  for (size_t k = 0; k < std::size(kControls); ++k) {
    const Control& c = kControls[k];
    platform::SceneObject* screen = (gm->*c.screen).Get();
    platform::SceneObject* button = screen && screen->ActiveInHierarchy() ? screen->FindChild(c.button) : nullptr;
    platform::RectTransform* face = button && button->ActiveInHierarchy() ? FaceOf(*button) : nullptr;
    const bool shown = face != nullptr;
    if (shown == shown_[k]) continue;
    shown_[k] = shown;
    if (!shown) {
      std::printf("control: %s gone\n", c.name);
    } else {
      glm::vec2 corners[4];
      face->GetScreenCorners(corners);
      const glm::vec2 at = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
      // The rectangle's y counts up from the bottom and the printed one down from the top: on a
      // screen 960 high, a centre at y 255 prints as 705.
      std::printf("control: %s shown at %ld %ld\n", c.name, std::lround(at.x), std::lround(height - at.y));
    }
    std::fflush(stdout);
  }
  PlayerBall* ball = gm->CurrentPlayerBall();
  const bool rolling = ball && ball->IsActiveAndEnabled() && !gm->ended && !gm->endedLost;
  // The id is stored only while the ball rolls, so a waiting ball is reported once it starts, and
  // then not again on later frames.
  if (rolling && ball->Object().InstanceId() != ball_) {
    ball_ = ball->Object().InstanceId();
    std::printf("rolling: level %d, try %d\n", gm->levelN.Value(), gm->levelTry.Value());
    std::fflush(stdout);
  }
}

}  // namespace game
