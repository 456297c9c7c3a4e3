// TriggerToTriggers: fans one trigger out: each raise of `input` raises
// every trigger of `output`, in list order, with this component as author.
#pragma once
#include <vector>

#include "havrik/blocks/simple_trigger.h"
#include "platform/object/component.h"

namespace havrik {

class TriggerToTriggers : public platform::Component {
  RS_OBJECT(TriggerToTriggers, platform::Component)

 public:
  platform::Ref<SimpleTrigger> input;
  std::vector<platform::Ref<SimpleTrigger>> output;

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override;

 private:
  void Relay();
};

}  // namespace havrik
