// TriggerToPause: each raise of `trigger` toggles the game between paused
// (time scale 0) and the time scale it had before the pause.
#pragma once
#include "havrik/blocks/simple_trigger.h"
#include "platform/object/component.h"

namespace havrik {

class TriggerToPause : public platform::Component {
  RS_OBJECT(TriggerToPause, platform::Component)

 public:
  platform::Ref<SimpleTrigger> trigger;
  bool paused = false;
  float time0 = 1;  // time scale to restore

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override;
  void TimeSwitch();
};

}  // namespace havrik
