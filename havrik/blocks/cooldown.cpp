/*
 * Runs a ready flag off a countdown timer: Set clears the flag and rewinds or requests a timer,
 * whose callback raises the flag and drops the timer. A shared cell holding the record's address
 * links the two, so the callback may outlive the record. Copies take the time, owner and flag, but
 * not the timer.
 */
#include "havrik/blocks/cooldown.h"

namespace havrik {

Cooldown::Cooldown() : cell_(std::make_shared<Cooldown*>(this)) {}
Cooldown::Cooldown(platform::Component* owner) : Cooldown() { _owner.Reset(owner); }
Cooldown::Cooldown(float t, platform::Component* owner, bool ready) : Cooldown(owner) {
  time = t;
  if (!ready) Set();
}
// The new record gets a cell of its own, because the source's running callback must go on finding
// the source through the source's cell.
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
  // A timer that is still registered is rewound in place, so Set during a cooldown starts the full
  // time again without adding a second timer.
  if (_timer && _timer->callBackAction && SingletonTimer::FindTimer(_timer)) {
    _timer->time = time;
    _timer->timer = 0;
    _timer->enabled = true;
    _timer->finished = false;
    return;
  }
  // Bound to this record, not to the owner's life: the cooldown becomes
  // ready also when its owner has been destroyed meanwhile. The cell keeps
  // it safe, emptied when the record itself goes away.
  std::shared_ptr<Cooldown*> cell = cell_;
  Action done = Action::Lambda(
      [cell] {
        if (Cooldown* c = *cell) {
          c->_ready = true;
          c->_timer.reset();
        }
      },
      this);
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
