// The variable half shared by every typed reference: the `variable` field
// of class V and the slot operations over it. A variable mode with no
// variable falls back to the constant (logged once).
#pragma once
#include "havrik/core/template_reference.h"
#include "platform/object/object.h"

namespace havrik {

template <class T, class V, class Self>
class TypedReference : public TemplateReference<T> {
 public:
  using VariableType = V;
  platform::Ref<V> variable;

  TypedReference() = default;
  using TemplateReference<T>::TemplateReference;
  using TemplateReference<T>::operator=;

  void VisitFields(platform::FieldVisitor& v) {
    TemplateReference<T>::VisitFields(v);
    v.Field("variable", variable);
  }

  T GetVariableValue() const override {
    if (V* var = variable.Get()) return var->Value();
    this->ReportMissingVariable();
    return this->constantValue;
  }
  void SetVariableValue(T val) override {
    if (V* var = variable.Get()) {
      var->SetValue(std::move(val));
      return;
    }
    this->ReportMissingVariable();
    this->constantValue = std::move(val);
  }

  IGeneratable* GetRef() const override { return variable.Get(); }
  void SetRef(IGeneratable* newRef) override { variable.Reset(dynamic_cast<V*>(newRef)); }
  void SetData(const IGeneratableSlot& slotData) override {
    if (auto* other = dynamic_cast<const Self*>(&slotData)) this->constantValue = other->constantValue;
  }
};

}  // namespace havrik
