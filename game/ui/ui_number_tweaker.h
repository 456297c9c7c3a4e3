// A plus/minus control for a numeric variable on tuning screens: shows the
// variable's name and integer value and steps the value by `tickAddition`
// when `plusAction` or `minusAction` fires. The step goes through the
// variable's float setter, so an integer variable keeps the truncated sum.
#pragma once
#include "havrik/blocks/number_variable.h"
#include "havrik/blocks/simple_trigger.h"
#include "platform/object/component.h"
#include "platform/render/ui_text.h"

namespace game {

class UINumberTweaker : public platform::Component {
  RS_OBJECT(UINumberTweaker, platform::Component)

 public:
  float tickAddition = 0;
  platform::Ref<havrik::SimpleTrigger> plusAction;
  platform::Ref<havrik::SimpleTrigger> minusAction;
  platform::Ref<havrik::NumberVariable> number;
  platform::Ref<platform::UIText> numberText;
  platform::Ref<platform::UIText> labelText;

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override;
  void OnPlusPressed() { Step(tickAddition); }
  void OnMinusPressed() { Step(-tickAddition); }

 private:
  void Step(float delta);
  void ShowNumber();
};

}  // namespace game
