// A reference record to a value of type T: its own constant, or a variable
// asset (the typed references below add the `variable` field).
//
// Reading Value gives the constant in constant mode, else the variable's
// value. Writing it in a variable mode writes the variable (whose handlers
// run); in constant mode it stores the constant and then runs this record's
// own onChange, so a handler reading the record sees the new constant.
// A variable mode with no variable assigned is a designer error: it is
// logged once and the constant stands in, for reads and writes.
//
// A reference converts implicitly to its value, and a value converts
// implicitly into a constant reference, but only without narrowing: a
// double, an int or a pointer does not quietly become a float or a bool
// reference. Assigning a value to a reference is refused at compile time:
// it would replace the whole record (mode and variable included) where the
// writer most likely meant SetValue.
#pragma once
#include <concepts>
#include <type_traits>
#include <utility>

#include "havrik/core/delegate.h"
#include "havrik/core/variable_reference.h"

namespace havrik {

// U converts implicitly to T without narrowing (no explicit constructor of
// T is borrowed, so a float never becomes a vector), and is not itself a
// reference record (copies of records keep their own constructors).
template <class U, class T>
concept ValueFor = !std::is_base_of_v<VariableReference, std::remove_cvref_t<U>> && std::convertible_to<U, T> &&
                   requires(U&& u) { T{std::forward<U>(u)}; };

template <class T>
class TemplateReference : public VariableReference {
 public:
  using ValueType = T;
  using changed = Action;

  T constantValue{};
  Event onChange;

  TemplateReference() = default;
  explicit TemplateReference(T r) : constantValue(std::move(r)) {}
  template <ValueFor<T> U>
  TemplateReference(U&& r) : constantValue(std::forward<U>(r)) {}  // NOLINT: implicit by design
  virtual ~TemplateReference() = default;
  TemplateReference(const TemplateReference&) = default;
  TemplateReference& operator=(const TemplateReference&) = default;
  template <ValueFor<T> U>
  TemplateReference& operator=(U&&) = delete;

  void VisitFields(platform::FieldVisitor& v) {
    VariableReference::VisitFields(v);
    v.Field("constantValue", constantValue);
  }

  T Value() const {
    if (useMode == UseMode::useConstant) return constantValue;
    return GetVariableValue();
  }
  void SetValue(T v) {
    if (useMode == UseMode::useConstant) {
      constantValue = std::move(v);
      onChange.Invoke();
      return;
    }
    SetVariableValue(std::move(v));
  }
  operator T() const { return Value(); }  // NOLINT: implicit by design

  virtual T GetVariableValue() const = 0;
  virtual void SetVariableValue(T val) = 0;
};

}  // namespace havrik
