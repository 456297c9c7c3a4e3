/*
 * Turns key names into key codes once in Awake, then polls those codes each frame and raises the
 * paired triggers, so names changed after Awake have no effect.
 */
#include "havrik/blocks/trigger_on_button.h"

#include "havrik/core/dlog.h"

namespace havrik {

RS_REGISTER(TriggerOnButton);

void TriggerOnButton::Awake() {
  keys_.assign(buttons.size(), platform::Key::Unknown);
  for (size_t i = 0; i < buttons.size(); ++i)
    if (!platform::ParseKey(buttons[i], keys_[i]))
      DLog::Error("TriggerOnButton: unknown key '" + buttons[i] + "'; entry " + std::to_string(i) + " skipped",
                  DLog::Level::Normal, this);
}

void TriggerOnButton::Update() {
  const platform::Input& input = platform::Input::Current();
  for (size_t i = 0; i < keys_.size(); ++i) {
    const platform::Key key = keys_[i];
    // Only complete entries count: with three keys and two triggers, index 2 is skipped, as is a
    // key that is still Unknown.
    if (key == platform::Key::Unknown || i >= triggers.size() || i >= pTypes.size()) continue;
    bool fire = false;
    switch (pTypes[i]) {
      case PressType::OnPress: fire = input.GetKeyDown(key); break;
      case PressType::OnHold: fire = input.GetKey(key); break;
      case PressType::OnRelease: fire = input.GetKeyUp(key); break;
      // Fires on each frame the key is up, not just once after a release.
      case PressType::OnNotHold: fire = !input.GetKey(key); break;
    }
    if (fire)
      if (SimpleTrigger* t = triggers[i].Get()) t->Raise(this);
  }
}

}  // namespace havrik
