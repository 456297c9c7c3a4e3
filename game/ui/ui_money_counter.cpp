#include "game/ui/ui_money_counter.h"

#include <algorithm>
#include <cmath>

#include "game/flow/gameplay_manager.h"
#include "game/play/pinjatta_script.h"
#include "platform/core/engine.h"

namespace game {

RS_REGISTER(UIMoneyCounter);

void UIMoneyCounter::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("money", money);
  v.Field("shownMoney", shownMoney);
  v.Field("shownPercentage", shownPercentage);
  v.Field("countTime", countTime);
}

int32_t UIMoneyCounter::Percentage(int32_t money, float winSum) {
  if (!(winSum > 0) || money <= 0) return 0;
  // The drop sets the money to the winning sum cut to whole units: that much
  // is all of it.
  if (money >= std::floor(winSum)) return 100;
  const double share = std::min(1.0, static_cast<double>(money) / winSum);
  return static_cast<int32_t>(share * 100.0);
}

void UIMoneyCounter::OnEnable() {
  shown_ = money.Value();
  gapRate_ = 0;
  Show(shown_);
}

void UIMoneyCounter::Update() {
  const int32_t target = money.Value();
  const float dt = GetEngine().GetTime().UnscaledDeltaTime();
  if (target <= shown_) {
    shown_ = target;
    gapRate_ = 0;
  } else {
    // The rate is fixed when a rise begins, so a jump is counted out evenly
    // over countTime rather than slowing down as it nears the end; coins
    // arriving one by one still show at once (at least one unit a frame).
    const float gap = static_cast<float>(target - shown_);
    if (gapRate_ <= 0 || gap > gapRate_ * countTime) gapRate_ = countTime > 0 ? gap / countTime : gap;
    const int32_t step = std::max<int32_t>(1, static_cast<int32_t>(std::ceil(gapRate_ * dt)));
    shown_ = std::min(target, shown_ + step);
  }
  Show(shown_);
}

void UIMoneyCounter::Show(int32_t value) {
  shownMoney.SetValue(value);
  float winSum = 0;
  if (GameplayManager* gm = GameplayManager::Existing())
    if (PinjattaScript* pig = gm->piggy.Get()) winSum = pig->WinThreshold();
  shownPercentage.SetValue(Percentage(value, winSum));
}

}  // namespace game
