// One brick of a piñata's shell. Every brick exists twice at run time: the
// shell brick, a collider riding on the hanging piñata's body, and its
// twin, a loose copy with a body of its own, hidden until the shell brick
// is knocked out. The neighbour graph (`sideBricks`) is built at authoring
// time and stored in the template; the piñata's support walk reads it.
// A loose brick shrinks away once it lands on the ground; the frozen twins
// of a dropped piñata burst when they hit the ground.
#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/object/component.h"
#include "platform/object/fields.h"
#include "platform/physics/rigidbody.h"

namespace game {

class BrickScript : public platform::Component {
  RS_OBJECT(BrickScript, platform::Component)

 public:
  // The first landing brick of a dropped piñata has given its haptic pulse
  // in this level; the game flow clears it at every level set-up.
  static inline bool dropVibration = false;

  platform::LayerMask brickMask;
  bool awaken = false;
  std::vector<platform::Ref<BrickScript>> sideBricks;
  glm::vec3 size{1.f};
  bool basis = false;
  platform::Ref<platform::Rigidbody> rb;
  bool waved = false;
  bool fallen = false;
  bool wakeable = false;
  glm::vec3 sc0{1.f};
  float delayTime = 0;
  float szTime = 0;
  float fallenTimer = 0;
  platform::Ref<BrickScript> twin;

  void VisitFields(platform::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;
  void OnCollisionEnter(const platform::Collision& collision) override;

  // Builds `sideBricks` from the colliders around the brick as it stands
  // (authoring time; the work is SettleConnections2).
  void SettleConnections();
  void SettleConnections2();

  // The frame tick with its inputs spelled out (Update reads the frame
  // time and the level's lost-height).
  void Tick(float deltaTime, float deadY);
  // The landing rules for a contact with an object on `otherLayer`.
  void OnContact(int otherLayer);

  // Number of `sideBricks` entries that are still in the shell.
  int IntactNeighbours() const;
};

}  // namespace game
