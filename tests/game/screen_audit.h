// A screen audit of the running game, as a player would judge a frame:
// interface elements that overlap one another, interface elements that
// cover a hazard still ahead of the ball, one flat colour filling most of
// the view, and texts that do not fit their boxes. Each finding names the
// element and its rectangle (screen pixels, from the top left, as in the
// picture), so a failure can be found on the kept screenshot.
#pragma once
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "e2e_pictures.h"
#include "game/flow/gameplay_manager.h"
#include "game/play/deadly_trap.h"
#include "game/play/player_ball.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/canvas.h"
#include "platform/render/font.h"
#include "platform/render/rect_transform.h"
#include "platform/render/text_anchor.h"
#include "platform/render/renderer.h"
#include "platform/render/ui_graphic.h"
#include "platform/render/ui_text.h"
#include "platform/object/scene_object.h"

namespace e2e {

// A rectangle in screen pixels, from the top left (the picture's rows).
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float Area() const { return std::max(0.f, x1 - x0) * std::max(0.f, y1 - y0); }
  Box Intersect(const Box& o) const { return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)}; }
  std::string Describe() const {
    char s[96];
    std::snprintf(s, sizeof s, "[%.0f, %.0f .. %.0f, %.0f]", x0, y0, x1, y1);
    return s;
  }
};

// A visible interface element: an image or a text drawn this frame.
struct Element {
  std::string path;  // from its canvas, e.g. "Interface/Money/Text"
  Box box;
  const platform::SceneObject* object = nullptr;
  int layer = 0;
};

inline std::string PathOf(const platform::SceneObject& o) {
  std::string path = o.Name();
  for (const platform::Transform* t = o.GetTransform().Parent(); t; t = t->Parent()) {
    if (t->Object().GetComponent<platform::Canvas>()) break;
    path = t->Object().Name() + "/" + path;
  }
  return path;
}

inline bool IsAncestor(const platform::SceneObject* a, const platform::SceneObject* b) {
  for (const platform::Transform* t = b->GetTransform().Parent(); t; t = t->Parent())
    if (&t->Object() == a) return true;
  return false;
}

// Where a text's lines are drawn (laid out as the renderer lays them out):
// the box its lines take, not the whole rectangle it may use.
inline Box InkBox(const platform::UIText& t, glm::vec2 screen) {
  const platform::RectF rect = t.GetRectTransform()->Rect();
  const glm::mat4 toScreen = t.GetRectTransform()->PivotToScreen();
  platform::Font& font = t.UsedFont();
  const float k = t.fontSize / platform::Font::kBakeSize;
  const std::vector<std::string>& lines = t.Lines(rect.width);
  const float total = font.LineHeight() * k * t.lineSpacing * static_cast<float>(lines.size());
  const int row = platform::AnchorRow(t.alignment), col = platform::AnchorColumn(t.alignment);
  const float top = row == 0 ? rect.y + rect.height : row == 1 ? rect.y + rect.height * 0.5f + total * 0.5f : rect.y + total;
  float x0 = 1e9f, x1 = -1e9f;
  for (const std::string& line : lines) {
    const float w = font.MeasureLine(line) * k;
    const float x = col == 0 ? rect.x : col == 1 ? rect.x + (rect.width - w) * 0.5f : rect.x + rect.width - w;
    x0 = std::min(x0, x), x1 = std::max(x1, x + w);
  }
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  if (lines.empty()) return {0, 0, 0, 0};
  for (const glm::vec2 c : {glm::vec2(x0, top), glm::vec2(x1, top), glm::vec2(x0, top - total), glm::vec2(x1, top - total)}) {
    const glm::vec4 p = toScreen * glm::vec4(c, 0, 1);
    b.x0 = std::min(b.x0, p.x), b.x1 = std::max(b.x1, p.x);
    b.y0 = std::min(b.y0, screen.y - p.y), b.y1 = std::max(b.y1, screen.y - p.y);
  }
  return b;
}

// An element that covers most of the screen is a backdrop (a dimmed
// screen, the white fade, a full-screen card), drawn under the screen's
// own elements.
inline bool IsBackdrop(const Box& b, glm::vec2 screen) { return b.Area() > 0.6f * screen.x * screen.y; }
inline bool IsBackdrop(const Element& e, glm::vec2 screen) { return IsBackdrop(e.box, screen); }

