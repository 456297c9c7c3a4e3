/*
 * Adds up frame time while activated and raises the trigger once the period is exceeded, then
 * starts over or switches itself off.
 */
#include "havrik/blocks/trigger_on_timer.h"

#include "havrik/core/dlog.h"
#include "platform/core/engine.h"
#include "platform/object/scene_object.h"

namespace havrik {

RS_REGISTER(TriggerOnTimer);

void TriggerOnTimer::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("trigger", trigger);
  v.Field("activated", activated);
  v.Field("loop", loop);
  v.Field("time", time);
  v.Field("timer", timer);
}

void TriggerOnTimer::Update() {
  if (!activated) return;
  // Reads and writes go through the reference, so whatever shares the elapsed time sees each step
  // and the return to 0.
  timer.SetValue(timer.Value() + GetEngine().GetTime().DeltaTime());
  if (timer.Value() <= time.Value()) return;
  // A missing trigger or a refused author skips only the raise; the timer still restarts or stops
  // below.
  if (SimpleTrigger* t = trigger.Get(); t && TriggerExtended::CouldBeRaised(this)) t->Raise(this);
  DLog::Log("TriggerOnTimer (" + Object().Name() + ") has " + (loop ? "looped" : "ended"), DLog::Level::Verbose,
            "TIMER (HV)");
  timer.SetValue(0.f);
  if (!loop) activated = false;
}

void TriggerOnTimer::ResetTimer() {
  activated = true;
  timer.SetValue(0.f);
}

TriggerOnTimer* TriggerOnTimer::CreateNew(SimpleTrigger* ST, float time, bool loop) {
  platform::Engine& engine = platform::Engine::Current();
  platform::SceneObject* go = engine.CreateObject("TA_" + (ST ? ST->Name() : std::string()));
  auto* t = go->AddComponent<TriggerOnTimer>();
  t->trigger.Reset(ST);
  // Selects constant mode so that the period comes from constantValue, set next. The timer counts
  // from its first update because activated defaults to true.
  t->time.useMode = UseMode::useConstant;
  t->time.constantValue = time;
  t->loop = loop;
  return t;
}

}  // namespace havrik
