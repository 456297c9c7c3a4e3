/*
 * Parses the key names once at start, then checks each usable entry against the current input
 * every frame and raises its trigger. Polling works on the parsed keys, so a change to the names
 * has no effect until Start runs again.
 */
#include "havrik/blocks/trigger_on_button.h"

#include <algorithm>

#include "havrik/core/dlog.h"
#include "platform/object/scene_object.h"

namespace havrik {

RS_REGISTER(TriggerOnButton);

void TriggerOnButton::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("pTypes", pTypes);
  v.Field("triggers", triggers);
  v.Field("buttons", buttons);
}

void TriggerOnButton::Start() {
  keys_.assign(buttons.size(), platform::Key::Unknown);
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (!platform::ParseKey(buttons[i], keys_[i]))
      DLog::Error(Object().Name() + ": TriggerOnButton: buttons [" + std::to_string(i) + "]: unknown key '" +
                      buttons[i] + "'",
                  DLog::Level::Normal, this, "Havrik");
  }
  if (pTypes.size() < buttons.size() || triggers.size() < buttons.size())
    DLog::Error(Object().Name() + ": TriggerOnButton: pTypes, triggers and buttons differ in length; keys without "
                "a press type or trigger are ignored",
                DLog::Level::Normal, this, "Havrik");
}

bool TriggerOnButton::Meets(const platform::Input& input, platform::Key key, PressType type) {
  switch (type) {
    case PressType::OnPress: return input.GetKeyDown(key);
    // True on every frame the key is down, so the trigger is raised repeatedly; OnNotHold does the
    // same while the key is up.
    case PressType::OnHold: return input.GetKey(key);
    case PressType::OnRelease: return input.GetKeyUp(key);
    case PressType::OnNotHold: return !input.GetKey(key);
  }
  // Reached only by a value outside the enum, which then never fires.
  return false;
}

void TriggerOnButton::Update() {
  const platform::Input& input = platform::Input::Current();
  // The shortest list sets the limit: 3 keys, 2 press types and 3 triggers give n = 2, so the
  // third key is ignored.
  const size_t n = std::min({keys_.size(), pTypes.size(), triggers.size()});
  for (size_t i = 0; i < n; ++i) {
    if (keys_[i] == platform::Key::Unknown || !Meets(input, keys_[i], pTypes[i])) continue;
    SimpleTrigger* t = triggers[i].Get();
    if (t && TriggerExtended::CouldBeRaised(this)) t->Raise(this);
  }
}

}  // namespace havrik
