// Builds a list of slots from a template, one per source object: when the
// table is created it optionally sorts `sources` by each source's own copy
// of `sortParameter` (through the source's GenerateMe), then clones
// `slotAmount` slots as its children, placed from its own anchored position
// (Vertical: down by `deltaStep`; Horizontal: right by `deltaStep`;
// Direction: by `deltaV`, y downwards; Grid: `width` columns spaced by
// `deltaV`, rows towards +y) and has each slot Compile itself for its
// source. Later changes of `sources` are not followed.
//
// Sorting is selection by repeated search; equal values go to the later
// source. Sources that give no value (unset, no generator, no copy of the
// parameter, NaN) keep their order after the sorted ones.
#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "game/ui/ui_table_slot.h"
#include "havrik/blocks/number_variable.h"
#include "platform/object/component.h"

namespace game {

class UITable : public platform::Component {
  RS_OBJECT(UITable, platform::Component)

 public:
  enum class PlacementStyle : int32_t { Vertical = 0, Horizontal = 1, Direction = 2, Grid = 3 };

  PlacementStyle placementStyle = PlacementStyle::Vertical;
  float deltaStep = 0;
  glm::vec2 deltaV{0.f};
  int32_t width = 0;
  int32_t slotsAmount = 0;
  platform::Ref<UITableSlot> slotTemplate;
  std::vector<platform::Ref<platform::SceneObject>> sources;
  bool sort = false;
  bool ascending = false;
  platform::Ref<havrik::NumberVariable> sortParameter;

  void VisitFields(platform::FieldVisitor& v) override;
  void Awake() override;

  bool isPlacementSimple() const {
    return placementStyle == PlacementStyle::Vertical || placementStyle == PlacementStyle::Horizontal;
  }
  void Sort();
  // The slots built, in order.
  const std::vector<platform::Ref<UITableSlot>>& Slots() const { return slots_; }

 private:
  glm::vec2 NextPoint(glm::vec2 start, glm::vec2 point, int next) const;
  std::vector<platform::Ref<UITableSlot>> slots_;
};

}  // namespace game

RS_ENUM_NAMES(game::UITable::PlacementStyle, {"Vertical", 0}, {"Horizontal", 1}, {"Direction", 2}, {"Grid", 3});
