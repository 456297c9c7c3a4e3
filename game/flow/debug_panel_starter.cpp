/*
 * Passes the scene's start on to an existing GameplayManager; Existing does not create one, so a
 * scene without it gets only the error.
 */
#include "game/flow/debug_panel_starter.h"

#include "game/flow/gameplay_manager.h"
#include "havrik/core/dlog.h"

namespace game {

RS_REGISTER(DebugPanelStarter);

void DebugPanelStarter::Start() {
  if (GameplayManager* gm = GameplayManager::Existing())
    gm->DebugPanel();
  else
    havrik::DLog::Error("DebugPanelStarter: no GameplayManager in the scene; the debug panel stays unwired",
                        havrik::DLog::Level::Normal, this);
}

}  // namespace game
