/*
 * Turns the screen's edge insets into anchor fractions of the parent's rectangle. Apply measures
 * the parent in pixels, zeroes negative or oversized insets, divides by the parent's size and
 * writes the result to the RectTransform's anchors. It remembers nothing between calls, so each
 * hook that runs it picks up a changed screen, parent or `fit`.
 */
#include "platform/render/safe_area.h"

#include <algorithm>

#include <glm/common.hpp>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/rect_transform.h"
#include "platform/render/render_system.h"
#include "platform/object/scene_object.h"
#include "platform/object/transform.h"

namespace platform {

RS_REGISTER(SafeArea);

void SafeArea::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("fit", fit);
}

void SafeArea::Apply() {
  auto* rt = GetComponent<RectTransform>();
  if (!rt) return;
  // The parent's rectangle in screen pixels: an element's, or the canvas's
  // (the whole screen).
  glm::vec2 size(GetEngine().System<RenderSystem>().ScreenSize());
  if (Transform* parent = GetTransform().Parent())
    if (auto* prt = parent->Object().GetComponent<RectTransform>()) {
      glm::vec2 c[4];
      prt->GetScreenCorners(c);
      size = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3])) - glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
    }
  if (size.x <= 0 || size.y <= 0) return;
  const Input::Insets in = Input::Current().SafeAreaInsets();
  glm::vec2 lo(std::max(0.f, in.left), std::max(0.f, in.bottom));
  glm::vec2 hi(std::max(0.f, in.right), std::max(0.f, in.top));
  // Insets that would leave nothing of the parent are ignored on that axis.
  for (int a = 0; a < 2; ++a)
    if (lo[a] + hi[a] >= size[a]) lo[a] = hi[a] = 0;
  const float sign = fit == SafeAreaFit::WholeScreen ? -1.f : 1.f;
  // Dividing by the parent's size makes the offsets exact in its pixels: under WholeScreen, a
  // 950-pixel-high parent and a 50-pixel top inset give max.y = 1 + 50/950, reaching 50 pixels
  // above the parent.
  const glm::vec2 min = sign * lo / size, max = glm::vec2(1.f) - sign * hi / size;
  if (fit == SafeAreaFit::InsideSides) {
    rt->anchorMin.x = min.x;
    rt->anchorMax.x = max.x;
    return;
  }
  rt->anchorMin = min;
  rt->anchorMax = max;
}

}  // namespace platform
