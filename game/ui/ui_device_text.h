// A text that names the controls the player has: `touchText` on a touch
// screen (the display says so, or a finger has touched it), `keyboardText`
// otherwise. Written into the UIText on the same object when it is enabled
// and whenever the answer changes.
#pragma once
#include <string>

#include "platform/object/component.h"

namespace game {

class UIDeviceText : public platform::Component {
  RS_OBJECT(UIDeviceText, platform::Component)

 public:
  std::string touchText;
  std::string keyboardText;

  void VisitFields(platform::FieldVisitor& v) override;
  void OnEnable() override;
  void Update() override;

 private:
  void Show(bool touch);
  int shown_ = -1;  // -1 nothing written yet, 0 keyboard, 1 touch
};

}  // namespace game
