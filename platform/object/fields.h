// The field visitor: every component and asset class declares its designer
// fields once, in VisitFields, and that one declaration drives scene and
// asset loading, clone copying with reference remapping, saving and
// inspection. No class writes its own copy or load code.
//
//   void VisitFields(FieldVisitor& v) override {
//     Super::VisitFields(v);
//     v.Field("speed", speed);
//     v.Field("target", target);   // Ref<SceneObject>, Ref<SomeComponent>, Ref<SomeAsset>
//   }
//
// Supported field types: bool, int32_t, uint32_t, float, double, std::string,
// glm::vec2/3/4, glm::quat, Color, Curve, Gradient, LayerMask, Ref<T>,
// enums (named with RS_ENUM_NAMES, otherwise stored as integers), records
// (any struct with a VisitFields(FieldVisitor&) member) and std::vector of
// any of these.
#pragma once
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/base/color.h"
#include "platform/base/curve.h"
#include "platform/object/object.h"
#include "platform/object/type_info.h"

namespace platform {

// Bit mask over the 32 named layers.
struct LayerMask {
  uint32_t value = 0;
  constexpr LayerMask() = default;
  constexpr explicit LayerMask(uint32_t v) : value(v) {}
  constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
  bool operator==(const LayerMask&) const = default;
};

enum class FieldKind {
  Bool, Int, UInt, Float, Double, String, Vec2, Vec3, Vec4, Quat,
  Color, Curve, Gradient, LayerMask, Ref, Enum, Record, List
};

class FieldVisitor;
struct FieldRef;

struct ListOps {
  size_t (*size)(void* list);
  void (*resize)(void* list, size_t n);
  FieldRef (*element)(void* list, size_t i);
};

struct EnumInfo {
  std::vector<std::pair<std::string, int>> names;
  const std::string* NameOf(int value) const {
    for (auto& [n, v] : names)
      if (v == value) return &n;
    return nullptr;
  }
  const int* ValueOf(std::string_view name) const {
    for (auto& [n, v] : names)
      if (n == name) return &v;
    return nullptr;
  }
};

struct EnumOps {
  const EnumInfo* info;  // null when the enum has no names
  int (*get)(void*);
  void (*set)(void*, int);
};

// A type-erased view of one field.
struct FieldRef {
  FieldKind kind{};
  void* ptr = nullptr;
  const TypeInfo* refType = nullptr;  // Ref: class the target must derive from
  const ListOps* list = nullptr;      // List
  void (*visitRecord)(void*, FieldVisitor&) = nullptr;  // Record
  const EnumOps* enumOps = nullptr;   // Enum
  // Record: the record seen as an interface of a layer above (null when it
  // does not implement it), for records with a member
  // `void* AsInterface(const std::type_info&)`; null for other records.
  void* (*recordInterface)(void*, const std::type_info&) = nullptr;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Visit(std::string_view name, const FieldRef& field) = 0;

