// Base of everything the engine owns and hands out by reference: scene
// objects, components and data assets. References are `Ref<T>` handles that
// read as none once their target is destroyed.
//
// Each object owns a small life token; handles share it through an intrusive
// count. Destroying the object flags the token dead and frees the object,
// while the token itself lives on until the last handle lets go, so a handle
// never dangles and two handles compare by token, never by reused memory.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace platform {

struct TypeInfo;
class FieldVisitor;

struct LifeToken {
  class EngineObject* object = nullptr;  // null once destroyed
  uint32_t handles = 0;                  // live Ref count, plus one for the object
};

class EngineObject {
 public:
  EngineObject();
  virtual ~EngineObject();
  EngineObject(const EngineObject&) = delete;
  EngineObject& operator=(const EngineObject&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  uint64_t InstanceId() const { return id_; }
  // The id the next object made will get: unchanged means nothing was made.
  static uint64_t NextInstanceId();
  virtual const TypeInfo& Type() const = 0;
  // Root of the class chain (name "Object", no base).
  static const TypeInfo& StaticType();
  // Declares the designer-set fields, once, for loading, cloning and
  // inspection. Overrides call Super::VisitFields(v) first.
  virtual void VisitFields(FieldVisitor& v) { (void)v; }
  bool IsA(const TypeInfo& type) const;
  template <class T>
  bool IsA() const { return IsA(T::StaticType()); }

  LifeToken* Token() const { return token_; }

 private:
  std::string name_;
  uint64_t id_;
  LifeToken* token_;
};

void ReleaseToken(LifeToken* token);
inline void RetainToken(LifeToken* token) {
  if (token) ++token->handles;
}

// Untyped handle: what fields, the loader and clone remapping work with.
class RefBase {
 public:
  RefBase() = default;
  explicit RefBase(const EngineObject* object) : token_(object ? object->Token() : nullptr) {
    RetainToken(token_);
  }
  RefBase(const RefBase& other) : token_(other.token_) { RetainToken(token_); }
  RefBase(RefBase&& other) noexcept : token_(std::exchange(other.token_, nullptr)) {}
  RefBase& operator=(const RefBase& other) {
    if (token_ != other.token_) {
      RetainToken(other.token_);
      ReleaseToken(token_);
      token_ = other.token_;
    }
    return *this;
  }
  RefBase& operator=(RefBase&& other) noexcept {
    if (this != &other) {
      ReleaseToken(token_);
      token_ = std::exchange(other.token_, nullptr);
    }
    return *this;
  }
  ~RefBase() { ReleaseToken(token_); }

  EngineObject* GetObject() const { return token_ ? token_->object : nullptr; }
  void Reset(const EngineObject* object = nullptr) { *this = RefBase(object); }
  explicit operator bool() const { return GetObject() != nullptr; }
  // Identity: same target, even after it was destroyed.
  bool SameTarget(const RefBase& other) const { return token_ == other.token_; }
  bool WasSet() const { return token_ != nullptr; }

 private:
  LifeToken* token_ = nullptr;
};

// Typed handle. Reads as null once the target is destroyed.
template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const T* object) : RefBase(object) {}
  template <class U>
    requires std::is_base_of_v<T, U>
  Ref(const Ref<U>& other) : RefBase(other.Get()) {}

  T* Get() const { return static_cast<T*>(GetObject()); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
};

}  // namespace platform
