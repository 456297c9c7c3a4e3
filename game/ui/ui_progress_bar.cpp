/*
 * Turns a number into a fraction and fills, stretches or scales one drawable to match. Start
 * records the full length and the starting fraction, against which later redraws are measured.
 * OnEnable and Update both go through Refresh, which may first widen the range, then computes the
 * fraction and hands it to UpdateImage. An image, when found, is drawn instead of the sprite.
 */
#include "game/ui/ui_progress_bar.h"

#include <algorithm>
#include <cmath>

#include "havrik/blocks/smart_float_var.h"
#include "havrik/blocks/smart_integer_var.h"
#include "platform/object/transform.h"

namespace game {

RS_REGISTER(UIProgressBar);

void UIProgressBar::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("vertical", vertical);
  v.Field("current", current);
  v.Field("min", min);
  v.Field("max", max);
  v.Field("target", target);
  v.Field("centered", centered);
  v.Field("dynamic", dynamic);
}

void UIProgressBar::OnEnable() { Refresh(); }
void UIProgressBar::Update() { Refresh(); }

void UIProgressBar::Start() {
  if (!target) target.Reset(&Object());
  platform::SceneObject& t = *target.Get();
  image_.Reset(t.GetComponent<platform::UIImage>());
  sprite_.Reset(t.GetComponent<platform::SpriteRenderer>());
  if (platform::UIImage* img = image_.Get()) {
    platform::RectF r = img->Rect().Rect();
    imageWidth0 = vertical ? r.height : r.width;
  }
  if (sprite_) {
    glm::vec3 s = t.GetTransform().LocalScale();
    imageWidth0 = vertical ? s.y : s.x;
  }
  // The position found at Start counts as right for this fraction, so a centred sprite later moves
  // by the change since then and not by the whole share.
  percentageBefore = GetPercentage();
  lookedUp_ = true;
}

bool UIProgressBar::UseSeperateMinMax() const {
  if (current.UseConstant()) return true;
  havrik::NumberVariable* var = current.variable.Get();
  if (var && (var->IsA(havrik::SmartFloatVar::StaticType()) || var->IsA(havrik::SmartIntegerVar::StaticType())))
    return false;
  return true;
}

float UIProgressBar::GetPercentage() const {
  if (UseSeperateMinMax()) {
    float c = current.Value(), lo = min.Value(), hi = max.Value();
    // An empty range has no fraction: full once reached, empty below.
    if (hi == lo) return c >= hi ? 1.f : 0.f;
    // With current 30, min 20 and max 60 this is 10 / 40 = 0.25. A current outside the range gives
    // a result below 0 or above 1.
    return (c - lo) / (hi - lo);
  }
  // Not null here: an unset variable makes UseSeperateMinMax true, so it has already returned
  // above.
  havrik::NumberVariable* var = current.variable.Get();
  if (var->IsA(havrik::SmartFloatVar::StaticType())) return static_cast<havrik::SmartFloatVar*>(var)->GetPercentage();
  if (var->IsA(havrik::SmartIntegerVar::StaticType())) return static_cast<havrik::SmartIntegerVar*>(var)->GetPercentage();
  return 0;
}

void UIProgressBar::Refresh() {
  // The range grows before the fraction is taken: a current of 120 against a max of 100 raises max
  // to 120 and the bar shows 1. It never shrinks back here.
  if (dynamic && UseSeperateMinMax()) {
    float c = current.Value();
    if (c < min.Value()) min.SetValue(c);
    if (c > max.Value()) max.SetValue(c);
  }
  // Before Start the length is still -1 and no drawable is known, so drawing waits, though the
  // widening above already runs.
  if (lookedUp_) UpdateImage(GetPercentage());
}

void UIProgressBar::UpdateImage(float p) {
  // A ranged variable with an empty range reports a non-finite fraction;
  // drawing it would put NaN into the canvas geometry.
  if (!std::isfinite(p)) p = p > 0 ? 1.f : 0.f;
  if (platform::UIImage* img = image_.Get()) {
    if (img->type == platform::ImageType::Filled) {
      // The fill is clamped, but the size and scale below are not: a fraction of 1.2 draws those
      // 1.2 times the full length.
      img->SetFillAmount(std::clamp(p, 0.f, 1.f));
    } else {
      img->Rect().SetSizeWithCurrentAnchors(vertical ? platform::RectAxis::Vertical : platform::RectAxis::Horizontal,
                                            imageWidth0 * p);
    }
    return;
  }
  platform::SpriteRenderer* sprite = sprite_.Get();
  if (!sprite) return;
  platform::Transform& t = sprite->GetTransform();
  glm::vec3 s = t.LocalScale();
  t.SetLocalScale(vertical ? glm::vec3(s.x, imageWidth0 * p, 0) : glm::vec3(imageWidth0 * p, s.y, 0));
  if (centered) {
    glm::vec3 pos = t.LocalPosition();
    // Scaling about the centre moves both edges, so the centre shifts by half the change in
    // length. For a sprite one unit long with full scale 4, going from 0.5 to 0.75 adds 1 to the
    // length and moves the centre by 0.5.
    float move = imageWidth0 * (p - percentageBefore) / 2;
    (vertical ? pos.y : pos.x) += move;
    t.SetLocalPosition(pos);
    percentageBefore = p;
  }
}

}  // namespace game
