// A reference record to a value of type T: its own constant, or a variable
// asset (the typed references below add the `variable` field).
//
// Reading Value gives the constant in constant mode, else the variable's
// value. Writing it in a variable mode writes the variable (whose handlers
// run); in constant mode it stores the constant and then runs this record's
// own onChange, so a handler reading the record sees the new constant.
// A variable mode with no variable assigned is a designer error: it is
// logged once and the constant stands in, for reads and writes.
#pragma once
#include <utility>

#include "havrik/core/delegate.h"
#include "havrik/core/variable_reference.h"

namespace havrik {

template <class T>
class TemplateReference : public VariableReference {
 public:
  using ValueType = T;
  using changed = Action;

  T constantValue{};
  Event onChange;

  TemplateReference() = default;
  explicit TemplateReference(T r) : constantValue(std::move(r)) {}
  virtual ~TemplateReference() = default;
  TemplateReference(const TemplateReference&) = default;
  TemplateReference& operator=(const TemplateReference&) = default;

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
  explicit operator T() const { return Value(); }

  virtual T GetVariableValue() const = 0;
  virtual void SetVariableValue(T val) = 0;
};

}  // namespace havrik
