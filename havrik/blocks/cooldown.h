// Cooldown: a record embedded in components that is ready, or cooling for
// `time` seconds after Set() on a SingletonTimer timer. Cancel() leaves it
// not ready with no timer until the next Set(). The timer's callback finds
// the record through a cell that follows the record when it is copied or
// moved and empties when it is destroyed, so a late callback is harmless.
// The callback is not tied to `_owner`: a cooldown whose owner was
// destroyed still becomes ready.
#pragma once
#include <memory>

#include "havrik/blocks/singleton_timer.h"
#include "platform/object/fields.h"

namespace havrik {

struct Cooldown {
  float time = 0;
  platform::Ref<platform::Component> _owner;
  SingletonTimer::TimerPtr _timer;
  bool _ready = true;

  Cooldown();
  explicit Cooldown(platform::Component* owner);
  Cooldown(float time, platform::Component* owner, bool ready);
  Cooldown(const Cooldown& other);
  Cooldown& operator=(const Cooldown& other);
  ~Cooldown();

  void VisitFields(platform::FieldVisitor& v) {
    v.Field("time", time);
    v.Field("_ready", _ready);
  }

  bool Ready() const { return _ready; }
  void Set();
  void Cancel();
  void Stop();
  void Unstop();
  bool IsSet() const;
  float GetReadiness() const;

 private:
  std::shared_ptr<Cooldown*> cell_;
};

}  // namespace havrik
