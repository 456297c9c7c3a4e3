/*
 * Reaches the camera rig through RigTransform, which looks it up on each call and keeps no
 * pointer. Without a rig, reads give the origin or no rotation, and writes do nothing.
 */
#include "game/camera/camera_mover.h"

namespace game {

RS_REGISTER(CameraMover);

platform::Transform* CameraMover::RigTransform() {
  CameraMover* rig = Existing();
  return rig ? &rig->GetTransform() : nullptr;
}

glm::vec3 CameraMover::Position() {
  platform::Transform* t = RigTransform();
  return t ? t->Position() : glm::vec3(0);
}

void CameraMover::SetPosition(const glm::vec3& p) {
  if (platform::Transform* t = RigTransform()) t->SetPosition(p);
}

glm::quat CameraMover::Rotation() {
  platform::Transform* t = RigTransform();
  // glm's constructor takes w first: this is the identity.
  return t ? t->Rotation() : glm::quat(1, 0, 0, 0);
}

void CameraMover::SetRotation(const glm::quat& r) {
  if (platform::Transform* t = RigTransform()) t->SetRotation(r);
}

}  // namespace game
