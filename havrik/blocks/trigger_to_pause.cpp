/*
 * Flips the engine's time scale between 0 and a remembered value each time the trigger calls
 * TimeSwitch.
 */
#include "havrik/blocks/trigger_to_pause.h"

#include "platform/core/engine.h"

namespace havrik {

RS_REGISTER(TriggerToPause);

void TriggerToPause::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("trigger", trigger);
}

void TriggerToPause::Start() {
  if (SimpleTrigger* t = trigger.Get()) t->AddCallback(this, Action::Bind<&TriggerToPause::TimeSwitch>(this));
}

void TriggerToPause::TimeSwitch() {
  platform::Time& time = GetEngine().GetTime();
  if (!paused) {
    // Must be read before the zero is written: at scale 0.5, time0 keeps 0.5 for the next raise.
    time0 = time.TimeScale();
    time.SetTimeScale(0);
  } else {
    time.SetTimeScale(time0);
    time0 = 1;
  }
  paused = !paused;
}

}  // namespace havrik
