// A hazard on the road: the player ball touching it loses the level. Its
// first child carries the collider that the broken ball's pieces ignore.
// The game flow switches hazards off on the first two levels.
//
// A hazard with no collider of its own (the shape only on its first child)
// hears that child's contacts: the engine reports a contact to the objects of
// the collider and of its body, and a hazard has no body.
#pragma once
#include "platform/core/engine.h"

namespace game {

class DeadlyTrap : public platform::Component {
  RS_OBJECT(DeadlyTrap, platform::Component)

 public:
  void Awake() override;
  void OnCollisionEnter(const platform::Collision& collision) override;
  void Touched(platform::SceneObject& other);
};

}  // namespace game
