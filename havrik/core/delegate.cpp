// Text forms of callback targets for log lines.
#include "havrik/core/delegate.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/object/type_info.h"

namespace havrik {

// Prefers the live object's name and class. Without an object, as when the target was destroyed,
// it falls back to the type name.
std::string DescribeTarget(const platform::EngineObject* object, const char* mangledType) {
  if (object) return object->Name() + " (" + object->Type().name + ")";
  if (!mangledType || !*mangledType) return "null";
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangledType, nullptr, nullptr, &status);
  std::string out = status == 0 && demangled ? demangled : mangledType;
  // The demangler allocates its result with malloc, so it is freed here after being copied into
  // out; freeing null does nothing.
  std::free(demangled);
  return out;
}

}  // namespace havrik
