// TriggerOnButton: raises triggers from keyboard keys. Entry i of the three
// parallel lists belong together: raise triggers[i] when key buttons[i]
// (a key name such as "space" or "r") meets pTypes[i].
#pragma once
#include <string>
#include <vector>

#include "havrik/blocks/simple_trigger.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace havrik {

class TriggerOnButton : public platform::Component {
  RS_OBJECT(TriggerOnButton, platform::Component)

 public:
  enum class PressType { OnPress = 0, OnHold = 1, OnRelease = 2, OnNotHold = 3 };
  std::vector<PressType> pTypes;
  std::vector<platform::Ref<SimpleTrigger>> triggers;
  std::vector<std::string> buttons;

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("pTypes", pTypes);
    v.Field("triggers", triggers);
    v.Field("buttons", buttons);
  }
  void Awake() override;
  void Update() override;

 private:
  std::vector<platform::Key> keys_;
};

}  // namespace havrik

RS_ENUM_NAMES(havrik::TriggerOnButton::PressType, {"OnPress", 0}, {"OnHold", 1}, {"OnRelease", 2}, {"OnNotHold", 3});
