// SingletonMono<T>: base of per-scene services reached as T::Instance().
//
// The first read after the cached instance died searches the loaded scenes
// for components of class T: exactly one is cached and returned; two or
// more is an error (logged on every read, none returned); none creates one
// on the SingletonHost's object. Later instances are not noticed while the
// cached one lives. Callers must tolerate a null result.
// SingletonMonoChangeable<T> also lets code replace the cached instance.
// The cache (`_instance`) is kept per engine (SingletonCache).
#pragma once
#include <string>

#include "havrik/core/dlog.h"
#include "havrik/core/singleton_cache.h"
#include "havrik/core/singleton_host.h"
#include "platform/core/engine.h"

namespace havrik {

namespace detail {
void ReportDuplicateSingleton();
void ReportNoEngine(const char* typeName);
}  // namespace detail

template <class T>
class SingletonMono : public platform::Component {
  RS_OBJECT_NAMED(SingletonMono, "SingletonMono", platform::Component)

 public:
  static T* Instance() {
    platform::RefBase* cache = SingletonCache::CurrentSlot<T>();
    if (!cache) {
      detail::ReportNoEngine(T::StaticType().name.c_str());
      return nullptr;
    }
    if (T* cached = static_cast<T*>(cache->GetObject())) return cached;
    auto found = platform::Engine::Current().FindObjectsOfType<T>();
    if (found.size() >= 2) {
      detail::ReportDuplicateSingleton();
      return nullptr;  // the cache holds nothing live, or the search would not run
    }
    if (found.size() == 1) {
      cache->Reset(found.front());
      return found.front();
    }
    SingletonHost* host = SingletonHost::Instance();
    if (!host) return nullptr;
    T* created = host->Object().template AddComponent<T>();
    cache->Reset(created);
    host->singletons.emplace_back(created);
    DLog::Log(T::StaticType().name + " is added to host", DLog::Level::Verbose, host, "Havrik");
    return created;
  }

 protected:
  // Replaces this engine's cached instance.
  static void _SetInstance(T* instance) {
    if (platform::RefBase* cache = SingletonCache::CurrentSlot<T>()) cache->Reset(instance);
  }
};

template <class T>
class SingletonMonoChangeable : public SingletonMono<T> {
  RS_OBJECT_NAMED(SingletonMonoChangeable, "SingletonMonoChangeable", SingletonMono<T>)

 public:
  static void SetInstance(T* instance) { SingletonMono<T>::_SetInstance(instance); }
};

}  // namespace havrik
