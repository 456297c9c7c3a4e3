/*
 * Finds the scene object that carries per-scene services, logs failed service lookups, and pushes
 * the host's filter list into the log.
 */
#include "havrik/core/singleton_host.h"

#include "havrik/core/dlog.h"
#include "havrik/core/singleton_cache.h"
#include "havrik/core/singleton_mono.h"
#include "platform/core/engine.h"

namespace havrik {

RS_REGISTER(SingletonHost);

namespace detail {
void ReportDuplicateSingleton() {
  DLog::Error(
      "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopening the scene "
      "might fix it.",
      DLog::Level::Critical, "Havrik");
}
void ReportNoEngine(const char* typeName) {
  DLog::Error(std::string("[Singleton] No engine is running; ") + typeName + " cannot be found",
              DLog::Level::Critical, "Havrik");
}
}  // namespace detail

// Searches the scene only while this engine's slot is empty. A non-null slot also means an engine
// runs, so Engine::Current() is reached only then; with no engine the null slot ends in the same
// error.
SingletonHost* SingletonHost::Instance() {
  platform::RefBase* cache = SingletonCache::CurrentSlot<SingletonHost>();
  if (cache && !*cache) cache->Reset(platform::Engine::Current().FindObjectOfType<SingletonHost>());
  SingletonHost* host = cache ? static_cast<SingletonHost*>(cache->GetObject()) : nullptr;
  if (!host)
    DLog::Error(
        "[Singleton] Something went really wrong  - there is no singletonHost, find it and activate it (or create "
        "one)",
        DLog::Level::Critical, "Havrik");
  return host;
}

// Overwrites the log's whole list, so a change made there directly lasts only until the host's
// next Update.
void SingletonHost::CopyFilter() { DLog::ignoreFilter = ignoreFilter; }

}  // namespace havrik
