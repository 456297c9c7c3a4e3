// A float variable kept within [minValue, maxValue]. Going past a limit
// raises that limit's trigger when one is assigned and then keeps the old
// value; with no trigger the value is clamped. Exactly min is in range.
// onChange fires on every set.
#pragma once
#include "havrik/blocks/simple_trigger.h"
#include "havrik/blocks/typed_references.h"

namespace havrik {

class SmartFloatVar : public FloatVariable {
  RS_OBJECT(SmartFloatVar, FloatVariable)

 public:
  FloatReference maxValue;
  FloatReference minValue;
  platform::Ref<SimpleTrigger> onMaxHit;
  platform::Ref<SimpleTrigger> onMinHit;

  void VisitFields(platform::FieldVisitor& v) override;
  void SetValue(float v) override;
  // (value - min) / (max - min); max == min gives a non-finite result.
  float GetPercentage() const;
};

}  // namespace havrik
