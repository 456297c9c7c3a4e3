// TriggerOnTimer: raises `trigger` once the elapsed game time `timer`
// exceeds the period `time` (strictly), then restarts from 0 (`loop`) or
// stops until ResetTimer(). Both times are references, so a designer may
// share the elapsed time with a label or a bar.
#pragma once
#include "havrik/blocks/simple_trigger.h"
#include "havrik/blocks/typed_references.h"
#include "platform/object/component.h"

namespace havrik {

class TriggerOnTimer : public platform::Component {
  RS_OBJECT(TriggerOnTimer, platform::Component)

 public:
  platform::Ref<SimpleTrigger> trigger;
  bool activated = true;
  bool loop = false;
  FloatReference time;   // period, seconds
  FloatReference timer;  // elapsed, seconds

  void VisitFields(platform::FieldVisitor& v) override;
  void Update() override;

  void ResetTimer();
  // A new object "TA_<trigger name>" with a timer raising `ST` every `time`
  // seconds (a constant), once or in a loop.
  static TriggerOnTimer* CreateNew(SimpleTrigger* ST, float time, bool loop);
};

}  // namespace havrik
