/*
 * Start subscribes the same Relay to each input that is set, so Relay cannot tell which one was
 * raised; without an output it does nothing.
 */
#include "havrik/blocks/triggers_to_trigger.h"

namespace havrik {

RS_REGISTER(TriggersToTrigger);

void TriggersToTrigger::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("input", input);
  v.Field("output", output);
}

void TriggersToTrigger::Start() {
  for (const auto& t : input)
    if (t) t->AddCallback(this, Action::Bind<&TriggersToTrigger::Relay>(this));
}

void TriggersToTrigger::Relay() {
  if (SimpleTrigger* t = output.Get()) t->Raise(this);
}

}  // namespace havrik
