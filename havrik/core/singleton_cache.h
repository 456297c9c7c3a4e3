// The per-engine caches of the singleton lookups: one handle per service
// class (and further numbered handles a service may keep, such as the pool
// folders), kept by each engine, so that two engines alive at once (tests,
// tools, a bot beside a game) never answer from each other's scenes.
#pragma once
#include <typeindex>
#include <map>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/engine_system.h"
#include "platform/object/object.h"

namespace havrik {

class SingletonCache : public platform::EngineSystem {
 public:
  explicit SingletonCache(platform::Engine&) {}

  // Handle `index` of `type` in this engine (empty at first); index 0 is
  // the service instance itself.
  platform::RefBase& Slot(std::type_index type, int index = 0) { return slots_[{type, index}]; }

  // That slot in the current engine; null when no engine runs.
  template <class T>
  static platform::RefBase* CurrentSlot(int index = 0) {
    platform::Engine* engine = platform::Engine::CurrentOrNull();
    return engine ? &engine->System<SingletonCache>().Slot(typeid(T), index) : nullptr;
  }

 private:
  std::map<std::pair<std::type_index, int>, platform::RefBase> slots_;
};

}  // namespace havrik
