/*
 * Switches a RectTransform between its authored rectangle and a landscape one. Awake must capture
 * the authored values before Apply first writes, and captured_ blocks Apply until then. OnEnable
 * and Update pass on the current screen shape, and applied_ limits writes to actual changes.
 */
#include "game/ui/ui_aspect_layout.h"

#include "havrik/core/dlog.h"
#include "platform/input/input.h"
#include "platform/render/rect_transform.h"
#include "platform/object/scene_object.h"

namespace game {

RS_REGISTER(UIAspectLayout);

RectLayout RectLayout::Of(const platform::RectTransform& rt) {
  // The values fill the struct by position, so their order must match RectLayout's field order.
  return {rt.anchorMin, rt.anchorMax, rt.pivot, rt.anchoredPosition, rt.sizeDelta};
}

void RectLayout::ApplyTo(platform::RectTransform& rt) const {
  rt.anchorMin = anchorMin;
  rt.anchorMax = anchorMax;
  rt.pivot = pivot;
  rt.anchoredPosition = anchoredPosition;
  rt.sizeDelta = sizeDelta;
}

void UIAspectLayout::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("landscapeAnchorMin", landscapeAnchorMin);
  v.Field("landscapeAnchorMax", landscapeAnchorMax);
  v.Field("landscapePivot", landscapePivot);
  v.Field("landscapePosition", landscapePosition);
  v.Field("landscapeSize", landscapeSize);
}

void UIAspectLayout::Awake() {
  if (auto* rt = Object().GetComponent<platform::RectTransform>()) {
    portrait_ = RectLayout::Of(*rt);
    captured_ = true;
  } else {
    havrik::DLog::Error(Object().Name() + ": UIAspectLayout needs a RectTransform; no layout applied",
                        havrik::DLog::Level::Normal, this);
  }
}

void UIAspectLayout::OnEnable() {
  // Matches neither shape, so enabling rewrites the layout even if the screen has not changed.
  applied_ = -1;
  Apply(Landscape(platform::Input::Current().ScreenSize()));
}

void UIAspectLayout::Update() { Apply(Landscape(platform::Input::Current().ScreenSize())); }

void UIAspectLayout::Apply(bool landscape) {
  // At 1920x1080 the first call stores 1 and later frames return here; a square screen counts as
  // portrait.
  if (!captured_ || applied_ == static_cast<int>(landscape)) return;
  auto* rt = Object().GetComponent<platform::RectTransform>();
  if (!rt) return;
  if (landscape)
    RectLayout{landscapeAnchorMin, landscapeAnchorMax, landscapePivot, landscapePosition, landscapeSize}.ApplyTo(*rt);
  else
    portrait_.ApplyTo(*rt);
  applied_ = static_cast<int>(landscape);
}

}  // namespace game
