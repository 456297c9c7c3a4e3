#include "havrik/blocks/trigger_to_triggers.h"

namespace havrik {

RS_REGISTER(TriggerToTriggers);

void TriggerToTriggers::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("input", input);
  v.Field("output", output);
}

void TriggerToTriggers::Start() {
  if (SimpleTrigger* t = input.Get()) t->AddCallback(this, Action::Bind<&TriggerToTriggers::Relay>(this));
}

void TriggerToTriggers::Relay() {
  // A copy: a raised trigger's handler may edit this list.
  const std::vector<platform::Ref<SimpleTrigger>> targets = output;
  for (const auto& t : targets)
    if (t) t->Raise(this);
}

}  // namespace havrik
