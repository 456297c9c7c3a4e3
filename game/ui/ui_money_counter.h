// The money read-outs as a player watches them: the shown money counts up
// to the money collected (a jump, as when the piñata drops and the money is
// set to the winning sum, is counted out over `countTime` seconds instead
// of shown at once), and the shown percentage is always that shown money's
// share of the piñata's winning sum, so the two chips count together. A
// fall of the money (a new level) is shown at once.
//
// Writes `shownMoney` and `shownPercentage`, which the chips' labels show;
// the winning sum comes from the scene's GameplayManager and its piñata
// (no piñata or no sum: 0%).
#pragma once
#include "havrik/blocks/typed_references.h"
#include "platform/object/component.h"

namespace game {

class UIMoneyCounter : public platform::Component {
  RS_OBJECT(UIMoneyCounter, platform::Component)

 public:
  havrik::IntegerReference money;
  havrik::IntegerReference shownMoney;
  havrik::IntegerReference shownPercentage;
  float countTime = 0.6f;  // seconds to count out any rise, in real time

  void VisitFields(platform::FieldVisitor& v) override;
  void OnEnable() override;
  void Update() override;

  // `money`'s share of `winSum` in whole per cent, truncated; 100 from the
  // winning sum cut to whole units on (the money the drop sets).
  static int32_t Percentage(int32_t money, float winSum);

 private:
  void Show(int32_t value);
  int32_t shown_ = 0;
  float gapRate_ = 0;  // units a second for the rise being counted
};

}  // namespace game
