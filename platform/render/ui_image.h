// A canvas image: a sprite (or plain colour) stretched over its rectangle.
// The Filled kind shows only `fillAmount` (0..1) of it: horizontally from
// the left (fillOrigin 0) or right (1), vertically from the bottom (0) or
// top (1), or radially around the centre starting at the top.
#pragma once
#include "platform/object/fields.h"
#include "platform/render/sprite.h"
#include "platform/render/ui_graphic.h"

namespace platform {

enum class ImageType { Simple = 0, Filled = 1 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };

class UIImage : public UIGraphic {
  RS_OBJECT(UIImage, UIGraphic)

 public:
  Ref<Sprite> sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int32_t fillOrigin = 0;
  float fillAmount = 1;
  bool fillClockwise = true;
  bool preserveAspect = false;

  void VisitFields(FieldVisitor& v) override;
  void SetFillAmount(float f);  // clamped to 0..1
};

}  // namespace platform

RS_ENUM_NAMES(platform::ImageType, {"Simple", 0}, {"Filled", 1});
RS_ENUM_NAMES(platform::FillMethod, {"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 2});
