// GameplayManager: the debug panel. Its buttons are wired by the scene; the
// panel itself is not built yet, so these calls have nothing to refresh.
#include "game/flow/gameplay_manager.h"

namespace game {

void GameplayManager::DebugPanel() { UpdateDebugStuff(); }

void GameplayManager::UpdateDebugStuff() {}

}  // namespace game
