// A directional light: shines along its object's +Z. The lit shader uses
// the first enabled one; without any, the render settings' light is used.
#pragma once
#include "platform/base/color.h"
#include "platform/object/component.h"
#include "platform/object/fields.h"

namespace platform {

class Light : public Component {
  RS_OBJECT(Light, Component)

 public:
  Color color = Color::White();
  float intensity = 1;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace platform
