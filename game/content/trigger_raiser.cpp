/*
 * Turns an index into a raise of the trigger at that place, after checking it against the list.
 */
#include "game/content/trigger_raiser.h"

#include <string>

#include "platform/base/log.h"

namespace game {

RS_REGISTER(TriggerRaiser);

void TriggerRaiser::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("triggers", triggers);
}

void TriggerRaiser::Activate(int n) {
  // Checked while still signed, since -1 cast to size_t would become a huge index.
  if (n < 0 || n >= static_cast<int>(triggers.size())) {
    platform::Log::Error("trigger index " + std::to_string(n) + " outside the " + std::to_string(triggers.size()) +
                            " triggers",
                        this);
    return;
  }
  if (havrik::SimpleTrigger* t = triggers[static_cast<size_t>(n)].Get()) t->Raise(this);
}

}  // namespace game
