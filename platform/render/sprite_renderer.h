// Draws a sprite as a quad in the scene, facing its object's -Z (towards a
// camera that looks along +Z), sized by the sprite's pixels per unit and the
// object's scale. Without a material the "sprite" shader is used; a material
// with another shader (such as "backdrop") draws the quad with that shader.
#pragma once
#include "platform/base/color.h"
#include "platform/object/fields.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"

namespace platform {

class SpriteRenderer : public Renderer {
  RS_OBJECT(SpriteRenderer, Renderer)

 public:
  Ref<Sprite> sprite;
  Color color = Color::White();
  bool flipX = false;
  bool flipY = false;
  int32_t sortingOrder = 0;  // higher draws later among transparent things

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace platform
