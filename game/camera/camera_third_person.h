// CameraThirdPerson: the follow camera rig. After every frame it stands
// `distance` back from its target along a view pitched `angX` degrees down,
// shifted vertically by planeShift.y, and gives the camera its `fov`.
//
// The vertical shift uses tan(fieldOfView × 0.5) with the field-of-view
// number handed to the tangent as radians. The designers' values are tuned
// to that, so it stays; its poles sit at fields of view that are odd
// multiples of pi (… 53.41, 59.69, 65.97, 72.26 …), where the rig shoots
// off to a huge height. Content must keep the camera's field of view clear
// of them (see docs/architecture.md).
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/camera/camera_mover.h"

namespace platform {
class Camera;
}

namespace game {

class CameraThirdPerson : public CameraMover {
  RS_OBJECT(CameraThirdPerson, CameraMover)

 public:
  platform::Ref<platform::SceneObject> target;  // what the rig follows; may be empty
  float angX = 0;        // downward pitch, degrees
  float distance = 0;    // world units behind the follow point
  float fov = 60;        // degrees, given to the camera every late tick
  glm::vec2 planeShift{0};  // only y is read: factor of the vertical shift
  bool xFixed = false;
  bool yFixed = false;
  bool zFixed = false;
  // The share of the target's sideways (x) moves the rig follows, about the
  // line x = xAnchor: 1 follows it fully (the ball stays put on screen and
  // the road slides under it), less lets the ball move across the screen
  // under the finger while the rig still keeps the road in view. Not used
  // while xFixed.
  float xFollow = 1;
  float xAnchor = 0;
  platform::Ref<platform::Camera> _camera;

  void VisitFields(platform::FieldVisitor& v) override;
  void Awake() override;
  void LateUpdate() override;

  // The rig's desired pose now; changes nothing.
  void GetPositionAndRotation(glm::vec3& pos, glm::quat& rot) const;
  // The vertical shift factor h = tan(fovNumber × 0.5), the number taken as
  // radians; the shift is 2 × distance × planeShift.y × h.
  static float ShiftTangent(float fovNumber);
  // A field of view from data, in degrees: outside 1..179 (3e38, NaN) it is
  // one error naming the field and 60 is used.
  static float SaneFieldOfView(float degrees, const char* field, const platform::EngineObject* owner);

 private:
  platform::Camera* Cam() const;
};

}  // namespace game
