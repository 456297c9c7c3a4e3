// PlayerBall: the player's ball. It rolls forward at a speed taken from the
// level's progress, follows the first finger sideways within the road's
// bounds, grows at every size step, turns perfect with the last pickup and
// is released at the finish, where the follow camera stops following and
// coasts on. While rolling it also sets the follow camera's pitch,
// distance, field of view and vertical shift from the progress.
//
// Every tuning value comes from the ball template; there are no defaults.
#pragma once
#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "havrik/blocks/typed_references.h"
#include "platform/base/curve.h"
#include "platform/core/engine.h"

namespace platform {
class Camera;
class Material;
class Rigidbody;
class TrailRenderer;
}  // namespace platform

namespace game {

class CameraThirdPerson;
class ShakeTransformEventData;

class PlayerBall : public platform::Component {
  RS_OBJECT(PlayerBall, platform::Component)

 public:
  float ang0 = 0, ang1 = 0;
  float dist0 = 0, dist1 = 0;
  float shift0 = 0, shift1 = 0;
  float fov0 = 0, fov1 = 0;
  platform::Curve camAngCurve, camDistCurve, camFovCurve, camShiftCurve;
  platform::Curve endSpeedCurve;
  float distance = 0;
  float speedForward = 0;
  float speedForward0 = 0, speedForward1 = 0;
  platform::Curve speedForvardCurve;
  float sensitivity = 0;
  float sizeVolumeIncrease = 0;
  float sizeMassIncrease = 1;
  float scaleTime = 0;
  float finishAccelerate = 0;
  float finishAccelerateTime = 0;
  float finishCameraFollowTime = 0;
  float finishCameraUpTime = 0;
  float upVelocity = 0;
  float gravity = 0;
  int32_t setStartSize = 0;
  float rotScale = 0;
  havrik::IntegerReference size;
  platform::Ref<platform::SceneObject> ballVisual;
  platform::Ref<platform::SceneObject> ballDestroyed;
  platform::Ref<platform::SceneObject> perfectEffect;
  platform::Ref<platform::SceneObject> numberUp;
  platform::Ref<platform::SceneObject> hitEffect;
  platform::Ref<platform::SceneObject> perfectHitEffect;
  platform::Ref<platform::SceneObject> sizeIncreaseEffect;
  platform::Ref<platform::SceneObject> perfectText;
  platform::Ref<platform::TrailRenderer> trail;
  platform::Ref<platform::Material> perfectMaterial;
  bool perfect = false;
  glm::vec3 lastControlShift{0};
  float compl0 = 0;
  platform::Ref<platform::SceneObject> _cameraTr;  // the camera rig's object
  platform::Ref<platform::Camera> _camera;
  platform::Ref<platform::Rigidbody> _rb;
  glm::vec2 oldviewportV{0};
  float finishAccelerateTimer = 0;
  bool pressed = false;
  bool finished = false;
  bool camSettled = false;
  platform::Ref<ShakeTransformEventData> shakePick, shakeHitSimple, shakeHitPerfect, shakeDeath;
  float kAcc = 0;
  float velocity = 0;
  glm::vec3 camSettlePos{0};
  bool wordsInitted = false;

  void VisitFields(platform::FieldVisitor& v) override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;

  void SizeIncrease(bool instant);
  void GoPerfect();
  void GoFinish();
  void ControlsUpdate();
  void FUpdate();
  glm::vec2 GetViewportPos(glm::vec2 pixelPos) const;

  // Pure rules, for the ticks and their tests.
  static float Lerp(float a, float b, float t);
  // Uniform scale after one size step adding `volume` to a ball of `scale`.
  static float ScaleAfterStep(float scale, float volume);
  // Share of finishAccelerate a ball of `mass` gets.
  static float FinishShare(float mass, float kAcc);
  // The road bound: x past ±4.4 comes back to ±4.37.
  static float BoundRoadX(float x);

 private:
  float Progress() const;
  void RefreshSpeed();
  CameraThirdPerson* FollowCamera() const;
  platform::Transform* RigTr() const;
  void FinishedFrame(float dt);
  void RollingCamera();
  int dragFinger_ = -1;  // finger of the current drag
};

}  // namespace game
