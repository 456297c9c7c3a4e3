// Base of the canvas's visible elements (images and texts): a colour that
// multiplies the element (alpha blends), an optional material ("ui" shader
// when none), and whether the canvas ray caster sees it.
#pragma once
#include "platform/base/color.h"
#include "platform/object/component.h"
#include "platform/object/fields.h"
#include "platform/render/material.h"
#include "platform/render/rect_transform.h"

namespace platform {

class UIGraphic : public Component {
  RS_OBJECT(UIGraphic, Component)

 public:
  Color color = Color::White();
  Ref<Material> material;
  bool raycastTarget = true;

  void VisitFields(FieldVisitor& v) override;

  void SetAlpha(float a) { color.a = a; }
  // The element's rectangle (a default centred 100 x 100 one is added when
  // the object has no RectTransform).
  RectTransform& Rect() const;
  RectTransform* GetRectTransform() const;
};

}  // namespace platform
