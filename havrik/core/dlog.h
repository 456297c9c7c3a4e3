// DLog: the program's one logging entry point, on top of the engine log.
//
// Every message has a verbosity level, an optional category tag (the
// filter) and an optional context object. Messages above `currentLevel`, or
// whose tag or level name is in `ignoreFilter`, are dropped before any text
// is built; the rest are decorated with their tag and, except for critical
// errors, a trailing command line for an external log console:
//   #TAG# message (context)\nCPAPI:{"cmd":"Filter" "name":"Normal"}
// Only `Error` at level Critical becomes an engine error entry, written
// bare. `Watch` publishes a named live value to the console.
//
// State is static and main-thread only. The scene's SingletonHost copies its
// ignore list into `ignoreFilter` every frame.
#pragma once
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/object/object.h"

namespace havrik {

class DLog {
 public:
  enum class Level : int32_t { None = 0, Critical = 1, Normal = 2, Verbose = 3, UltraVerbose = 4 };

  // The most talkative level still written.
  static inline Level currentLevel = Level::Normal;
  // Fallback context when neither the call nor the message names one.
  static inline platform::RefBase currentContext;
  // Tags and level names to suppress; no list disables the category filter.
  static inline std::optional<std::vector<std::string>> ignoreFilter;

  static const char* LevelName(Level level);

  template <class T>
  static void Log(const T& o) { Emit(o, Level::Normal, nullptr, {}, true); }
  template <class T>
  static void Log(const T& o, const platform::EngineObject* context) { Emit(o, Level::Normal, context, {}, true); }
  template <class T>
  static void Log(const T& o, Level level, const platform::EngineObject* context) { Emit(o, level, context, {}, true); }
  template <class T>
  static void Log(const T& o, Level level, std::string_view filter) { Emit(o, level, nullptr, filter, true); }
  template <class T>
  static void Log(const T& o, Level level, const platform::EngineObject* context, std::string_view filter) {
    Emit(o, level, context, filter, true);
  }

  template <class T>
  static void Error(const T& o) { Emit(o, Level::Normal, nullptr, {}, false); }
  template <class T>
  static void Error(const T& o, const platform::EngineObject* context) { Emit(o, Level::Normal, context, {}, false); }
  template <class T>
  static void Error(const T& o, Level level, const platform::EngineObject* context) { Emit(o, level, context, {}, false); }
  template <class T>
  static void Error(const T& o, Level level, std::string_view filter) { Emit(o, level, nullptr, filter, false); }
  template <class T>
  static void Error(const T& o, Level level, const platform::EngineObject* context, std::string_view filter) {
    Emit(o, level, context, filter, false);
  }

  // Writes `text`, a line feed and the watch command naming `watchName`.
  template <class T>
  static void Watch(const T& text, std::string_view watchName, const platform::EngineObject* context = nullptr) {
    WriteWatch(ToText(text), watchName, context);
  }

  // The last text published under each watch name, in first-published order.
  static const std::vector<std::pair<std::string, std::string>>& Watched() { return watched_; }

  // Text form of any message value; engine objects read "name (Class)".
  template <class T>
  static std::string ToText(const T& o) {
    using D = std::decay_t<T>;
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      return std::string(std::string_view(o));
    } else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<platform::EngineObject, std::remove_cv_t<std::remove_pointer_t<D>>>) {
      return ObjectText(o);
    } else if constexpr (std::is_base_of_v<platform::EngineObject, D>) {
      return ObjectText(&o);
    } else if constexpr (std::is_same_v<D, bool>) {
      return o ? "True" : "False";
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
      return {};
    } else {
      std::ostringstream s;
      s << o;
      return s.str();
    }
  }
  static std::string ObjectText(const platform::EngineObject* o);

 private:
  template <class T>
  static void Emit(const T& o, Level level, const platform::EngineObject* context, std::string_view filter, bool log) {
    if (level > currentLevel) return;  // the only cost of a dropped message
    const platform::EngineObject* self = nullptr;
    using D = std::decay_t<T>;
    if constexpr (std::is_pointer_v<D> && std::is_base_of_v<platform::EngineObject, std::remove_cv_t<std::remove_pointer_t<D>>>)
      self = o;
    else if constexpr (std::is_base_of_v<platform::EngineObject, D>)
      self = &o;
    if (Ignored(level, filter)) return;
    _Log(ToText(o), self, level, context, filter, log);
  }
  static bool Ignored(Level level, std::string_view filter);
  static void _Log(const std::string& message, const platform::EngineObject* self, Level level,
                   const platform::EngineObject* context, std::string_view additionalFilter, bool log);
  static void WriteWatch(const std::string& text, std::string_view watchName, const platform::EngineObject* context);
  static inline std::vector<std::pair<std::string, std::string>> watched_;
};

}  // namespace havrik
