/*
 * Clamps the remote hardness setting to an existing group and builds that child alone.
 */
#include "game/flow/difficulty_groups.h"

#include "game/publisher/quenta.h"

namespace game {

RS_REGISTER(DifficultyGroups);

int DifficultyGroups::Chosen(int wanted, int count) {
  if (count <= 0) return 0;
  return wanted < 1 ? 1 : wanted > count ? count : wanted;
}

int DifficultyGroups::ChosenBySettings(int count) {
  return Chosen(Quenta::remoteConfig().game_settings.game_hardness, count);
}

// Indices start at 0 but groups at 1: hardness 5 among 3 groups gives 3, so index 2 passes.
bool DifficultyGroups::BuildsChild(size_t index, size_t count) const {
  return static_cast<int>(index) + 1 == ChosenBySettings(static_cast<int>(count));
}

}  // namespace game
