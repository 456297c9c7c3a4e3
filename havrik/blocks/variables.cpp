// Registration of the variable classes and the limit rules of the smart
// variables.
#include "havrik/blocks/float_variable.h"
#include "havrik/blocks/integer_variable.h"
#include "havrik/blocks/smart_float_var.h"
#include "havrik/blocks/smart_integer_var.h"
#include "havrik/blocks/typed_variables.h"

namespace havrik {

RS_REGISTER(FloatVariable);
RS_REGISTER(IntegerVariable);
RS_REGISTER(BooleanVariable);
RS_REGISTER(ColorVariable);
RS_REGISTER(StringVariable);
RS_REGISTER(QuaternionVariable);
RS_REGISTER(Vector2Variable);
RS_REGISTER(Vector3Variable);
RS_REGISTER(SmartFloatVar);
RS_REGISTER(SmartIntegerVar);

void SmartFloatVar::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("maxValue", maxValue);
  v.Field("minValue", minValue);
  v.Field("onMaxHit", onMaxHit);
  v.Field("onMinHit", onMinHit);
}

// Both limits are read once up front, so a change to them during a raise does not affect this
// call.
void SmartFloatVar::SetValue(float v) {
  const float max = maxValue.Value();
  const float min = minValue.Value();
  if (v > max) {
    // With a trigger set, this method leaves `value` as it was and the raise is the only response;
    // the clamp applies only without one.
    if (SimpleTrigger* t = onMaxHit.Get())
      t->Raise(nullptr);
    else
      value = max;
  } else if (v < min) {
    if (SimpleTrigger* t = onMinHit.Get())
      t->Raise(nullptr);
    else
      value = min;
  } else {
    value = v;
  }
  // Invoked on every path, even when the stored value did not change.
  onChange.Invoke();
}

// With limits 10 and 30, a value of 15 gives 0.25.
float SmartFloatVar::GetPercentage() const {
  const float min = minValue.Value();
  return (value - min) / (maxValue.Value() - min);
}

void SmartIntegerVar::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("maxValue", maxValue);
  v.Field("minValue", minValue);
  v.Field("onMaxHit", onMaxHit);
  v.Field("onMinHit", onMinHit);
}

// The limits are not symmetric: with 0 to 10, setting 10 is stored without a raise, while setting
// 0 raises onMinHit.
void SmartIntegerVar::SetValue(int32_t v) {
  const int32_t max = maxValue.Value();
  const int32_t min = minValue.Value();
  if (v > max) {
    if (SimpleTrigger* t = onMaxHit.Get()) t->Raise(nullptr);
    // Unlike the float version, the clamp follows with or without a trigger, and overwrites
    // anything written to `value` during the raise.
    value = max;
  } else if (v > min) {
    value = v;
  } else {
    if (SimpleTrigger* t = onMinHit.Get()) t->Raise(nullptr);
    value = min;
  }
  onChange.Invoke();
}

float SmartIntegerVar::GetPercentage() const {
  const int32_t min = minValue.Value();
  // Both sides become float before dividing; integer division would turn 3 out of 4 into 0 instead
  // of 0.75.
  return static_cast<float>(value - min) / static_cast<float>(maxValue.Value() - min);
}

}  // namespace havrik
