/*
 * Picks the trigger that matches the touch phase and raises it with this component as author; an
 * unset trigger or another phase leaves the touch unanswered.
 */
#include "game/input/ui_clicker_reciever.h"

namespace game {

RS_REGISTER(UIClickerReciever);

void UIClickerReciever::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("reactOnPress", reactOnPress);
  v.Field("reactOnOut", reactOnOut);
}

bool UIClickerReciever::React(platform::TouchPhase phase) {
  havrik::SimpleTrigger* t = nullptr;
  if (phase == platform::TouchPhase::Ended) t = reactOnOut.Get();
  else if (phase == platform::TouchPhase::Began) t = reactOnPress.Get();
  if (!t) return false;
  t->Raise(this);
  return true;
}

}  // namespace game
