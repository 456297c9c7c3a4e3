// DifficultyGroups: on the object holding the difficulty groups of level
// contents (the GameplayManager's contentParent), one child per group. A
// run plays the group the remote setting game_hardness names; the others
// are made bare by the scene loader (no contents parsed or built) and the
// GameplayManager drops them as the scene wakes.
#pragma once
#include <cstddef>

#include "platform/core/engine.h"
#include "platform/scene/child_build_filter.h"

namespace game {

class DifficultyGroups : public platform::Component, public platform::ChildBuildFilter {
  RS_OBJECT(DifficultyGroups, platform::Component)

 public:
  // The 1-based group a setting of `wanted` plays among `count` groups:
  // one naming no group keeps the nearest. 0 when there are none.
  static int Chosen(int wanted, int count);
  // The group the remote settings choose.
  static int ChosenBySettings(int count);

  bool BuildsChild(size_t index, size_t count) const override;
};

}  // namespace game
