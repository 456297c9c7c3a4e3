// Placed on an interface element: turns a touch that starts on it into a
// raise of `reactOnPress` and a touch that ends on it into a raise of
// `reactOnOut`, with itself as the author. Driven by UIClickerHost.
#pragma once
#include "havrik/blocks/simple_trigger.h"
#include "platform/object/component.h"
#include "platform/input/input.h"

namespace game {

class UIClickerReciever : public platform::Component {
  RS_OBJECT(UIClickerReciever, platform::Component)

 public:
  platform::Ref<havrik::SimpleTrigger> reactOnPress;
  platform::Ref<havrik::SimpleTrigger> reactOnOut;

  void VisitFields(platform::FieldVisitor& v) override;
  // True when a trigger for the phase is set and was raised; false with no
  // trigger or for phases other than Began and Ended.
  bool React(platform::TouchPhase phase);
};

}  // namespace game
