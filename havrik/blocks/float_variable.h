// A float variable. Reads go through the virtual GetValue (computed
// variables supply their own); the reset to default is silent.
#pragma once
#include "havrik/blocks/number_variable.h"
#include "platform/object/fields.h"

namespace havrik {

// A computed subclass overrides GetValue, so Value, GetFloat and GetInt follow it, while the
// default handling and StoredValue keep to the stored number.
class FloatVariable : public NumberVariable {
  RS_OBJECT(FloatVariable, NumberVariable)

 public:
  using ValueType = float;
  float _defaultValue = 0;
  bool noDefault = false;

  void VisitFields(platform::FieldVisitor& v) override {
    Super::VisitFields(v);
    v.Field("_defaultValue", _defaultValue);
    v.Field("value", value);
    v.Field("noDefault", noDefault);
  }

  float Value() const { return GetValue(); }
  virtual float GetValue() const { return value; }
  virtual void SetValue(float v) {
    // Stored before the event, so a listener that reads the variable sees the new number. Equal
    // values are not filtered out: every call notifies.
    value = v;
    onChange.Invoke();
  }
  void SetValueFrom(const FloatVariable& other) { SetValue(other.Value()); }

  float GetFloat() const override { return GetValue(); }
  // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
  int32_t GetInt() const override { return static_cast<int32_t>(GetValue()); }
  void Set(float f) override { SetValue(f); }
  void Set(int32_t i) override { SetValue(static_cast<float>(i)); }

  void SaveDefault() override {
    // With noDefault set, saving and resetting both do nothing.
    if (!noDefault) _defaultValue = value;
  }
  void SetToDefault(bool) override {
    if (!noDefault) value = _defaultValue;
  }
  float StoredValue() const { return value; }

 protected:
  float value = 0;
};

}  // namespace havrik
