#include "havrik/blocks/singleton_timer.h"

#include "havrik/blocks/cooldown.h"
#include "havrik/core/dlog.h"
#include "platform/engine.h"

namespace havrik {

RS_REGISTER(SingletonTimer);

void SingletonTimer::Timer::Update(float delta) {
  if (!enabled || finished) return;
  timer += delta;
  if (!(timer > time)) return;
  if (loop) {
    DLog::Log("Timer of " + ownerName + " has looped.", DLog::Level::UltraVerbose, owner.Get(), "TIMER (HV)");
  } else {
    DLog::Log("Timer of " + ownerName + " has ended.", DLog::Level::UltraVerbose, owner.Get(), "TIMER (HV)");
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
  for (size_t i = 0; i < timers.size(); ++i) {
    TimerPtr t = timers[i];  // the callback may reuse this slot
    if (t) t->Update(delta);
  }
}

void SingletonTimer::Update() { Step(GetEngine().GetTime().DeltaTime()); }

// --- Cooldown ----------------------------------------------------------------------

Cooldown::Cooldown() : cell_(std::make_shared<Cooldown*>(this)) {}
Cooldown::Cooldown(platform::Component* owner) : Cooldown() { _owner.Reset(owner); }
Cooldown::Cooldown(float t, platform::Component* owner, bool ready) : Cooldown(owner) {
  time = t;
  if (!ready) Set();
}
Cooldown::Cooldown(const Cooldown& other)
    : time(other.time), _owner(other._owner), _ready(other._ready), cell_(std::make_shared<Cooldown*>(this)) {}
Cooldown& Cooldown::operator=(const Cooldown& other) {
  if (this != &other) {
    Cancel();
    time = other.time;
    _owner = other._owner;
    _ready = other._ready;
  }
  return *this;
}
Cooldown::~Cooldown() {
  *cell_ = nullptr;
  if (_timer) {
    _timer->enabled = false;
    _timer->finished = true;
  }
}

void Cooldown::Set() {
  _ready = false;
  if (_timer && _timer->callBackAction && SingletonTimer::FindTimer(_timer)) {
    _timer->time = time;
    _timer->timer = 0;
    _timer->enabled = true;
    _timer->finished = false;
    return;
  }
  std::shared_ptr<Cooldown*> cell = cell_;
  Action done = Action::Lambda(
      [cell] {
        if (Cooldown* c = *cell) {
          c->_ready = true;
          c->_timer.reset();
        }
      },
      this, _owner.Get());
  _timer = SingletonTimer::AddTimer(time, done, false, 0, _owner.Get());
}

void Cooldown::Cancel() {
  if (_timer) {
    _timer->enabled = false;
    _timer->finished = true;
    _timer.reset();
  }
  _ready = false;
}

void Cooldown::Stop() {
  if (_timer) _timer->enabled = false;
}
void Cooldown::Unstop() {
  if (_timer) _timer->enabled = true;
}
bool Cooldown::IsSet() const { return _timer && _timer->enabled && _timer->time > 0; }
float Cooldown::GetReadiness() const { return _timer ? _timer->timer / _timer->time : 1.f; }

}  // namespace havrik
