// A reference to a number: its own float constant, or any float or integer
// variable. No change event. Writes to an integer variable truncate toward
// zero; a variable mode with no variable falls back to the constant.
//
// A float converts implicitly into a constant reference and the reference
// implicitly into its float value. The conversion to int stays explicit:
// with both implicit, `n + 1` or `n == 2` would be ambiguous; an implicit
// int read still works through the float (truncating toward zero).
#pragma once
#include <cstdint>

#include "havrik/blocks/number_variable.h"
#include "havrik/core/template_reference.h"
#include "havrik/core/variable_reference.h"

namespace havrik {

struct NumberReference : VariableReference {
  float constantValue = 0;
  platform::Ref<NumberVariable> variable;

  NumberReference() = default;
  explicit NumberReference(float value) : constantValue(value) {}
  template <ValueFor<float> U>
  NumberReference(U&& value) : constantValue(std::forward<U>(value)) {}  // NOLINT: implicit by design
  NumberReference(const NumberReference&) = default;
  NumberReference& operator=(const NumberReference&) = default;
  // Writing a value goes through SetValue; assigning would drop the mode.
  template <ValueFor<float> U>
  NumberReference& operator=(U&&) = delete;

  void VisitFields(platform::FieldVisitor& v) {
    VariableReference::VisitFields(v);
    v.Field("constantValue", constantValue);
    v.Field("variable", variable);
  }

  float Value() const {
    if (useMode == UseMode::useConstant) return constantValue;
    if (NumberVariable* var = variable.Get()) return var->GetFloat();
    ReportMissingVariable();
    return constantValue;
  }
  void SetValue(float v) {
    if (useMode != UseMode::useConstant) {
      if (NumberVariable* var = variable.Get()) {
        var->Set(v);
        return;
      }
      ReportMissingVariable();
    }
    constantValue = v;
  }
  operator float() const { return Value(); }  // NOLINT: implicit by design
  explicit operator int32_t() const { return static_cast<int32_t>(Value()); }

  IGeneratable* GetRef() const override { return variable.Get(); }
  void SetRef(IGeneratable* newRef) override { variable.Reset(dynamic_cast<NumberVariable*>(newRef)); }
  void SetData(const IGeneratableSlot& slotData) override {
    if (auto* other = dynamic_cast<const NumberReference*>(&slotData)) constantValue = other->constantValue;
  }
};

}  // namespace havrik
