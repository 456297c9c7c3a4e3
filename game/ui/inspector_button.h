// The debug menu's INSPECTOR button: its trigger opens or closes the
// engine's inspector overlay (as F1 does). Where the program has no
// inspector (the browser build, a headless run) the button hides itself.
#pragma once
#include "havrik/blocks/simple_trigger.h"
#include "platform/object/component.h"

namespace game {

class InspectorButton : public platform::Component {
  RS_OBJECT(InspectorButton, platform::Component)

 public:
  platform::Ref<havrik::SimpleTrigger> openTrig;

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override;

 private:
  void Toggle();
};

}  // namespace game
