// TriggerToRestartScene: reloads the active scene on each raise of
// `trigger`, and when `restartOnR` is set, whenever the R key goes down.
#pragma once
#include "havrik/blocks/simple_trigger.h"
#include "platform/engine.h"

namespace havrik {

class TriggerToRestartScene : public platform::Component {
  RS_OBJECT(TriggerToRestartScene, platform::Component)

 public:
  platform::Ref<SimpleTrigger> trigger;
  bool restartOnR = false;

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("trigger", trigger);
    v.Field("restartOnR", restartOnR);
  }
  void OnEnable() override;
  void Update() override;
  void DoRestart();
};

}  // namespace havrik
