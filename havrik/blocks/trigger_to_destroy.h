// TriggerToDestroy: destroys `target` (or its own object when none is set)
// when `triggerToDestroy` is raised, `delayFromTrigger` seconds later, and
// optionally `delayFromStart` seconds after its start. Only the earliest
// pending deadline counts: a later command never postpones destruction.
// Destruction happens once; it raises `triggerOnDestruction` first.
#pragma once
#include "havrik/blocks/simple_trigger.h"
#include "havrik/blocks/typed_references.h"
#include "platform/object/component.h"

namespace havrik {

class TriggerToDestroy : public platform::Component {
  RS_OBJECT(TriggerToDestroy, platform::Component)

 public:
  static constexpr float kNothingPending = 1e9f;

  platform::Ref<SimpleTrigger> triggerToDestroy;
  platform::Ref<SimpleTrigger> triggerOnDestruction;
  FloatReference delayFromTrigger;
  FloatReference delayFromStart;
  platform::Ref<platform::SceneObject> target;
  bool onStart = false;
  float destructionTimer = kNothingPending;  // seconds until destruction
  bool destructed = false;

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  // Brings the deadline forward to the trigger's or the start's delay.
  void DestructCommand(bool fromTrigger);
  // Raises the notice and destroys the target 0.02 s later; once only.
  void Destruct();

 private:
  void OnTrigger() { DestructCommand(true); }
};

}  // namespace havrik