  template <class T>
  void Field(std::string_view name, T& value);
};

template <class E>
struct EnumNames {
  static const EnumInfo* Get() { return nullptr; }
};

// Names an enum's values for data files: RS_ENUM_NAMES(MyEnum, {"A", 0}, {"B", 1})
#define RS_ENUM_NAMES(Enum, ...)                                    \
  template <>                                                       \
  struct platform::EnumNames<Enum> {                                \
    static const ::platform::EnumInfo* Get() {                      \
      static const ::platform::EnumInfo info{{__VA_ARGS__}};        \
      return &info;                                                 \
    }                                                               \
  }

namespace detail {
template <class T>
concept HasVisitFields = requires(T& t, FieldVisitor& v) { t.VisitFields(v); };
template <class T>
concept HasAsInterface = requires(T& t, const std::type_info& i) {
  { t.AsInterface(i) } -> std::same_as<void*>;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
}  // namespace detail

template <class T>
FieldRef MakeFieldRef(T& value);

namespace detail {
template <class V>
const ListOps* ListOpsFor() {
  static const ListOps ops{
      [](void* l) { return static_cast<V*>(l)->size(); },
      [](void* l, size_t n) { static_cast<V*>(l)->resize(n); },
      [](void* l, size_t i) { return MakeFieldRef((*static_cast<V*>(l))[i]); }};
  return &ops;
}
template <class E>
const EnumOps* EnumOpsFor() {
  static const EnumOps ops{
      EnumNames<E>::Get(),
      [](void* p) { return static_cast<int>(*static_cast<E*>(p)); },
      [](void* p, int v) { *static_cast<E*>(p) = static_cast<E>(v); }};
  return &ops;
}
}  // namespace detail

template <class T>
FieldRef MakeFieldRef(T& value) {
  FieldRef f;
  f.ptr = &value;
  if constexpr (std::is_same_v<T, bool>) f.kind = FieldKind::Bool;
  else if constexpr (std::is_same_v<T, int32_t>) f.kind = FieldKind::Int;
  else if constexpr (std::is_same_v<T, uint32_t>) f.kind = FieldKind::UInt;
  else if constexpr (std::is_same_v<T, float>) f.kind = FieldKind::Float;
  else if constexpr (std::is_same_v<T, double>) f.kind = FieldKind::Double;
  else if constexpr (std::is_same_v<T, std::string>) f.kind = FieldKind::String;
  else if constexpr (std::is_same_v<T, glm::vec2>) f.kind = FieldKind::Vec2;
  else if constexpr (std::is_same_v<T, glm::vec3>) f.kind = FieldKind::Vec3;
  else if constexpr (std::is_same_v<T, glm::vec4>) f.kind = FieldKind::Vec4;
  else if constexpr (std::is_same_v<T, glm::quat>) f.kind = FieldKind::Quat;
  else if constexpr (std::is_same_v<T, Color>) f.kind = FieldKind::Color;
  else if constexpr (std::is_same_v<T, Curve>) f.kind = FieldKind::Curve;
  else if constexpr (std::is_same_v<T, Gradient>) f.kind = FieldKind::Gradient;
  else if constexpr (std::is_same_v<T, LayerMask>) f.kind = FieldKind::LayerMask;
  else if constexpr (detail::IsRef<T>::value) {
    f.kind = FieldKind::Ref;
    f.ptr = static_cast<RefBase*>(&value);
    f.refType = &detail::IsRef<T>::Target::StaticType();
  } else if constexpr (std::is_enum_v<T>) {
    f.kind = FieldKind::Enum;
    f.enumOps = detail::EnumOpsFor<T>();
  } else if constexpr (detail::IsVector<T>::value) {
    f.kind = FieldKind::List;
    f.list = detail::ListOpsFor<T>();
  } else if constexpr (detail::HasVisitFields<T>) {
    f.kind = FieldKind::Record;
    f.visitRecord = [](void* p, FieldVisitor& v) { static_cast<T*>(p)->VisitFields(v); };
    if constexpr (detail::HasAsInterface<T>)
      f.recordInterface = [](void* p, const std::type_info& i) { return static_cast<T*>(p)->AsInterface(i); };
  } else {
    static_assert(sizeof(T) == 0, "unsupported field type");
  }
  return f;
}

template <class T>
void FieldVisitor::Field(std::string_view name, T& value) {
  Visit(name, MakeFieldRef(value));
}

// Collects the fields of an object or record into a flat list.
class FieldCollector : public FieldVisitor {
 public:
  struct Entry {
    std::string_view name;
    FieldRef field;
  };
  void Visit(std::string_view name, const FieldRef& field) override { entries.push_back({name, field}); }
  std::vector<Entry> entries;
};

// Looks up a field by name ("a.b" reaches into records); null ptr when absent.
FieldRef FindField(EngineObject& object, std::string_view path);

// Maps references of a copied hierarchy to the copy's counterparts.
class RefRemap {
 public:
  virtual ~RefRemap() = default;
  // Returns the replacement target, or the original when it is not remapped.
  virtual EngineObject* Map(EngineObject* original) const = 0;
};

// Copies every declared field of `from` into `to` (same class), remapping
// references through `remap` when given.
void CopyFields(EngineObject& from, EngineObject& to, const RefRemap* remap = nullptr);
void CopyField(const FieldRef& from, const FieldRef& to, const RefRemap* remap);

}  // namespace platform
