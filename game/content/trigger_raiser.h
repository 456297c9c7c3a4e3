// Lets an event that carries an index raise one of a list of triggers, with
// this component as the author (so nothing is raised while it is disabled).
#pragma once
#include <vector>

#include "havrik/blocks/simple_trigger.h"
#include "platform/object/component.h"

namespace game {

class TriggerRaiser : public platform::Component {
  RS_OBJECT(TriggerRaiser, platform::Component)

 public:
  std::vector<platform::Ref<havrik::SimpleTrigger>> triggers;  // set in the inspector

  void VisitFields(platform::FieldVisitor& v) override;
  // An index outside the list raises nothing and is logged.
  void Activate(int n);
};

}  // namespace game
