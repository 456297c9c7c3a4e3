/*
 * Lays out clones of a template once, in Awake, and has each fill itself in for the source at the
 * same index. Sorting has to come first, because the loop pairs slots and sources by position.
 * NextPoint gives the place of each following clone, and the slots are kept in slots_ in the order
 * they were built.
 */
#include "game/ui/ui_table.h"

#include <cmath>
#include <limits>
#include <optional>

#include "game/content/generate_me.h"
#include "havrik/blocks/helper.h"
#include "havrik/core/dlog.h"
#include "platform/core/engine.h"
#include "platform/render/rect_transform.h"

namespace game {

RS_REGISTER(UITable);

void UITable::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("placementStyle", placementStyle);
  v.Field("deltaStep", deltaStep);
  v.Field("deltaV", deltaV);
  v.Field("width", width);
  v.Field("slotsAmount", slotsAmount);
  v.Field("slotTemplate", slotTemplate);
  v.Field("sources", sources);
  v.Field("sort", sort);
  v.Field("ascending", ascending);
  v.Field("sortParameter", sortParameter);
}

// Grid works from `start` and the index alone, while the other styles step on from the previous
// `point`, so they depend on being called once per slot in order.
glm::vec2 UITable::NextPoint(glm::vec2 start, glm::vec2 point, int next) const {
  switch (placementStyle) {
    case PlacementStyle::Vertical: return point - glm::vec2(0, deltaStep);
    case PlacementStyle::Horizontal: return point + glm::vec2(deltaStep, 0);
    case PlacementStyle::Direction: return point + glm::vec2(deltaV.x, -deltaV.y);
    case PlacementStyle::Grid: {
      // With width 3, index 4 lands in column 1 of row 1. A width of 0 means one endless row and
      // also avoids dividing by zero.
      int column = width != 0 ? next % width : next;
      int row = width != 0 ? next / width : 0;
      return start + glm::vec2(deltaV.x * static_cast<float>(column), deltaV.y * static_cast<float>(row));
    }
  }
  return point;
}

void UITable::Awake() {
  if (sort) Sort();
  auto* ownRect = Object().GetComponent<platform::RectTransform>();
  glm::vec2 start = ownRect ? ownRect->anchoredPosition : glm::vec2(0);
  glm::vec2 point = start;
  UITableSlot* templ = slotTemplate.Get();
  if (templ && havrik::Helper::isDirectParent(templ->Object(), Object())) {
    // Cloning the table's own object or an ancestor would build tables without end.
    havrik::DLog::Error("UITable: slotTemplate is on the table or one of its parents; no slots built",
                        havrik::DLog::Level::Normal, this);
    templ = nullptr;
  }
  for (int i = 0; i < slotsAmount && templ; ++i) {
    platform::SceneObject* clone = GetEngine().Instantiate(templ->Object(), &GetTransform());
    if (auto* rt = clone->GetComponent<platform::RectTransform>()) rt->anchoredPosition = point;
    clone->SetActive(true);  // the template may be kept inactive in the scene
    // The first clone sits at the start itself, so the point computed here is for index i + 1. It
    // advances before the slot check, so a skipped clone still takes up its place.
    point = NextPoint(start, point, i + 1);
    auto* slot = clone->GetComponent<UITableSlot>();
    if (!slot) continue;
    slots_.emplace_back(slot);
    platform::SceneObject* source = i < static_cast<int>(sources.size()) ? sources[static_cast<size_t>(i)].Get() : nullptr;
    // Slots past the end of `sources` get a null source, which Compile has to accept.
    slot->Compile(i, source);
  }
}

void UITable::Sort() {
  size_t n = sources.size();
  // Each source's value through its own copy of the parameter; none when
  // the source cannot give one.
  std::vector<std::optional<float>> values(n);
  // An unset parameter, or one that is not generatable, leaves this null; then no source gets a
  // value and the list keeps its order.
  auto* parameter = dynamic_cast<havrik::IGeneratable*>(sortParameter.Get());
  for (size_t j = 0; j < n; ++j) {
    platform::SceneObject* s = sources[j].Get();
    GenerateMe* gen = s ? s->GetComponent<GenerateMe>() : nullptr;
    if (!gen || !parameter) continue;
    auto* copy = dynamic_cast<havrik::NumberVariable*>(gen->GetClone(parameter));
    if (copy && !std::isnan(copy->GetFloat())) values[j] = copy->GetFloat();
  }
  std::vector<bool> taken(n, false);
  std::vector<platform::Ref<platform::SceneObject>> out;
  out.reserve(n);
  const float inf = std::numeric_limits<float>::infinity();
  for (size_t k = 0; k < n; ++k) {
    float best = ascending ? inf : -inf;
    std::optional<size_t> choice;
    for (size_t j = 0; j < n; ++j) {
      if (taken[j] || !values[j]) continue;
      float v = *values[j];
      // Accepting equality lets an infinite value match the starting bound and still be chosen. It
      // also settles ties: ascending values 5, 2, 5 come out as indices 1, 2, 0.
      if (ascending ? v <= best : v >= best) {
        best = v;
        choice = j;
      }
    }
    // What is left has no value, so the loop below appends it.
    if (!choice) break;
    taken[*choice] = true;
    out.push_back(sources[*choice]);
  }
  for (size_t j = 0; j < n; ++j)
    if (!taken[j]) out.push_back(sources[j]);
  // Replaces the list itself, so Awake and later readers of `sources` see the sorted order.
  sources = std::move(out);
}

}  // namespace game
