// CameraMover: the camera rig's singleton component. The rig is the scene
// object that carries the main camera and is moved and turned as a whole;
// everyone reaches its transform through the static access here.
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "game/flow/existing_service.h"
#include "havrik/core/singleton_mono.h"

namespace game {

class CameraMover : public havrik::SingletonMono<CameraMover> {
  RS_OBJECT(CameraMover, havrik::SingletonMono<CameraMover>)

 public:
  // The scene's rig without creating one on the host when there is none.
  static CameraMover* Existing() { return ExistingService<CameraMover>(); }
  // The rig's transform, or none when the scene has no rig.
  static platform::Transform* RigTransform();
  static glm::vec3 Position();
  static void SetPosition(const glm::vec3& p);
  static glm::quat Rotation();
  static void SetRotation(const glm::quat& r);
};

}  // namespace game
