// The interface canvas: scaling, rectangle layout, images, texts and the
// canvas ray caster. Drawing lives in render_system.cpp.
#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/render/canvas.h"
#include "platform/render/canvas_raycaster.h"
#include "platform/render/rect_transform.h"
#include "platform/render/render_system.h"
#include "platform/render/ui_image.h"
#include "platform/render/ui_text.h"
#include "platform/object/scene_object.h"

namespace platform {

// Turns the interface hierarchy into screen geometry and back. A canvas maps reference units to
// pixels through its scale factor; a RectTransform resolves its rectangle by climbing through its
// ancestors until a canvas or the bare screen ends the recursion; the ray caster walks down the
// objects and tests those rectangles against a point. Layout results are not stored, so a changed
// anchor or rotation takes effect at the next query. Text line breaking does keep a cache, which
// is rebuilt when one of its inputs differs.
RS_REGISTER(Canvas);
RS_REGISTER(RectTransform);
RS_REGISTER(UIGraphic);
RS_REGISTER(UIImage);
RS_REGISTER(UIText);
RS_REGISTER(CanvasRaycaster);

// --- Canvas --------------------------------------------------------------------------

void Canvas::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("referenceResolution", referenceResolution);
  v.Field("matchWidthOrHeight", matchWidthOrHeight);
  v.Field("sortingOrder", sortingOrder);
}
void Canvas::OnEnable() {
  renderSystem_ = &GetEngine().System<RenderSystem>();
  renderSystem_->Register(this);
}
void Canvas::OnDisable() {
  // The cached pointer goes first, so ScreenSize() falls back to the engine lookup while the
  // canvas is disabled. FindSystem may return null, and then there is nothing to unregister from.
  renderSystem_ = nullptr;
  if (RenderSystem* rs = GetEngine().FindSystem<RenderSystem>()) rs->Unregister(this);
}

glm::vec2 Canvas::ScreenSize() const {
  RenderSystem& rs = renderSystem_ ? *renderSystem_ : GetEngine().System<RenderSystem>();
  return glm::vec2(rs.ScreenSize());
}

float Canvas::ScaleFactor(glm::vec2 screen) const {
  // A non-positive size has no usable logarithm, and a factor of 0 would break the division in
  // Size(), so such input yields 1.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.f;
  float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
  // Blending logarithms makes opposite changes cancel. With reference 1080x1920, screen 2160x960
  // and m = 0.5, lw = 1 and lh = -1, so the factor is 2^0 = 1; a linear blend of 2 and 0.5 would
  // give 1.25.
  float lw = std::log2(screen.x / referenceResolution.x), lh = std::log2(screen.y / referenceResolution.y);
  return std::exp2(lw + (lh - lw) * m);
}
float Canvas::ScaleFactor() const { return ScaleFactor(ScreenSize()); }
glm::vec2 Canvas::Size() const { return ScreenSize() / ScaleFactor(); }

// --- RectTransform ---------------------------------------------------------------------

void RectTransform::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("anchorMin", anchorMin);
  v.Field("anchorMax", anchorMax);
  v.Field("anchoredPosition", anchoredPosition);
  v.Field("sizeDelta", sizeDelta);
  v.Field("pivot", pivot);
}

Canvas* RectTransform::FindCanvas() const { return Object().GetComponentInParent<Canvas>(); }

// Finds the nearest ancestor that carries a Canvas or a RectTransform and returns its rectangle in
// its own local units, plus the matrix from those units to pixels. Ancestors with neither are
// stepped over, so their rotation and scale have no effect on the layout. Canvas is tested first,
// so an object holding both acts as the root.
void RectTransform::ParentFrame(RectF& parentRect, glm::mat4& parentToScreen) const {
  for (Transform* p = GetTransform().Parent(); p; p = p->Parent()) {
    SceneObject& o = p->Object();
    if (Canvas* c = o.GetComponent<Canvas>()) {
      glm::vec2 screen = c->ScreenSize();
      float s = c->ScaleFactor(screen);
      glm::vec2 size = screen / s;
      parentRect = {0, 0, size.x, size.y};
      parentToScreen = glm::scale(glm::mat4(1.f), glm::vec3(s, s, 1));
      return;
    }
    if (RectTransform* rt = o.GetComponent<RectTransform>()) {
      // Layout() calls ParentFrame() on the parent in turn, so the recursion runs up to the root.
      // The rectangle it yields is relative to the parent's pivot, not its corner.
      rt->Layout(parentRect, parentToScreen);
      return;
    }
  }
  // Without a canvas above, one unit is one pixel.
  glm::vec2 screen(Object().GetEngine().System<RenderSystem>().ScreenSize());
  parentRect = {0, 0, screen.x, screen.y};
  parentToScreen = glm::mat4(1.f);
}

