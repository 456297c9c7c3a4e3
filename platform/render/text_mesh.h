// Text drawn in the scene (labels such as a "+5" over a coin), in the
// object's local x-y plane, readable from a camera looking along +Z.
// One em is characterSize x fontSize / 10 world units (times the object's
// scale); `anchor` places the text block around the object's origin.
#pragma once
#include <string>

#include "platform/base/color.h"
#include "platform/object/fields.h"
#include "platform/render/font.h"
#include "platform/render/renderer.h"
#include "platform/render/text_anchor.h"

namespace platform {

class TextMesh : public Renderer {
  RS_OBJECT(TextMesh, Renderer)

 public:
  std::string text;
  Ref<Font> font;  // none: the default font
  int32_t fontSize = 10;
  float characterSize = 1;
  float lineSpacing = 1;
  TextAnchor anchor = TextAnchor::MiddleCenter;
  Color color = Color::White();

  void VisitFields(FieldVisitor& v) override;
  Font& UsedFont() const { return font ? *font.Get() : Font::Default(); }
};

}  // namespace platform
