// SingletonMono<T>: base of per-scene services reached as T::Instance().
//
// The first read after the cached instance died searches the loaded scenes
// for components of class T: exactly one is cached and returned; two or
// more is an error (logged on every read, none returned); none creates one
// on the SingletonHost's object. Later instances are not noticed while the
// cached one lives. Callers must tolerate a null result.
// SingletonMonoChangeable<T> also lets code replace the cached instance.
#pragma once
#include <string>

#include "havrik/core/dlog.h"
#include "havrik/core/singleton_host.h"
#include "platform/engine.h"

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
    if (T* cached = _instance.Get()) return cached;
    platform::Engine* engine = platform::Engine::CurrentOrNull();
    if (!engine) {
      detail::ReportNoEngine(T::StaticType().name.c_str());
      return nullptr;
    }
    auto found = engine->FindObjectsOfType<T>();
    if (found.size() >= 2) {
      detail::ReportDuplicateSingleton();
      return _instance.Get();
    }
    if (found.size() == 1) {
      _instance.Reset(found.front());
      return found.front();
    }
    SingletonHost* host = SingletonHost::Instance();
    if (!host) return nullptr;
    T* created = host->Object().template AddComponent<T>();
    _instance.Reset(created);
    host->singletons.emplace_back(created);
    DLog::Log(T::StaticType().name + " is added to host", DLog::Level::Verbose, host, "Havrik");
    return created;
  }

 protected:
  static inline platform::Ref<T> _instance;
};

template <class T>
class SingletonMonoChangeable : public SingletonMono<T> {
  RS_OBJECT_NAMED(SingletonMonoChangeable, "SingletonMonoChangeable", SingletonMono<T>)

 public:
  static void SetInstance(T* instance) { SingletonMono<T>::_instance.Reset(instance); }
};

}  // namespace havrik
