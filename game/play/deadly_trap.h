// A hazard on the road: the player ball touching it loses the level. Its
// first child carries the collider that the broken ball's pieces ignore.
// The game flow switches hazards off on the first two levels.
#pragma once
#include "platform/engine.h"

namespace game {

class DeadlyTrap : public platform::Component {
  RS_OBJECT(DeadlyTrap, platform::Component)

 public:
  void OnCollisionEnter(const platform::Collision& collision) override;
  void Touched(platform::SceneObject& other);
};

}  // namespace game