void RectTransform::Layout(RectF& rect, glm::mat4& pivotToScreen) const {
  RectF parent;
  glm::mat4 parentToScreen;
  ParentFrame(parent, parentToScreen);
  glm::vec2 psize(parent.width, parent.height);
  // The anchors give the stretched part and sizeDelta is added to it. In a parent 1080 wide,
  // anchors 0 to 1 with sizeDelta -40 give 1040; with equal anchors the size is sizeDelta itself.
  glm::vec2 size = (anchorMax - anchorMin) * psize + sizeDelta;
  // The local origin is the pivot: width 1040 with pivot 0.5 runs from -520 to 520.
  rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  glm::vec2 aMin = parent.Min() + anchorMin * psize, aMax = parent.Min() + anchorMax * psize;
  // The pivot sits at its own fraction between the two anchor points, shifted by anchoredPosition.
  // sizeDelta takes no part, so resizing leaves the pivot where it is.
  glm::vec2 pivotPos = aMin + (aMax - aMin) * pivot + anchoredPosition;
  const Transform& t = GetTransform();
  // Rotation and scale come from the Transform and turn about the pivot, because the rectangle is
  // expressed around it. The Transform's local position is not read here; the anchors replace it.
  pivotToScreen = parentToScreen * glm::translate(glm::mat4(1.f), glm::vec3(pivotPos, 0)) *
                  glm::mat4_cast(t.LocalRotation()) * glm::scale(glm::mat4(1.f), t.LocalScale());
}

RectF RectTransform::Rect() const {
  RectF r;
  glm::mat4 m;
  Layout(r, m);
  return r;
}

glm::mat4 RectTransform::PivotToScreen() const {
  RectF r;
  glm::mat4 m;
  Layout(r, m);
  return m;
}

void RectTransform::GetScreenCorners(glm::vec2 out[4]) const {
  RectF r = Rect();
  glm::mat4 m = PivotToScreen();
  // The corners go round the perimeter, starting at the minimum corner. ContainsScreenPoint()
  // relies on this order to form the edges from neighbouring entries.
  glm::vec2 local[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
  for (int i = 0; i < 4; ++i) out[i] = glm::vec2(m * glm::vec4(local[i], 0, 1));
}

bool RectTransform::ContainsScreenPoint(glm::vec2 screen) const {
  glm::vec2 c[4];
  GetScreenCorners(c);
  // Inside a convex quad: the point is on the same side of all four edges.
  float sign = 0;
  for (int i = 0; i < 4; ++i) {
    glm::vec2 a = c[i], b = c[(i + 1) % 4];
    float cross = (b.x - a.x) * (screen.y - a.y) - (b.y - a.y) * (screen.x - a.x);
    // A point on an edge's line has no side, so the other edges decide; points on the border
    // therefore count as inside.
    if (std::abs(cross) < 1e-6f) continue;
    // The first clear side sets the expected sign, so rectangles mirrored by a negative scale work
    // as well.
    if (sign == 0) sign = cross;
    else if ((cross > 0) != (sign > 0)) return false;
  }
  // The sign is still 0 when no edge gave a side, as with a rectangle collapsed to a point; that
  // is a miss.
  return sign != 0;
}

glm::vec3 RectTransform::WorldPosition() const { return glm::vec3(PivotToScreen() * glm::vec4(0, 0, 0, 1)); }

// Solves the pivot formula of Layout() for anchoredPosition: the pixel position is taken back into
// parent units and the anchor point subtracted. The z of the argument is ignored. The parent
// matrix must be invertible, so no scale in it may be zero.
void RectTransform::SetWorldPosition(glm::vec3 screen) {
  RectF parent;
  glm::mat4 parentToScreen;
  ParentFrame(parent, parentToScreen);
  glm::vec2 psize(parent.width, parent.height);
  glm::vec2 aMin = parent.Min() + anchorMin * psize, aMax = parent.Min() + anchorMax * psize;
  glm::vec2 inParent(glm::inverse(parentToScreen) * glm::vec4(screen.x, screen.y, 0, 1));
  anchoredPosition = inParent - (aMin + (aMax - aMin) * pivot);
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
  RectF parent;
  glm::mat4 m;
  ParentFrame(parent, m);
  int i = axis == RectAxis::Horizontal ? 0 : 1;
  // The stretched part is subtracted because Layout() adds it again. For a span of 1080 and a
  // wanted size of 1000, sizeDelta becomes -80.
  float span = (anchorMax[i] - anchorMin[i]) * (i == 0 ? parent.width : parent.height);
  sizeDelta[i] = size - span;
}

void RectTransform::SetAnchoredRect(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
  // Equal anchors leave no stretched part, so the size holds whatever the parent measures.
  anchorMin = anchorMax = anchor;
  anchoredPosition = position;
  sizeDelta = size;
}

// --- Graphics --------------------------------------------------------------------------

void UIGraphic::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("color", color);
  v.Field("material", material);
  v.Field("raycastTarget", raycastTarget);
}

