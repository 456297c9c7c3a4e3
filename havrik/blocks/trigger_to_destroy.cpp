/*
 * Runs one countdown towards a single destruction. Start and the trigger callback pass their
 * delays to DestructCommand, Update subtracts frame time, and both DestructCommand and Update end
 * in Destruct. Start resets the timer, so a delay requested before it is lost.
 */
#include "havrik/blocks/trigger_to_destroy.h"

#include <algorithm>

#include "havrik/core/dlog.h"
#include "platform/core/engine.h"
#include "platform/object/scene_object.h"

namespace havrik {

RS_REGISTER(TriggerToDestroy);

void TriggerToDestroy::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("triggerToDestroy", triggerToDestroy);
  v.Field("triggerOnDestruction", triggerOnDestruction);
  v.Field("delayFromTrigger", delayFromTrigger);
  v.Field("delayFromStart", delayFromStart);
  v.Field("target", target);
  v.Field("onStart", onStart);
}

void TriggerToDestroy::Start() {
  destructionTimer = kNothingPending;
  if (onStart) DestructCommand(false);
  if (SimpleTrigger* t = triggerToDestroy.Get()) t->AddCallback(this, Action::Bind<&TriggerToDestroy::OnTrigger>(this));
}

void TriggerToDestroy::Update() {
  destructionTimer -= GetEngine().GetTime().DeltaTime();
  if (destructionTimer < 0) Destruct();
}

void TriggerToDestroy::DestructCommand(bool fromTrigger) {
  const float d = fromTrigger ? delayFromTrigger.Value() : delayFromStart.Value();
  // The earlier deadline wins: with 3 s left, a delay of 1 gives 1, while a delay of 10 leaves 3.
  destructionTimer = std::min(destructionTimer, d);
  // A delay below half a fixed step, such as 0, destroys within this call instead of waiting for
  // Update.
  if (destructionTimer < GetEngine().GetTime().FixedDeltaTime() * 0.5f) Destruct();
}

void TriggerToDestroy::Destruct() {
  if (destructed) return;
  // Set before the raise, so a handler that calls back into Destruct returns at once.
  destructed = true;
  if (SimpleTrigger* t = triggerOnDestruction.Get()) t->Raise(this);
  DLog::Log("Destruction of " + Object().Name() + " is triggered.", DLog::Level::Verbose, this, "DESTRUCTION (HV)");
  platform::SceneObject* victim = target.Get() ? target.Get() : &Object();
  GetEngine().Destroy(victim, 0.02f);
}

}  // namespace havrik
