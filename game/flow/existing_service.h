// ExistingService<T>(): the scene's per-scene service of class T when the
// scene has one, without the singleton access's fallback of creating one on
// the host. Game code that needs a scene's own rig, manager or store uses
// it, so a scene that lacks the service reads none instead of a blank one.
#pragma once
#include "havrik/core/singleton_cache.h"
#include "platform/core/engine.h"

namespace game {

template <class T>
T* ExistingService() {
  if (platform::RefBase* cache = havrik::SingletonCache::CurrentSlot<T>())
    if (T* cached = static_cast<T*>(cache->GetObject())) return cached;
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine || engine->FindObjectsOfType<T>().empty()) return nullptr;
  return T::Instance();
}

}  // namespace game
