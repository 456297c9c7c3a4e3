// TriggersToTrigger: gathers many triggers into one: a raise of any trigger
// of `input` raises `output`, with this component as author.
#pragma once
#include <vector>

#include "havrik/blocks/simple_trigger.h"
#include "platform/object/component.h"

namespace havrik {

class TriggersToTrigger : public platform::Component {
  RS_OBJECT(TriggersToTrigger, platform::Component)

 public:
  std::vector<platform::Ref<SimpleTrigger>> input;
  platform::Ref<SimpleTrigger> output;

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override;

 private:
  void Relay();
};

}  // namespace havrik
