// Sprites: a rectangle of a texture with a pivot and a pixel density, drawn
// by sprite renderers in the scene and by canvas images.
//
// JSON: {"id": "smile1", "class": "Sprite",
//        "fields": {"texture": {"asset": "smileTex"}, "rect": [0, 0, 128, 128],
//                   "pivot": [0.5, 0.5], "pixelsPerUnit": 100}}
// "rect" is x, y (from the texture's top-left), width, height in pixels; a
// zero width or height means the whole texture.
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/scene/asset.h"
#include "platform/object/fields.h"
#include "platform/render/texture.h"

namespace platform {

class Sprite : public Asset {
  RS_OBJECT(Sprite, Asset)

 public:
  Ref<Texture> texture;
  glm::vec4 rect{0.f};
  glm::vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;

  void VisitFields(FieldVisitor& v) override;

  // Pixel rectangle actually used (the whole texture when `rect` is empty).
  glm::vec4 PixelRect() const;
  // Texture coordinates (u0, v0, u1, v1); v0 is the bottom edge.
  glm::vec4 UvRect() const;
  // Size in world units (pixels / pixelsPerUnit); (1, 1) without a texture.
  glm::vec2 WorldSize() const;
};

}  // namespace platform