// Every image and text shown on an enabled canvas and not fully
// transparent, in the order they are drawn (canvases by sorting order,
// each in hierarchy order), with its rectangle on a screen of `screen`
// pixels (for a text, the box its lines take). `layer` counts the
// backdrops drawn up to it: elements of different layers are drawn one
// over the other on purpose.
inline std::vector<Element> VisibleInterface(platform::Engine& engine, glm::vec2 screen) {
  std::vector<platform::Canvas*> canvases;
  for (platform::Canvas* c : engine.FindObjectsOfType<platform::Canvas>())
    if (c->IsActiveAndEnabled()) canvases.push_back(c);
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const platform::Canvas* a, const platform::Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  std::vector<Element> out;
  int layer = 0;
  std::function<void(const platform::SceneObject&)> walk = [&](const platform::SceneObject& o) {
    if (!o.ActiveInHierarchy()) return;
    if (auto* g = o.GetComponent<platform::UIGraphic>(); g && g->IsActiveAndEnabled() && g->color.a >= 0.05f &&
                                                         g->GetRectTransform()) {
      const auto* t = dynamic_cast<const platform::UIText*>(g);
      if (!t || !t->text.empty()) {
        glm::vec2 c[4];
        g->GetRectTransform()->GetScreenCorners(c);
        Box b{std::min({c[0].x, c[1].x, c[2].x, c[3].x}), screen.y - std::max({c[0].y, c[1].y, c[2].y, c[3].y}),
              std::max({c[0].x, c[1].x, c[2].x, c[3].x}), screen.y - std::min({c[0].y, c[1].y, c[2].y, c[3].y})};
        const bool backdrop = IsBackdrop(b, screen);
        if (t) b = InkBox(*t, screen);
        if (b.Area() >= 4) {  // not scaled to nothing (a title before it pops in)
          if (backdrop) ++layer;
          out.push_back({PathOf(o), b, &o, layer});
        }
      }
    }
    for (const platform::Transform* child : o.GetTransform().Children()) walk(child->Object());
  };
  for (const platform::Canvas* c : canvases) walk(c->Object());
  return out;
}

// Pairs of elements that overlap where neither holds the other (a label on
// its button, a text on its chip) and the pair is not one drawn on
// purpose one over the other (`designed`: pairs of names).
inline std::vector<std::string> Overlaps(const std::vector<Element>& shown, glm::vec2 screen,
                                         const std::vector<std::pair<std::string, std::string>>& designed) {
  auto nameOf = [](const Element& e) { return e.object->Name(); };
  std::vector<std::string> out;
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const Element &a = shown[i], &b = shown[j];
      if (IsBackdrop(a, screen) || IsBackdrop(b, screen) || a.layer != b.layer) continue;
      if (IsAncestor(a.object, b.object) || IsAncestor(b.object, a.object)) continue;
      const bool planned = std::any_of(designed.begin(), designed.end(), [&](const auto& p) {
        return (p.first == nameOf(a) && p.second == nameOf(b)) || (p.first == nameOf(b) && p.second == nameOf(a));
      });
      if (planned) continue;
      const float common = a.box.Intersect(b.box).Area();
      // A sliver where two rounded chips' corners meet is no overlap.
      if (common <= 0.02f * std::min(a.box.Area(), b.box.Area()) || common < 16) continue;
      out.push_back(a.path + " " + a.box.Describe() + " overlaps " + b.path + " " + b.box.Describe());
    }
  return out;
}

// The hazards still ahead of the ball and in view, as the rectangles their
// bounds project to on the screen.
struct HazardOnScreen {
  std::string name;
  Box box;
};
// The rectangle a collider's world bounds project to on the screen; false
// when any corner lies behind the camera or past its far plane, or nothing
// of it is on the screen.
inline bool ProjectBounds(const platform::Camera& cam, const platform::Bounds& b, glm::vec2 screen, Box& out) {
  Box box{1e9f, 1e9f, -1e9f, -1e9f};
  for (int k = 0; k < 8; ++k) {
    const glm::vec3 corner = b.center + b.extents * glm::vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
    const glm::vec3 s = cam.WorldToScreenPoint(corner);
    if (s.z <= cam.nearClipPlane || s.z >= cam.farClipPlane) return false;
    box.x0 = std::min(box.x0, s.x), box.x1 = std::max(box.x1, s.x);
    box.y0 = std::min(box.y0, screen.y - s.y), box.y1 = std::max(box.y1, screen.y - s.y);
  }
  out = box.Intersect({0, 0, screen.x, screen.y});
  return out.Area() >= 4;
}

// The player's ball on the screen, while it is whole.
inline std::vector<HazardOnScreen> BallOnScreen(glm::vec2 screen) {
  game::GameplayManager* gm = game::GameplayManager::Existing();
  platform::Camera* cam = platform::Camera::Main();
  game::PlayerBall* ball = gm ? gm->CurrentPlayerBall() : nullptr;
  if (!cam || !ball || gm->endedLost || !ball->Object().ActiveInHierarchy()) return {};
  const platform::Collider* c = ball->Object().GetComponentInChildren<platform::Collider>();
  Box box;
  if (!c || !ProjectBounds(*cam, c->GetBounds(), screen, box)) return {};
  return {{"the ball", box}};
}

