// Callbacks with identity, and ordered multicast events built from them.
//
// A Delegate is either a method bound to an object (Bind<&C::M>(obj)), a
// lambda (optionally tied to an object it acts for), or a free function.
// Two delegates are equal when they call the same method on the same
// object; copies of one lambda delegate are equal to each other. That
// identity is what lets subscribers replace their own subscription instead
// of adding a second one. An engine object's identity is its life token,
// not its address: a new object may be built where a destroyed one stood,
// and must not be taken for it.
//
// When the bound object is an engine object, the delegate keeps a handle to
// it and does nothing once that object is destroyed, so a forgotten
// subscription never calls into freed memory.
//
// Event keeps its handlers in order of addition and invokes a snapshot, so a
// handler that adds or removes handlers does not disturb the running call.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/object/object.h"

namespace havrik {

// Text form of an object a callback is bound to (log lines name it).
std::string DescribeTarget(const platform::EngineObject* object, const char* mangledType);

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
 public:
  Delegate() = default;

  // A method bound to an object.
  template <auto Method, class C>
  static Delegate Bind(C* object) {
    Delegate d;
    d.object_ = const_cast<void*>(static_cast<const void*>(object));
    d.thunk_ = [](void* o, void*, A... args) -> R { return (static_cast<C*>(o)->*Method)(std::forward<A>(args)...); };
    d.typeName_ = typeid(C).name();
    if constexpr (std::is_base_of_v<platform::EngineObject, C>) {
      d.life_.Reset(object);
      d.engineObject_ = true;
    }
    return d;
  }
  // A lambda or other callable; `target` is the object it acts for (may be
  // none). Equality is by identity of this delegate and its copies.
  template <class F>
  static Delegate Lambda(F&& f, const void* target = nullptr, const platform::EngineObject* engineTarget = nullptr) {
    Delegate d;
    d.fn_ = std::make_shared<std::function<R(A...)>>(std::forward<F>(f));
    d.object_ = const_cast<void*>(target ? target : static_cast<const void*>(engineTarget));
    d.thunk_ = [](void*, void* fn, A... args) -> R {
      return (*static_cast<std::function<R(A...)>*>(fn))(std::forward<A>(args)...);
    };
    d.typeName_ = "lambda";
    if (engineTarget) {
      d.life_.Reset(engineTarget);
      d.engineObject_ = true;
    }
    return d;
  }
  // A free function: bound to no object.
  static Delegate Function(R (*f)(A...)) {
    Delegate d;
    d.free_ = f;
    return d;
  }

  explicit operator bool() const { return thunk_ || free_; }
  // Bound to an object (a method, or a lambda; a free function is not).
  bool Bound() const { return thunk_ != nullptr; }
  // The engine object it is bound to, or null (also once it is destroyed).
  platform::EngineObject* TargetObject() const { return engineObject_ ? life_.GetObject() : nullptr; }
  // Bound to an engine object that has since been destroyed.
  bool TargetDestroyed() const { return engineObject_ && !life_; }
  std::string TargetText() const {
    if (!Bound()) return "null";
    return DescribeTarget(TargetObject(), typeName_);
  }

  // Calls it; a delegate whose engine object is gone, or an empty one, does
  // nothing and returns R{}.
  R operator()(A... args) const {
    if (thunk_) {
      if (engineObject_ && !life_) return R();
      return thunk_(object_, fn_.get(), std::forward<A>(args)...);
    }
    if (free_) return free_(std::forward<A>(args)...);
    return R();
  }

  bool operator==(const Delegate& o) const {
    return object_ == o.object_ && engineObject_ == o.engineObject_ && life_.SameTarget(o.life_) &&
           thunk_ == o.thunk_ && fn_ == o.fn_ && free_ == o.free_;
  }

 private:
  void* object_ = nullptr;
  R (*thunk_)(void*, void*, A...) = nullptr;
  R (*free_)(A...) = nullptr;
  std::shared_ptr<std::function<R(A...)>> fn_;
  platform::RefBase life_;
  bool engineObject_ = false;
  const char* typeName_ = "";
};

using Action = Delegate<void()>;

// Ordered multicast of argument-less handlers.
class Event {
 public:
  void Add(const Action& a) {
    auto next = std::make_shared<std::vector<Action>>(list_ ? *list_ : std::vector<Action>{});
    next->push_back(a);
    list_ = std::move(next);
  }
  // Removes the last subscription equal to `a` (the most recent one).
  void Remove(const Action& a) {
    if (!list_) return;
    for (size_t i = list_->size(); i-- > 0;) {
      if ((*list_)[i] == a) {
        auto next = std::make_shared<std::vector<Action>>(*list_);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        list_ = next->empty() ? nullptr : std::move(next);
        return;
      }
    }
  }
  void Clear() { list_.reset(); }
  bool HasHandlers() const { return list_ && !list_->empty(); }
  size_t Count() const { return list_ ? list_->size() : 0; }
  bool Contains(const Action& a) const {
    if (list_)
      for (const Action& x : *list_)
        if (x == a) return true;
    return false;
  }
  void Invoke() const {
    if (!list_) return;
    auto snapshot = list_;
    for (const Action& a : *snapshot) a();
  }

 private:
  std::shared_ptr<const std::vector<Action>> list_;
};

}  // namespace havrik
