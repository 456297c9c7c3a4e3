// Stepped routines: started from a component, resumed in the frame order
// (after the frame ticks, or at the end of the frame), dropped when their
// owner goes or its object is deactivated.
#include "platform/core/engine.h"

#include "platform/base/log.h"

namespace platform {

void Routine::promise_type::unhandled_exception() {
  Log::Error("a stepped routine threw an exception; it was stopped");
}

void Engine::StartRoutine(Component& owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return;
  h.resume();  // run to the first suspension, like a plain call
  if (h.done()) {
    h.destroy();
    return;
  }
  routines_.push_back({h, Ref<Component>(&owner)});
}

void Engine::StopRoutines(Component& owner) {
  for (auto& r : routines_)
    if (r.owner == &owner) r.owner = nullptr;
}

void Engine::ResumeRoutines(bool endOfFrame) {
  // Routines started while resuming wait for the next turn.
  size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineEntry& r = routines_[i];
    if (!r.handle) continue;
    Component* owner = r.owner.Get();
    if (!owner || owner->DestroyPending() || !owner->Object().ActiveInHierarchy()) {
      r.handle.destroy();
      r.handle = {};
      continue;
    }
    auto& p = r.handle.promise();
    bool ready = false;
    switch (p.wait) {
      case RoutineWait::EndOfFrame: ready = endOfFrame; break;
      case RoutineWait::NextFrame: ready = !endOfFrame; break;
      case RoutineWait::Seconds:
        if (!endOfFrame) {
          p.seconds -= time_.deltaTime_;
          ready = p.seconds <= 0;
        }
        break;
      case RoutineWait::Until: ready = !endOfFrame && p.until && p.until(); break;
    }
    if (!ready) continue;
    Routine::Handle h = r.handle;
    h.resume();
    if (h.done()) {
      h.destroy();
      routines_[i].handle = {};
    }
  }
  std::erase_if(routines_, [](const RoutineEntry& r) { return !r.handle; });
}

}  // namespace platform
