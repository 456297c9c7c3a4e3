// The interface canvas: a screen-space layer drawn over the scene, laid out
// in reference units and scaled to the screen.
//
// The scale factor blends, in log space, between screen width / reference
// width and screen height / reference height by `matchWidthOrHeight`
// (0 = match width, 1 = match height). The canvas rectangle is the whole
// screen, (screen size / scale factor) reference units, origin bottom-left.
// Elements are the objects below the canvas with a RectTransform; they draw
// in hierarchy order (a parent before its children, earlier siblings first).
// Canvases draw in ascending `sortingOrder`, after every camera.
#pragma once
#include <glm/vec2.hpp>

#include "platform/object/component.h"
#include "platform/object/fields.h"

namespace platform {

class RenderSystem;

class Canvas : public Component {
  RS_OBJECT(Canvas, Component)

 public:
  glm::vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0.5f;
  int32_t sortingOrder = 0;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  float ScaleFactor(glm::vec2 screenPixels) const;
  float ScaleFactor() const;  // for the current screen
  // Size of the canvas rectangle in reference units.
  glm::vec2 Size() const;
  glm::vec2 ScreenSize() const;

 private:
  // Cached while enabled: layout asks for the screen size per element.
  RenderSystem* renderSystem_ = nullptr;
};

}  // namespace platform
