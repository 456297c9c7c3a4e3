// TriggerOnButton: raises simple triggers from keyboard keys. Three
// parallel lists: entry i of `buttons` (a key name, see platform/input/input.h)
// raises `triggers[i]` when it meets `pTypes[i]`: pressed this frame, held,
// released this frame, or not held. Entries past the end of the shorter
// lists, and unknown key names, are reported once at Start and skipped.
#pragma once
#include <string>
#include <vector>

#include "havrik/blocks/simple_trigger.h"
#include "platform/object/component.h"
#include "platform/input/input.h"

namespace havrik {

class TriggerOnButton : public platform::Component {
  RS_OBJECT(TriggerOnButton, platform::Component)

 public:
  enum class PressType : int32_t { OnPress = 0, OnHold = 1, OnRelease = 2, OnNotHold = 3 };

  std::vector<PressType> pTypes;
  std::vector<platform::Ref<SimpleTrigger>> triggers;
  std::vector<std::string> buttons;  // key names: "r", "space", "left", ...

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  // Whether `key` meets `type` in this frame's input.
  static bool Meets(const platform::Input& input, platform::Key key, PressType type);

 private:
  std::vector<platform::Key> keys_;  // parsed `buttons`; Unknown for a bad name
};

}  // namespace havrik

RS_ENUM_NAMES(havrik::TriggerOnButton::PressType, {"OnPress", 0}, {"OnHold", 1}, {"OnRelease", 2},
              {"OnNotHold", 3});
