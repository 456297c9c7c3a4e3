// The rectangle of an interface element, relative to its parent's
// rectangle (the canvas's for a top element).
//
// Anchors (0..1 of the parent rectangle) give a reference point or area;
// `sizeDelta` is the size added to the anchored area (the full size when
// both anchors are equal); `anchoredPosition` moves the pivot from the
// anchors' reference point; `pivot` (0..1 of this rectangle) is the point
// that the position refers to and that scale and rotation turn around. The
// object's Transform local scale and rotation (about Z) apply at the pivot;
// its local position is not used.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/object/component.h"
#include "platform/object/fields.h"

namespace platform {

class Canvas;

// x, y of the lower-left corner, width, height.
struct RectF {
  float x = 0, y = 0, width = 0, height = 0;
  glm::vec2 Min() const { return {x, y}; }
  glm::vec2 Max() const { return {x + width, y + height}; }
  glm::vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

enum class RectAxis { Horizontal = 0, Vertical = 1 };

class RectTransform : public Component {
  RS_OBJECT(RectTransform, Component)

 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0.f};
  glm::vec2 sizeDelta{100.f, 100.f};
  glm::vec2 pivot{0.5f, 0.5f};

  void VisitFields(FieldVisitor& v) override;

  // The rectangle relative to the pivot, in canvas units (like a designer's
  // "rect": x and y are the lower-left corner's offset from the pivot).
  RectF Rect() const;
  // Sets the size along one axis keeping the anchors (sizeDelta changes).
  void SetSizeWithCurrentAnchors(RectAxis axis, float size);
  // Anchors at one point with the given full size.
  void SetAnchoredRect(glm::vec2 anchor, glm::vec2 position, glm::vec2 size);

  // The canvas above this element, or null.
  Canvas* FindCanvas() const;
  // Matrix from this element's pivot space (canvas units) to screen pixels,
  // and the four screen corners (lower-left, upper-left, upper-right,
  // lower-right). Without a canvas the screen is taken as the parent rectangle
  // at scale 1.
  glm::mat4 PivotToScreen() const;
  void GetScreenCorners(glm::vec2 out[4]) const;
  // True when the screen point lies inside the (possibly turned) rectangle.
  bool ContainsScreenPoint(glm::vec2 screen) const;
  // The pivot in screen pixels: the element's world position on a
  // screen-space canvas (z is 0).
  glm::vec3 WorldPosition() const;
  // Moves the element (its anchoredPosition) so that its pivot lands on the
  // screen point; the anchors stay.
  void SetWorldPosition(glm::vec3 screen);

 private:
  // Parent rectangle in its own pivot space, and that space's matrix to screen.
  void ParentFrame(RectF& parentRect, glm::mat4& parentToScreen) const;
  // Rect() and PivotToScreen() from one walk up the parents.
  void Layout(RectF& rect, glm::mat4& pivotToScreen) const;
};

}  // namespace platform

RS_ENUM_NAMES(platform::RectAxis, {"Horizontal", 0}, {"Vertical", 1});
