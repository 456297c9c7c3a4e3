/*
 * Draws a count as a row, grid or ring of icons, with a back for each place and a front for each
 * place that is filled. Start checks the templates and builds two holders of clones through
 * GrandInit. After that Refresh compares the amount and the spacing with the values last applied:
 * a new amount just switches fronts on or off, while a new spacing clears and rebuilds everything.
 */
#include "game/ui/ui_things_drawer.h"

#include <glm/geometric.hpp>

#include "havrik/blocks/helper.h"
#include "havrik/core/dlog.h"
#include "platform/core/engine.h"
#include "platform/render/rect_transform.h"
#include "platform/object/transform.h"

namespace game {

RS_REGISTER(UIThingsDrawer);

void UIThingsDrawer::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("frontObject", frontObject);
  v.Field("backObject", backObject);
  v.Field("amount", amount);
  v.Field("width", width);
  v.Field("max", max);
  v.Field("placementStyle", placementStyle);
  v.Field("stepDist", stepDist);
}

void UIThingsDrawer::Start() {
  // An icon template that is the drawer or one of its parents would clone
  // drawers that build again, without end.
  for (auto* templ : {&frontObject, &backObject}) {
    // The loop runs over pointers to the fields, so the reset below empties the field itself and
    // GrandInit then skips that icon.
    if (*templ && havrik::Helper::isDirectParent(*templ->Get(), Object())) {
      havrik::DLog::Error("UIThingsDrawer: an icon template is the drawer or one of its parents; it is not used",
                          havrik::DLog::Level::Normal, this);
      templ->Reset();
    }
  }
  GrandInit();
  built_ = true;
}

glm::vec2 UIThingsDrawer::GetPos(int i) const {
  int w = width.Value();
  int row = 0;
  // With width 5, icon 7 becomes column 2 of row 1, so Ortho puts it at twice stepDist.x and once
  // stepDist.y. A width of 0 keeps all icons in one row and avoids dividing by zero.
  if (w != 0) {
    row = i / w;
    i = i % w;
  }
  switch (placementStyle) {
    case PlacementStyle::Ortho: return {stepDist.x * static_cast<float>(i), stepDist.y * static_cast<float>(row)};
    case PlacementStyle::Radial: {
      // With a row width the index is the column, as for Ortho.
      float m = static_cast<float>(max.Value());
      // A full turn is shared among `max` icons: with max 8 and no row width, icon 2 gets 90
      // degrees. GrandInit asks for positions inside its loop over `max`, so the divisor is at
      // least 1 there.
      return havrik::Helper::AngleVec(360.f * static_cast<float>(i) / m, stepDist.x);
    }
    default: return {0, 0};
  }
}

platform::SceneObject* UIThingsDrawer::MakeHolder(const char* name) {
  platform::SceneObject* h = GetEngine().CreateObject(name, &GetTransform());
  h->GetTransform().SetLocalPosition({0, 0, 0});
  // Holders get a rect transform just when the drawer has one, so the same code serves canvas and
  // world drawers.
  if (auto* own = Object().GetComponent<platform::RectTransform>()) {
    auto* rt = h->AddComponent<platform::RectTransform>();
    rt->SetAnchoredRect(own->pivot, {0, 0}, {0, 0});
  }
  return h;
}

void UIThingsDrawer::Place(platform::SceneObject& icon, glm::vec2 pos) {
  if (auto* rt = icon.GetComponent<platform::RectTransform>()) rt->anchoredPosition = pos;
  else icon.GetTransform().SetLocalPosition({pos, 0});
}

void UIThingsDrawer::GrandInit() {
  if (placementStyle == PlacementStyle::Custom) return;
  platform::SceneObject* backs = MakeHolder("Backs");
  platform::SceneObject* fronts = MakeHolder("Fronts");
  _backs.Reset(backs);
  _fronts.Reset(fronts);
  int n = max.Value();
  for (int i = 0; i < n; ++i) {
    glm::vec2 pos = GetPos(i);
    if (platform::SceneObject* back = backObject.Get()) {
      platform::SceneObject* b = GetEngine().Instantiate(*back, &backs->GetTransform());
      Place(*b, pos);
      b->SetActive(true);
    }
    if (platform::SceneObject* front = frontObject.Get()) {
      platform::SceneObject* f = GetEngine().Instantiate(*front, &fronts->GetTransform());
      // Unlike the back, a front is not activated here; UpdateObjects below decides that for each
      // one.
      Place(*f, pos);
    }
  }
  // Remembered so that Refresh can tell when the spacing has changed since this build.
  stepDist0 = stepDist;
  UpdateObjects();
}

void UIThingsDrawer::UpdateObjects() {
  int a = amount.Value();
  if (frontObject && _fronts) {
    const auto& children = _fronts->GetTransform().Children();
    // Bounded by the icons that exist, because raising `max` after a build adds none by itself.
    int n = std::min(max.Value(), static_cast<int>(children.size()));
    // With amount 3 and five fronts, 0 to 2 show and 3 and 4 hide. A negative amount hides them
    // all, and one above the count shows them all.
    for (int i = 0; i < n; ++i) children[static_cast<size_t>(i)]->Object().SetActive(i < a);
  }
  _amount0 = a;
}

void UIThingsDrawer::GrandClear() {
  if (placementStyle == PlacementStyle::Custom) return;
  // Hidden at once so the old places do not draw in this frame beside the
  // new ones; freed at the end of the frame.
  for (auto* holder : {_backs.Get(), _fronts.Get()}) {
    if (!holder) continue;
    holder->SetActive(false);
    GetEngine().Destroy(holder);
  }
  _backs.Reset();
  _fronts.Reset();
}

void UIThingsDrawer::Refresh() {
  // Before Start has built the holders there is nothing to update, and building here would leave a
  // second set once Start ran.
  if (!built_) return;
  if (amount.Value() != _amount0) UpdateObjects();
  // A small tolerance keeps rounding noise in the spacing from causing a full rebuild.
  if (glm::length(stepDist - stepDist0) > 0.0001f) {
    GrandClear();
    GrandInit();
  }
}

}  // namespace game
