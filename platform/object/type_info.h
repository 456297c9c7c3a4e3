// Run-time class information: a class name, its base class and a factory.
// Every component and asset class declares itself with RS_OBJECT(Class, Base)
// in its body and RS_REGISTER(Class) in one .cpp file; the registry then
// finds classes by name (scene and asset loading) and answers "is this class
// derived from that one" (finding components of a class).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class EngineObject;

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  // Makes a default instance; null for abstract classes.
  EngineObject* (*create)() = nullptr;

  bool IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
      if (t == &other) return true;
    return false;
  }
};

class TypeRegistry {
 public:
  static void Add(const TypeInfo& type);
  static const TypeInfo* Find(std::string_view name);
  static const std::vector<const TypeInfo*>& All();
};

namespace detail {
template <class T>
EngineObject* CreateInstance() {
  if constexpr (std::is_abstract_v<T>)
    return nullptr;
  else
    return new T();
}
struct TypeRegistrar {
  explicit TypeRegistrar(const TypeInfo& type) { TypeRegistry::Add(type); }
};
}  // namespace detail

}  // namespace platform

// Declares the class's type information. `Base` is the nearest registered base.
#define RS_OBJECT(Class, Base)                                                       \
 public:                                                                            \
  using Super = Base;                                                               \
  static const ::platform::TypeInfo& StaticType() {                                 \
    static const ::platform::TypeInfo info{#Class, &Base::StaticType(),             \
                                           &::platform::detail::CreateInstance<Class>}; \
    return info;                                                                    \
  }                                                                                 \
  const ::platform::TypeInfo& Type() const override { return StaticType(); }       \
                                                                                    \
 private:

// Same, with an explicit registry name (for template instantiations).
#define RS_OBJECT_NAMED(Class, Name, Base)                                           \
 public:                                                                            \
  using Super = Base;                                                               \
  static const ::platform::TypeInfo& StaticType() {                                 \
    static const ::platform::TypeInfo info{Name, &Base::StaticType(),               \
                                           &::platform::detail::CreateInstance<Class>}; \
    return info;                                                                    \
  }                                                                                 \
  const ::platform::TypeInfo& Type() const override { return StaticType(); }       \
                                                                                    \
 private:

#define RS_CONCAT_INNER(a, b) a##b
#define RS_CONCAT(a, b) RS_CONCAT_INNER(a, b)
// Adds the class to the registry by name; place once in a .cpp file.
#define RS_REGISTER(...)                                                             \
  static const ::platform::detail::TypeRegistrar RS_CONCAT(rsRegistrar_, __COUNTER__){ \
      __VA_ARGS__::StaticType()}