RectTransform* UIGraphic::GetRectTransform() const { return Object().GetComponent<RectTransform>(); }

RectTransform& UIGraphic::Rect() const {
  if (RectTransform* rt = GetRectTransform()) return *rt;
  // An element always has a rectangle; one made here has the defaults.
  return *Object().AddComponent<RectTransform>();
}

void UIImage::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("sprite", sprite);
  v.Field("type", type);
  v.Field("fillMethod", fillMethod);
  v.Field("fillOrigin", fillOrigin);
  v.Field("fillAmount", fillAmount);
  v.Field("fillClockwise", fillClockwise);
  v.Field("preserveAspect", preserveAspect);
}

void UIImage::SetFillAmount(float f) { fillAmount = std::clamp(f, 0.f, 1.f); }

void UIText::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("text", text);
  v.Field("font", font);
  v.Field("fontSize", fontSize);
  v.Field("alignment", alignment);
  v.Field("wrap", wrap);
  v.Field("lineSpacing", lineSpacing);
}

const std::vector<std::string>& UIText::Lines(float width) const {
  LinesCache& c = linesCache_;
  const Font* f = &UsedFont();
  // These are the inputs BuildLines() reads; if it comes to depend on another one, add it here and
  // below, or stale lines are returned. The returned reference points into the cache, so its
  // content changes at the next rebuild.
  if (!c.valid || c.text != text || c.width != width || c.font != f || c.fontSize != fontSize || c.wrap != wrap) {
    c.lines.clear();
    BuildLines(width, c.lines);
    c.valid = true;
    c.text = text;
    c.width = width;
    c.font = f;
    c.fontSize = fontSize;
    c.wrap = wrap;
  }
  return c.lines;
}

void UIText::BuildLines(float width, std::vector<std::string>& out) const {
  Font& f = UsedFont();
  float k = fontSize / Font::kBakeSize;  // canvas units per bake pixel
  size_t start = 0;
  // The comparison includes the end so that empty text and a trailing newline still give an empty
  // line: "a\n" becomes "a" and "".
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!wrap || width <= 0) {
      out.push_back(para);
    } else {
      std::string line;
      size_t i = 0;
      while (i < para.size()) {
        size_t sp = para.find(' ', i);
        std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        i = sp == std::string::npos ? para.size() : sp + 1;
        std::string candidate = line.empty() ? word : line + " " + word;
        // The first word is accepted at any width, which avoids emitting an empty line before it;
        // the loop below then breaks it if it is too long.
        if (f.MeasureLine(candidate) * k <= width || line.empty()) {
          line = candidate;
        } else {
          out.push_back(line);
          line = word;
        }
        // A single word wider than the box is broken between characters.
        while (f.MeasureLine(line) * k > width && line.size() > 1) {
          size_t cut = line.size() - 1;
          while (cut > 1 && f.MeasureLine(line.substr(0, cut)) * k > width) --cut;
          while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
          // Not even the first character fits. Leaving the line whole ends the loop, which would
          // otherwise repeat without shortening the line.
          if (cut == 0) break;
          out.push_back(line.substr(0, cut));
          line = line.substr(cut);
        }
      }
      out.push_back(line);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

// --- Ray caster --------------------------------------------------------------------------

std::vector<CanvasHit> CanvasRaycaster::Raycast(glm::vec2 screenPoint) const {
  std::vector<CanvasHit> hits;
  int index = 0;
  // Pre-order walk in sibling order: the draw order of the canvas.
  std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
    // Returning here also skips the children of an inactive object.
    if (!o.ActiveInHierarchy()) return;
    for (Component* c : o.Components()) {
      if (c->DestroyPending() || !c->IsA(UIGraphic::StaticType())) continue;
      auto* g = static_cast<UIGraphic*>(c);
      // The index advances before the filters below, so disabling a graphic or its raycastTarget
      // does not renumber those drawn after it.
      int depth = index++;
      if (!g->IsActiveAndEnabled() || !g->raycastTarget) continue;
      if (g->Rect().ContainsScreenPoint(screenPoint)) hits.push_back({&o, g, depth});
    }
    for (Transform* child : o.GetTransform().Children()) walk(child->Object());
  };
  walk(Object());
  // Hits were gathered back to front. A panel at depth 0 with a button at depth 1 comes out button
  // first.
  std::reverse(hits.begin(), hits.end());
  return hits;
}

}  // namespace platform
