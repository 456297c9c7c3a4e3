/*
 * Turns two triggers into changes of one numeric variable: Start subscribes both handlers, and
 * each goes through Step, which writes the variable and then redraws its value.
 */
#include "game/ui/ui_number_tweaker.h"

#include "game/ui/invariant_number.h"

namespace game {

RS_REGISTER(UINumberTweaker);

void UINumberTweaker::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("tickAddition", tickAddition);
  v.Field("plusAction", plusAction);
  v.Field("minusAction", minusAction);
  v.Field("number", number);
  v.Field("numberText", numberText);
  v.Field("labelText", labelText);
}

void UINumberTweaker::Start() {
  if (auto* t = plusAction.Get()) t->AddCallback(this, havrik::Action::Bind<&UINumberTweaker::OnPlusPressed>(this));
  if (auto* t = minusAction.Get()) t->AddCallback(this, havrik::Action::Bind<&UINumberTweaker::OnMinusPressed>(this));
  if (!number) return;
  if (platform::UIText* t = labelText.Get()) t->text = number->Name();
  ShowNumber();
}

void UINumberTweaker::Step(float delta) {
  havrik::NumberVariable* n = number.Get();
  if (!n) return;
  n->Set(n->GetFloat() + delta);
  ShowNumber();
}

// Needs `number` set, which Start and Step check before calling. The value is read back from the
// variable, so the text shows what was stored rather than the computed sum.
void UINumberTweaker::ShowNumber() {
  if (platform::UIText* t = numberText.Get()) t->text = FormatInteger(number->GetInt());
}

}  // namespace game
