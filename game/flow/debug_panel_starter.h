// Wires the scene's debug panel: before its first frame it has the scene's
// GameplayManager subscribe the panel's handlers and refresh the panel's
// labels (GameplayManager::DebugPanel), once per run of the scene. The
// manager leaves that call to the scene, so a scene without this component
// has a panel whose buttons do nothing.
#pragma once
#include "platform/object/component.h"

namespace game {

class DebugPanelStarter : public platform::Component {
  RS_OBJECT(DebugPanelStarter, platform::Component)

 public:
  void Start() override;
};

}  // namespace game
