// An integer variable kept within [minValue, maxValue]. Unlike the float
// one it always clamps, raising the limit's trigger first when one is
// assigned, and exactly min counts as reaching the lower limit. onChange
// fires on every set.
#pragma once
#include "havrik/blocks/simple_trigger.h"
#include "havrik/blocks/typed_references.h"

namespace havrik {

class SmartIntegerVar : public IntegerVariable {
  RS_OBJECT(SmartIntegerVar, IntegerVariable)

 public:
  IntegerReference maxValue;
  IntegerReference minValue;
  platform::Ref<SimpleTrigger> onMaxHit;
  platform::Ref<SimpleTrigger> onMinHit;

  void VisitFields(platform::FieldVisitor& v) override;
  void SetValue(int32_t v) override;
  // Differences formed in integers, divided as floats.
  float GetPercentage() const;
};

}  // namespace havrik
