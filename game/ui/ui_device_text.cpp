/*
 * Asks the current input for a touch screen on enabling and on each frame, and writes the text
 * component just when the answer differs from the last one recorded.
 */
#include "game/ui/ui_device_text.h"

#include "platform/input/input.h"
#include "platform/render/ui_text.h"
#include "platform/object/scene_object.h"

namespace game {

RS_REGISTER(UIDeviceText);

void UIDeviceText::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("touchText", touchText);
  v.Field("keyboardText", keyboardText);
}

void UIDeviceText::OnEnable() {
  // Forgetting the recorded answer makes enabling write the text again even on an unchanged
  // device.
  shown_ = -1;
  Show(platform::Input::Current().TouchScreen());
}

void UIDeviceText::Update() { Show(platform::Input::Current().TouchScreen()); }

void UIDeviceText::Show(bool touch) {
  if (shown_ == static_cast<int>(touch)) return;
  if (auto* t = Object().GetComponent<platform::UIText>()) t->text = touch ? touchText : keyboardText;
  shown_ = static_cast<int>(touch);
}

}  // namespace game
