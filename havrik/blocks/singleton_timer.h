// SingletonTimer: per-scene service that advances simple timers by the
// frame's scaled game time and calls each timer's callback once its delay
// is exceeded, once or over and over. Slots of finished timers are reused;
// the list never shrinks. Timers are shared records so callers (Cooldown)
// can hold on to theirs.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "havrik/core/delegate.h"
#include "havrik/core/singleton_mono.h"

namespace havrik {

class SingletonTimer : public SingletonMono<SingletonTimer> {
  RS_OBJECT(SingletonTimer, SingletonMono<SingletonTimer>)

 public:
  struct Timer {
    platform::Ref<platform::Component> owner;
    std::string ownerName;
    Action callBackAction;
    bool enabled = true;
    bool loop = false;
    float timer = 0;
    float time = 0;
    bool finished = false;

    // Fires when the accumulated time exceeds the delay; the excess is
    // dropped. A callback bound to no object is never called.
    void Update(float delta);
    void Reset() {
      timer = 0;
      enabled = true;
      finished = false;
    }
  };
  using TimerPtr = std::shared_ptr<Timer>;

  std::vector<TimerPtr> timers;

  static TimerPtr AddTimer(float timeDelay, const Action& action, bool looped = false, float startTimer = 0,
                           platform::Component* owner = nullptr);
  static void FinishMyTimers(platform::Component* mb);
  static bool FindTimer(const TimerPtr& timer);

  TimerPtr _AddTimer(float timeDelay, const Action& action, bool looped, float startTimer, platform::Component* owner);
  void _FinishMyTimers(platform::Component* mb);

  // Advances every timer by `delta` (the frame step does this).
  void Step(float delta);
  void Update() override;
};

}  // namespace havrik
