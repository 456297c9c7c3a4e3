// One coin of a piñata's hoard. It waits frozen inside the shell, is let
// loose when the ball approaches, and counts as fallen once it lies on the
// ground, on coins that have fallen, or drops below the level's lost
// height. Fallen coins are collected one by one by the piñata's suction.
#pragma once
#include "platform/object/component.h"

namespace game {

class CoinScript : public platform::Component {
  RS_OBJECT(CoinScript, platform::Component)

 public:
  int32_t value = 1;
  bool unsuckable = false;
  bool gem = false;
  bool fallen = false;
  bool added = false;
  float timeOfFall = 0;  // seconds since the scene was loaded

  void VisitFields(platform::FieldVisitor& v) override;
  void Update() override;
  void OnCollisionEnter(const platform::Collision& collision) override;

  // The fall-out test with its lost height given.
  void CheckFallOut(float deadY);
  // The landing test for a contact with `other`.
  void OnContact(const platform::SceneObject& other);

 private:
  void Fall();
};

}  // namespace game
