/*
 * Keeps a list of shared timer records, advances them every frame and calls back when a delay is
 * exceeded. The static calls forward to the scene's instance; without one they do nothing, or
 * return null or false. Finishing a timer only marks its record, which stays in the list until a
 * later add takes over the slot.
 */
#include "havrik/blocks/singleton_timer.h"

#include "havrik/core/dlog.h"
#include "platform/core/engine.h"

namespace havrik {

RS_REGISTER(SingletonTimer);

// With time 1 and steps of 0.25, the sum 1.0 is not enough; the fifth step reaches 1.25 and fires,
// and the next round starts at 0, not 0.25.
void SingletonTimer::Timer::Update(float delta) {
  if (!enabled || finished) return;
  timer += delta;
  if (!(timer > time)) return;
  if (loop) {
    DLog::Log("Timer of " + ownerName + " has looped.", DLog::Level::UltraVerbose, owner.Get(), "TIMER (HV)");
  } else {
    DLog::Log("Timer of " + ownerName + " has ended.", DLog::Level::UltraVerbose, owner.Get(), "TIMER (HV)");
    // Set before the callback runs, so the callback can call Reset() to go again, and a timer it
    // adds may take this slot.
    finished = true;
  }
  if (callBackAction.Bound()) callBackAction();
  timer = 0;
}

SingletonTimer::TimerPtr SingletonTimer::AddTimer(float timeDelay, const Action& action, bool looped, float startTimer,
                                                  platform::Component* owner) {
  SingletonTimer* self = Instance();
  if (!self) return nullptr;
  return self->_AddTimer(timeDelay, action, looped, startTimer, owner);
}

void SingletonTimer::FinishMyTimers(platform::Component* mb) {
  if (!mb) return;
  if (SingletonTimer* self = Instance()) self->_FinishMyTimers(mb);
}

// Compares identity, so a finished timer is still found until its slot is reused.
bool SingletonTimer::FindTimer(const TimerPtr& timer) {
  SingletonTimer* self = Instance();
  if (!self || !timer) return false;
  for (const TimerPtr& t : self->timers)
    if (t == timer) return true;
  return false;
}

SingletonTimer::TimerPtr SingletonTimer::_AddTimer(float timeDelay, const Action& action, bool looped,
                                                   float startTimer, platform::Component* owner) {
  if (!action) {
    DLog::Error("A timer needs a callback", DLog::Level::Normal, owner, "TIMER (HV)");
    return nullptr;
  }
  auto t = std::make_shared<Timer>();
  t->enabled = true;
  t->loop = looped;
  t->timer = startTimer;
  t->time = timeDelay;
  t->callBackAction = action;
  // With no explicit owner, the callback's target stands in if it is a component, so
  // _FinishMyTimers can match the timer later.
  platform::Component* resolved = owner ? owner : dynamic_cast<platform::Component*>(action.TargetObject());
  t->owner.Reset(resolved);
  if (resolved) {
    t->ownerName = resolved->Type().name;
    DLog::Log(t->ownerName + " has added a timer!", DLog::Level::UltraVerbose, owner, "TIMER (HV)");
  } else {
    t->ownerName = action.TargetText();
    DLog::Log("Unknown (" + t->ownerName + ") has added a timer!", DLog::Level::UltraVerbose, owner, "TIMER (HV)");
  }
  for (TimerPtr& slot : timers)
    if (slot && slot->finished) {
      slot = t;
      return t;
    }
  timers.push_back(t);
  return t;
}

void SingletonTimer::_FinishMyTimers(platform::Component* mb) {
  if (!mb) return;
  for (const TimerPtr& t : timers)
    if (t && t->owner.Get() == mb) t->finished = true;
}

void SingletonTimer::Step(float delta) {
  // Loops by index and rereads the size because a callback may append and reallocate the list; a
  // timer appended that way is advanced in this same pass.
  for (size_t i = 0; i < timers.size(); ++i) {
    TimerPtr t = timers[i];  // the callback may reuse this slot
    if (t) t->Update(delta);
  }
}

void SingletonTimer::Update() { Step(GetEngine().GetTime().DeltaTime()); }

}  // namespace havrik
