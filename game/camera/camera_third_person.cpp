#include "game/camera/camera_third_person.h"

#include <cmath>
#include <string>

#include <glm/gtc/constants.hpp>

#include "platform/base/log.h"
#include "platform/render/camera.h"

namespace game {

RS_REGISTER(CameraThirdPerson);

void CameraThirdPerson::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("target", target);
  v.Field("angX", angX);
  v.Field("distance", distance);
  v.Field("fov", fov);
  v.Field("planeShift", planeShift);
  v.Field("xFixed", xFixed);
  v.Field("yFixed", yFixed);
  v.Field("zFixed", zFixed);
  v.Field("xFollow", xFollow);
  v.Field("xAnchor", xAnchor);
}

void CameraThirdPerson::Awake() {
  if (platform::Camera* main = platform::Camera::Main()) _camera.Reset(main);
  fov = SaneFieldOfView(fov, "fov", this);
}

float CameraThirdPerson::SaneFieldOfView(float degrees, const char* field, const platform::EngineObject* owner) {
  if (std::isfinite(degrees) && degrees >= 1.f && degrees <= 179.f) return degrees;
  platform::Log::Error(std::string("field '") + field + "': a field of view of " + std::to_string(degrees) +
                           " degrees is outside 1 to 179; 60 is used",
                       owner);
  return 60.f;
}

// The camera remembered in Awake wins, then one on this object, then whichever is main at the
// moment.
platform::Camera* CameraThirdPerson::Cam() const {
  if (platform::Camera* c = _camera.Get()) return c;
  if (platform::Camera* c = GetComponent<platform::Camera>()) return c;
  return platform::Camera::Main();
}

float CameraThirdPerson::ShiftTangent(float fovNumber) { return std::tan(fovNumber * 0.5f); }

void CameraThirdPerson::GetPositionAndRotation(glm::vec3& pos, glm::quat& rot) const {
  const platform::Transform& rig = GetTransform();
  pos = rig.Position();
  rot = glm::angleAxis(glm::radians(angX), glm::vec3(1, 0, 0));
  platform::SceneObject* t = target.Get();
  if (!t) return;
  const glm::vec3 tp = t->GetTransform().Position();
  const float followX = xAnchor + (tp.x - xAnchor) * xFollow;
  const glm::vec3 f{xFixed ? pos.x : followX, yFixed ? pos.y : tp.y, zFixed ? pos.z : tp.z};
  platform::Camera* cam = Cam();
  const float h = ShiftTangent(cam ? cam->fieldOfView : fov);
  pos = f + rot * glm::vec3(0, 0, -1) * distance + glm::vec3(0, 2.f * distance * planeShift.y * h, 0);
  // A fixed axis keeps the rig's own coordinate: stepping back by the
  // distance along it as well would move the rig further every late tick.
  const glm::vec3 own = rig.Position();
  if (xFixed) pos.x = own.x;
  if (yFixed) pos.y = own.y;
  if (zFixed) pos.z = own.z;
}

void CameraThirdPerson::LateUpdate() {
  glm::vec3 pos;
  glm::quat rot;
  GetPositionAndRotation(pos, rot);
  platform::Transform& rig = GetTransform();
  rig.SetRotation(rot);
  rig.SetPosition(pos);
  if (platform::Camera* cam = Cam()) cam->fieldOfView = fov;
}

}  // namespace game
