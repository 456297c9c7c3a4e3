// An integer variable. Unlike FloatVariable, reads take the stored value
// directly and the reset to default goes through SetValue, so it notifies
// (and a SmartIntegerVar applies its limits).
#pragma once
#include "havrik/blocks/number_variable.h"
#include "platform/object/fields.h"

namespace havrik {

class IntegerVariable : public NumberVariable {
  RS_OBJECT(IntegerVariable, NumberVariable)

 public:
  using ValueType = int32_t;
  int32_t _defaultValue = 0;
  bool noDefault = false;

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("_defaultValue", _defaultValue);
    v.Field("value", value);
    v.Field("noDefault", noDefault);
  }

  int32_t Value() const { return value; }
  int32_t GetValue() const { return value; }
  virtual void SetValue(int32_t v) {
    value = v;
    onChange.Invoke();
  }
  void SetValueFrom(const IntegerVariable& other) { SetValue(other.Value()); }

  float GetFloat() const override { return static_cast<float>(value); }
  int32_t GetInt() const override { return value; }
  void Set(float f) override { SetValue(static_cast<int32_t>(f)); }
  void Set(int32_t i) override { SetValue(i); }

  void SaveDefault() override {
    if (!noDefault) _defaultValue = value;
  }
  void SetToDefault(bool) override {
    if (!noDefault) SetValue(_defaultValue);
  }
  int32_t StoredValue() const { return value; }

 protected:
  int32_t value = 0;
};

}  // namespace havrik
