/*
 * Turns trigger events and key presses into actionTrig, with a visual for the held state.
 * OnPressed starts a press; OnOutted ends it and raises the action, while OnOuttedMissed ends it
 * without. Update raises the action for keys, and cancels a press once the button has moved too
 * far. PressVisual applies relative changes, so its true and false calls must alternate, and the
 * pressed flag keeps them paired.
 */
#include "game/audio/sound_board.h"
#include "game/ui/ui_button_logic.h"

#include <glm/geometric.hpp>

#include "havrik/core/dlog.h"
#include "platform/render/rect_transform.h"
#include "platform/object/scene_object.h"
#include "platform/object/transform.h"

namespace game {

RS_REGISTER(UIButtonLogic);

void UIButtonLogic::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("style", style);
  v.Field("buttonTop", buttonTop);
  v.Field("buttonSide", buttonSide);
  v.Field("pressDepth", pressDepth);
  v.Field("pressedTrig", pressedTrig);
  v.Field("outtedTrig", outtedTrig);
  v.Field("outtedGeneralTrig", outtedGeneralTrig);
  v.Field("actionTrig", actionTrig);
  v.Field("ignoreIfSwiped", ignoreIfSwiped);
  v.Field("maxSwiped", maxSwiped);
  v.Field("keys", keys);
}

void UIButtonLogic::Start() {
  // Start rebuilds the list from scratch. An unknown name is logged with its index and skipped,
  // leaving the other keys working.
  parsedKeys_.clear();
  for (size_t i = 0; i < keys.size(); ++i) {
    platform::Key k = platform::Key::Unknown;
    if (platform::ParseKey(keys[i], k))
      parsedKeys_.push_back(k);
    else
      havrik::DLog::Error(Object().Name() + ": UIButtonLogic: keys [" + std::to_string(i) + "]: unknown key '" +
                              keys[i] + "'",
                          havrik::DLog::Level::Normal, this);
  }
  if (platform::UIImage* top = buttonTop.Get()) topRect_.Reset(&top->Rect());
  if (platform::UIImage* side = buttonSide.Get()) sideRect_.Reset(&side->Rect());
  if (auto* t = pressedTrig.Get()) t->AddCallback(this, havrik::Action::Bind<&UIButtonLogic::OnPressed>(this));
  if (auto* t = outtedTrig.Get()) t->AddCallback(this, havrik::Action::Bind<&UIButtonLogic::OnOutted>(this));
  if (auto* t = outtedGeneralTrig.Get())
    t->AddCallback(this, havrik::Action::Bind<&UIButtonLogic::OnOuttedMissed>(this));
}

// On a screen-space canvas an element's world position is its pivot on the
// screen; other objects use their transform.
glm::vec3 UIButtonLogic::ButtonWorldPosition() const {
  if (auto* rt = Object().GetComponent<platform::RectTransform>()) return rt->WorldPosition();
  return GetTransform().Position();
}

void UIButtonLogic::OnPressed() {
  if (pressed) return;
  pressed = true;
  // Update measures the button's movement from this point.
  oldPos = ButtonWorldPosition();
  PressVisual(true);
}

void UIButtonLogic::OnOutted() {
  // If Update has already cancelled the press, pressed is false and letting go raises no action.
  if (!pressed) return;
  SoundBoard::Play("tap");
  if (auto* t = actionTrig.Get()) t->Raise(this);
  pressed = false;
  PressVisual(false);
}

void UIButtonLogic::OnOuttedMissed() {
  if (!pressed) return;
  PressVisual(false);
  pressed = false;
}

bool UIButtonLogic::KeyPressed() const {
  const platform::Input& input = platform::Input::Current();
  for (platform::Key k : parsedKeys_)
    if (input.GetKeyDown(k)) return true;
  return false;
}

void UIButtonLogic::Update() {
  // Update runs only while the button is on screen, so a key acts only then.
  if (!pressed && KeyPressed()) {
    // A key leaves pressed and the visual alone, so there is nothing to release later. The
    // !pressed test keeps it from raising a second action during a held press.
    SoundBoard::Play("tap");
    if (auto* t = actionTrig.Get()) t->Raise(this);
  }
  if (!ignoreIfSwiped || !pressed) return;
  // This is the button's own movement, as when a list scrolls, not the pointer's. With maxSwiped
  // at 20, a shift of exactly 20 keeps the press and 21 cancels it.
  if (glm::distance(ButtonWorldPosition(), oldPos) > maxSwiped) {
    PressVisual(false);
    pressed = false;
  }
}

void UIButtonLogic::PressVisual(bool enable) {
  float s = enable ? -1.f : 1.f;
  switch (style) {
    case PressedStyle::PushDown:
      if (platform::RectTransform* top = topRect_.Get()) {
        glm::vec3 p = top->WorldPosition();
        // With pressDepth 8, pressing lowers the top's y by 4 and the side's height by 2;
        // releasing adds the same amounts back.
        p.y += pressDepth * s * 0.5f;
        top->SetWorldPosition(p);
      }
      if (platform::RectTransform* side = sideRect_.Get()) side->sizeDelta.y += pressDepth * s * 0.25f;
      break;
    case PressedStyle::PushRadial:
      if (platform::RectTransform* top = topRect_.Get()) {
        // With pressDepth 8, a 100x40 top becomes 92x32 while pressed and returns to 100x40 on
        // release.
        top->sizeDelta.x += pressDepth * s;
        top->sizeDelta.y += pressDepth * s;
      }
      break;
  }
}

}  // namespace game
