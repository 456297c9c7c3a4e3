#include "game/play/deadly_trap.h"

#include "game/flow/gameplay_manager.h"
#include "game/play/player_ball.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"

namespace game {

RS_REGISTER(DeadlyTrap);

namespace {

// Placed on a hazard's first child: passes the child's contacts to the
// hazard on its parent (while that hazard is enabled).
class DeadlyTrapBody : public platform::Component {
  RS_OBJECT(DeadlyTrapBody, platform::Component)
 public:
  void OnCollisionEnter(const platform::Collision& collision) override {
    platform::Transform* parent = GetTransform().Parent();
    DeadlyTrap* trap = parent ? parent->Object().GetComponent<DeadlyTrap>() : nullptr;
    if (trap && trap->IsActiveAndEnabled()) trap->OnCollisionEnter(collision);
  }
};
RS_REGISTER(DeadlyTrapBody);

}  // namespace

void DeadlyTrap::Awake() {
  if (Object().GetComponent<platform::Collider>()) return;
  const auto& children = GetTransform().Children();
  if (children.empty()) return;
  platform::SceneObject& body = children.front()->Object();
  // A clone of a hazard that has woken before brings its relay along.
  if (body.GetComponent<platform::Collider>() && !body.GetComponent<DeadlyTrapBody>())
    body.AddComponent<DeadlyTrapBody>();
}

void DeadlyTrap::OnCollisionEnter(const platform::Collision& collision) {
  if (collision.object) Touched(*collision.object);
}

void DeadlyTrap::Touched(platform::SceneObject& other) {
  if (!other.GetComponent<PlayerBall>()) return;
  if (GameplayManager* gm = GameplayManager::Existing()) gm->SetToLoose(&Object());
}

}  // namespace game
