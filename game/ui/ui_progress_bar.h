// A bar that shows a number as its filled share. The value comes from
// `current`; the fraction uses `min` and `max`, or the range that a ranged
// variable (SmartFloatVar, SmartIntegerVar) carries itself. The bar is a
// canvas image on `target` (its fill amount when Filled, else its width or
// height) or a world sprite (its x or y scale; `centered` keeps the
// starting edge in place for sprites pivoted at their centre).
//
// Start looks up the image and the sprite and takes the full length; from
// then on the bar is redrawn every frame and whenever it is enabled (the
// first enabling, before Start, draws nothing). With neither an image nor a
// sprite it draws nothing.
#pragma once
#include "havrik/blocks/number_reference.h"
#include "platform/object/component.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/ui_image.h"
#include "platform/object/scene_object.h"

namespace game {

class UIProgressBar : public platform::Component {
  RS_OBJECT(UIProgressBar, platform::Component)

 public:
  bool vertical = false;
  havrik::NumberReference current;
  havrik::NumberReference min;
  havrik::NumberReference max;
  platform::Ref<platform::SceneObject> target;
  bool centered = false;
  bool dynamic = false;

  void VisitFields(platform::FieldVisitor& v) override;
  void OnEnable() override;
  void Start() override;
  void Update() override;

  // The fraction to show, not clamped. A range with max equal to min gives
  // 1 once current reaches it and 0 below it.
  float GetPercentage() const;
  bool UseSeperateMinMax() const;
  float ImageWidth0() const { return imageWidth0; }

 private:
  void Refresh();
  void UpdateImage(float percentage);

  float imageWidth0 = -1;
  float percentageBefore = 0;
  bool lookedUp_ = false;
  platform::Ref<platform::UIImage> image_;
  platform::Ref<platform::SpriteRenderer> sprite_;
};

}  // namespace game
