// The per-engine caches of the singleton lookups: one handle per service
// class, kept by each engine, so that two engines alive at once (tests,
// tools, a bot beside a game) never answer from each other's scenes.
#pragma once
#include <typeindex>
#include <unordered_map>

#include "platform/engine.h"
#include "platform/engine_system.h"
#include "platform/object.h"

namespace havrik {

class SingletonCache : public platform::EngineSystem {
 public:
  explicit SingletonCache(platform::Engine&) {}

  // The cache of `type` in this engine (empty at first).
  platform::RefBase& Slot(std::type_index type) { return slots_[type]; }

  // The slot of T in the current engine; null when no engine runs.
  template <class T>
  static platform::RefBase* CurrentSlot() {
    platform::Engine* engine = platform::Engine::CurrentOrNull();
    return engine ? &engine->System<SingletonCache>().Slot(typeid(T)) : nullptr;
  }

 private:
  std::unordered_map<std::type_index, platform::RefBase> slots_;
};

}  // namespace havrik