inline std::vector<HazardOnScreen> HazardsAhead(platform::Engine& engine, glm::vec2 screen) {
  std::vector<HazardOnScreen> out;
  game::GameplayManager* gm = game::GameplayManager::Existing();
  platform::Camera* cam = platform::Camera::Main();
  game::PlayerBall* ball = gm ? gm->CurrentPlayerBall() : nullptr;
  if (!cam || !ball || !ball->IsActiveAndEnabled()) return out;
  const float ballZ = ball->GetTransform().Position().z;
  for (game::DeadlyTrap* t : engine.FindObjectsOfType<game::DeadlyTrap>()) {
    if (!t->IsActiveAndEnabled()) continue;
    const platform::Renderer* r = t->Object().GetComponentInChildren<platform::Renderer>();
    const platform::Collider* c = t->Object().GetComponentInChildren<platform::Collider>();
    if (!r || !r->IsActiveAndEnabled() || !c) continue;
    const platform::Bounds b = c->GetBounds();
    if (b.Min().z < ballZ + 1) continue;  // beside or behind the ball: no longer ahead
    Box box;
    if (ProjectBounds(*cam, b, screen, box)) out.push_back({PathOf(t->Object()), box});
  }
  return out;
}

// Interface elements that cover a good part of a hazard ahead (or of the
// ball).
inline std::vector<std::string> CoveredHazards(const std::vector<Element>& shown,
                                               const std::vector<HazardOnScreen>& hazards, glm::vec2 screen) {
  std::vector<std::string> out;
  // Under a full-screen card the whole view is covered on purpose.
  if (std::any_of(shown.begin(), shown.end(), [&](const Element& e) { return IsBackdrop(e, screen); })) return out;
  for (const HazardOnScreen& h : hazards)
    for (const Element& e : shown) {
      const float common = h.box.Intersect(e.box).Area();
      if (common > 0.2f * h.box.Area())
        out.push_back(e.path + " " + e.box.Describe() + " covers " + (h.name == "the ball" ? "" : "the hazard ") +
                      h.name + " " + h.box.Describe());
    }
  return out;
}

// The share of the picture taken by its single most common colour
// (quantised to 5 bits a channel, so a gradient's neighbouring shades
// stay apart and a flat fill does not).
inline float FlattestShare(const Picture& p, std::array<int, 3>* colour = nullptr) {
  std::map<int, int> counts;
  for (int y = 0; y < p.h; y += 2)
    for (int x = 0; x < p.w; x += 2) {
      const auto c = p.At(x, y);
      ++counts[(c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3)];
    }
  int total = 0, best = 0, key = 0;
  for (const auto& [k, n] : counts) {
    total += n;
    if (n > best) best = n, key = k;
  }
  if (colour) *colour = {(key >> 10 & 31) << 3, (key >> 5 & 31) << 3, (key & 31) << 3};
  return total ? static_cast<float>(best) / total : 0.f;
}

// Texts whose laid-out lines run past their box: wider (a line that cannot
// wrap) or taller (more lines than the box holds).
inline std::vector<std::string> TextsThatDoNotFit(platform::Engine& engine, glm::vec2 screen) {
  std::vector<std::string> out;
  for (const Element& e : VisibleInterface(engine, screen)) {
    const auto* t = e.object->GetComponent<platform::UIText>();
    if (!t) continue;
    const platform::RectF rect = t->GetRectTransform()->Rect();
    platform::Font& font = t->UsedFont();
    const float scale = t->fontSize / platform::Font::kBakeSize;
    const std::vector<std::string>& lines = t->Lines(rect.width);
    float widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, font.MeasureLine(l) * scale);
    const float tall = static_cast<float>(lines.size()) * font.LineHeight() * scale * t->lineSpacing;
    // A pixel or two of rounding is no overflow.
    const float slackW = 0.02f * rect.width + 2, slackH = 0.05f * rect.height + 2;
    if (widest > rect.width + slackW || tall > rect.height + slackH) {
      char s[160];
      std::snprintf(s, sizeof s, ": \"%s\" needs %.0f x %.0f in a box of %.0f x %.0f", t->text.c_str(), widest, tall,
                    rect.width, rect.height);
      out.push_back(e.path + " " + e.box.Describe() + s);
    }
  }
  return out;
}

}  // namespace e2e
