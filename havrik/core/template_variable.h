// A variable asset holding one value of type T, its authored default and a
// change event. Every SetValue notifies, also when the value is unchanged;
// SetToDefault restores the default without notifying. Reads go through the
// virtual GetValue, so computed variables can supply their own value.
#pragma once
#include <string>

#include "havrik/core/script_obj_variable.h"
#include "havrik/core/value_type_name.h"
#include "platform/object/fields.h"

namespace havrik {

template <class T>
class TemplateVariable : public ScriptObj_Variable {
  RS_OBJECT_NAMED(TemplateVariable, std::string("TemplateVariable<") + ValueTypeName<T>() + ">", ScriptObj_Variable)

 public:
  using ValueType = T;

  T _defaultValue{};
  bool noDefault = false;

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("_defaultValue", _defaultValue);
    v.Field("value", value);
    v.Field("noDefault", noDefault);
  }

  T Value() const { return GetValue(); }
  virtual T GetValue() const { return value; }
  virtual void SetValue(T v) {
    value = std::move(v);
    onChange.Invoke();
  }
  // Takes the other variable's value (and so notifies).
  void SetValueFrom(const TemplateVariable& other) { SetValue(other.Value()); }

  void SaveDefault() override {
    if (!noDefault) _defaultValue = value;
  }
  void SetToDefault(bool) override {
    if (!noDefault) value = _defaultValue;
  }

  // The stored value, bypassing GetValue.
  const T& StoredValue() const { return value; }

 protected:
  T value{};
};

}  // namespace havrik
