/*
 * Moves the player's ball by two clocks: Update handles steering and the camera each frame, while
 * FixedUpdate and FUpdate set the body's speed and turn the visual each physics step. GoFinish
 * sets `finished`, which switches both clocks to their other branch. From then on
 * finishAccelerateTimer, advanced only in FixedUpdate, times the speed-up, the end texts and the
 * camera's coasting and rising. Start has to find the body and the camera rig first; later code
 * checks each reference and skips what is absent.
 */
#include "game/audio/sound_board.h"
#include "game/play/player_ball.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "game/camera/camera_third_person.h"
#include "game/camera/shake_transform.h"
#include "game/camera/singleton_haptic.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/level_manager.h"
#include "game/play/ball_script.h"
#include "game/play/size_increase.h"
#include "game/ui/ui_dynamic_label.h"
#include "havrik/blocks/input_helper.h"
#include "havrik/core/framework_extensions.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/render/trail_renderer.h"
#include "platform/render/ui_text.h"
#include "platform/core/tween.h"

namespace game {

RS_REGISTER(PlayerBall);

namespace {
// Rolling runs along +z and steering changes only x, so the two do not fight over the same axis.
const glm::vec3 kForward{0, 0, 1};
const glm::vec3 kUp{0, 1, 0};
}  // namespace

// _cameraTr, _camera and _rb are left out on purpose of this list: they belong to the running
// scene, and Start looks them up.
void PlayerBall::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("ang0", ang0);
  v.Field("ang1", ang1);
  v.Field("dist0", dist0);
  v.Field("dist1", dist1);
  v.Field("shift0", shift0);
  v.Field("shift1", shift1);
  v.Field("fov0", fov0);
  v.Field("fov1", fov1);
  v.Field("camAngCurve", camAngCurve);
  v.Field("camDistCurve", camDistCurve);
  v.Field("camFovCurve", camFovCurve);
  v.Field("camShiftCurve", camShiftCurve);
  v.Field("endSpeedCurve", endSpeedCurve);
  v.Field("distance", distance);
  v.Field("speedForward", speedForward);
  v.Field("speedForward0", speedForward0);
  v.Field("speedForward1", speedForward1);
  v.Field("speedForvardCurve", speedForvardCurve);
  v.Field("sensitivity", sensitivity);
  v.Field("sizeVolumeIncrease", sizeVolumeIncrease);
  v.Field("sizeMassIncrease", sizeMassIncrease);
  v.Field("scaleTime", scaleTime);
  v.Field("finishAccelerate", finishAccelerate);
  v.Field("finishAccelerateTime", finishAccelerateTime);
  v.Field("finishCameraFollowTime", finishCameraFollowTime);
  v.Field("finishCameraUpTime", finishCameraUpTime);
  v.Field("upVelocity", upVelocity);
  v.Field("gravity", gravity);
  v.Field("setStartSize", setStartSize);
  v.Field("rotScale", rotScale);
  v.Field("size", size);
  v.Field("ballVisual", ballVisual);
  v.Field("ballDestroyed", ballDestroyed);
  v.Field("perfectEffect", perfectEffect);
  v.Field("numberUp", numberUp);
  v.Field("hitEffect", hitEffect);
  v.Field("perfectHitEffect", perfectHitEffect);
  v.Field("sizeIncreaseEffect", sizeIncreaseEffect);
  v.Field("perfectText", perfectText);
  v.Field("trail", trail);
  v.Field("perfectMaterial", perfectMaterial);
  v.Field("perfect", perfect);
  v.Field("lastControlShift", lastControlShift);
  v.Field("compl0", compl0);
  v.Field("oldviewportV", oldviewportV);
  v.Field("finishAccelerateTimer", finishAccelerateTimer);
  v.Field("pressed", pressed);
  v.Field("finished", finished);
  v.Field("camSettled", camSettled);
  v.Field("shakePick", shakePick);
  v.Field("shakeHitSimple", shakeHitSimple);
  v.Field("shakeHitPerfect", shakeHitPerfect);
  v.Field("shakeDeath", shakeDeath);
  v.Field("kAcc", kAcc);
  v.Field("velocity", velocity);
  v.Field("camSettlePos", camSettlePos);
  v.Field("wordsInitted", wordsInitted);
}

// --- pure rules ----------------------------------------------------------------

float PlayerBall::Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.f, 1.f); }

// Works through volume, so equal steps widen a big ball less than a small one. Scale 1 is radius
// 0.5 and volume 0.524; adding 0.524 doubles the volume, the new radius is the cube root of 0.25,
// about 0.63, and the result is 1.26.
float PlayerBall::ScaleAfterStep(float scale, float volume) {
  const float r = scale / 2;
  const float v = 4.f / 3.f * glm::pi<float>() * r * r * r;
  const float r2 = std::cbrt((v + volume) * 0.75f / glm::pi<float>());
  return 2 * r2;
}

// Falls in a straight line from 1 at mass 0 to kAccShare at mass 250, and stays there for heavier
// balls. With kAccShare 0.2 and mass 100, k is 0.6 and the share is 0.2 + 0.6 * 0.8 = 0.68.
float PlayerBall::FinishShare(float mass, float kAccShare) {
  const float k = std::clamp(1 - mass / 250.f, 0.f, 1.f);
  return kAccShare + k * (1 - kAccShare);
}

// The return point lies slightly inside the limit: 4.41 becomes 4.37, while 4.39 is left alone.
float PlayerBall::BoundRoadX(float x) {
  if (x < -4.4f) return -4.37f;
  if (x > 4.4f) return 4.37f;
  return x;
}

// --- helpers -------------------------------------------------------------------

float PlayerBall::Progress() const {
  // Without a level manager the progress reads as 0, so speed and camera stay at the start of
  // their curves.
  LevelManager* lm = LevelManager::Existing();
  return lm ? lm->Progress() : 0.f;
}

void PlayerBall::RefreshSpeed() {
  // Lerp clamps its third argument, so a curve that overshoots cannot push the speed beyond its
  // two ends. Speeds 10 and 20 with a curve value of 0.25 give 12.5.
  speedForward = Lerp(speedForward0, speedForward1, speedForvardCurve.Evaluate(Progress()));
}

// Null when there is no rig or the rig lacks the component; callers must check.
CameraThirdPerson* PlayerBall::FollowCamera() const {
  platform::SceneObject* rig = _cameraTr.Get();
  return rig ? rig->GetComponent<CameraThirdPerson>() : nullptr;
}

platform::Transform* PlayerBall::RigTr() const {
  platform::SceneObject* rig = _cameraTr.Get();
  return rig ? &rig->GetTransform() : nullptr;
}

// --- lifecycle -----------------------------------------------------------------

void PlayerBall::Start() {
  fov0 = CameraThirdPerson::SaneFieldOfView(fov0, "fov0", this);
  fov1 = CameraThirdPerson::SaneFieldOfView(fov1, "fov1", this);
  if (platform::Transform* rig = CameraMover::RigTransform()) _cameraTr.Reset(&rig->Object());
  else havrik::DLog::Error("PlayerBall: the scene has no camera rig; the camera is not driven", havrik::DLog::Level::Normal, this);
  if (platform::Camera* main = platform::Camera::Main()) _camera.Reset(main);
  _rb.Reset(GetComponent<platform::Rigidbody>());
  if (!_rb) havrik::DLog::Error("PlayerBall: the ball has no Rigidbody; it cannot roll", havrik::DLog::Level::Normal, this);
  // Must stay after the body lookup: each step also multiplies the body's mass, which would be
  // skipped while _rb is empty.
  for (int32_t i = 0; i < setStartSize; ++i) SizeIncrease(true);
}

// While rolling this only passes on to FUpdate. After the finish it steers the body by `velocity`,
// a plain speed: the physics decides the direction, this method the magnitude.
void PlayerBall::FixedUpdate() {
  const float dt = GetEngine().GetTime().FixedDeltaTime();
  platform::Rigidbody* rb = _rb.Get();
  if (finished && rb) {
    if (finishAccelerateTimer < finishAccelerateTime) {
      const float share = FinishShare(rb->Mass(), kAcc);
      float s = dt;
      if (finishAccelerateTimer + dt > finishAccelerateTime) s = finishAccelerateTimer + dt - finishAccelerateTime;
      // Heavier balls gain less. With finishAccelerate 10, a step of 0.02 s and a share of 0.68,
      // the speed grows by 0.136.
      velocity += finishAccelerate * s * share;
      rb->SetVelocity(havrik::FrameworkExtensions::SetLength(rb->Velocity(), velocity));
    }
    // The end texts appear once, at 70% of the camera's follow time: after 1.4 s if that is 2 s.
    // The flag is set even without a level manager, so the lookup is not repeated every step.
    if (finishAccelerateTimer > 0.7f * finishCameraFollowTime && !wordsInitted) {
      if (LevelManager* lm = LevelManager::Existing()) {
        if (platform::SceneObject* o = lm->perfectText.Get()) o->SetActive(true);
        if (platform::SceneObject* o = lm->percentageText.Get()) o->SetActive(true);
      }
      wordsInitted = true;
    }
    finishAccelerateTimer += dt;
    // Multiplying by the mass makes the pull the same acceleration for light and heavy balls.
    rb->AddForce(-kUp * gravity * rb->Mass());
    // Repeated after the speed-up has ended too, so a bounce can turn the ball but not slow it
    // down.
    rb->SetVelocity(havrik::FrameworkExtensions::SetLength(rb->Velocity(), velocity));
  }
  FUpdate();
}

void PlayerBall::FUpdate() {
  RefreshSpeed();
  // The return comes after RefreshSpeed, so speedForward stays current for GoFinish, but a
  // released ball is no longer forced straight ahead.
  if (finished) return;
  if (platform::Rigidbody* rb = _rb.Get()) rb->SetVelocity(kForward * speedForward);
  if (platform::SceneObject* visual = ballVisual.Get()) {
    const float scaleX = GetTransform().LocalScale().x;
    const float dt = GetEngine().GetTime().FixedDeltaTime();
    // Dividing by the scale makes a larger ball turn more slowly at the same road speed, as
    // rolling does. A scale of 0 is skipped because it cannot be divided by.
    if (scaleX != 0) visual->GetTransform().Rotate(glm::vec3(dt * rotScale * speedForward / scaleX, 0, 0), false);
  }
}

void PlayerBall::Update() {
  const float dt = GetEngine().GetTime().DeltaTime();
  RefreshSpeed();
  if (finished)
    FinishedFrame(dt);
  else {
    ControlsUpdate();
    RollingCamera();
  }
}

void PlayerBall::FinishedFrame(float dt) {
  if (CameraThirdPerson* cam = FollowCamera()) {
    // Continues the pitch curve beyond the level's end, from 1 to 1.3 over the follow time:
    // halfway through, x is 1.15. A follow time of 0 goes straight to 1.3 and avoids the division.
    const float x = finishCameraFollowTime > 0 ? std::min(1 + 0.3f * finishAccelerateTimer / finishCameraFollowTime, 1.3f)
                                               : 1.3f;
    cam->angX = Lerp(ang0, ang1, camAngCurve.Evaluate(x));
  }
  // The player can still steer during the speed-up, now without the road bound; after it the
  // touches are ignored.
  if (finishAccelerateTimer < finishAccelerateTime) ControlsUpdate();
  platform::Transform* rig = RigTr();
  if (!rig) return;
  if (finishAccelerateTimer < finishCameraFollowTime) {
    const float t = finishAccelerateTimer / finishCameraFollowTime;
    // The rig coasts from speedForward1 towards a standstill. The branch condition also keeps a
    // follow time of 0 away from the division above.
    rig->SetPosition(rig->Position() + kForward * Lerp(speedForward1, 0, endSpeedCurve.Evaluate(t)) * dt);
  } else if (camSettled) {
    rig->SetPosition(camSettlePos);
  } else {
    // The first frame after the follow time notes where the rig came to rest; the branch above
    // then puts it back there each frame.
    camSettlePos = rig->Position();
    camSettled = true;
  }
  if (finishAccelerateTimer < finishCameraUpTime) rig->SetPosition(rig->Position() + kUp * upVelocity * dt);
}

void PlayerBall::RollingCamera() {
  CameraThirdPerson* cam = FollowCamera();
  if (!cam) return;
  const float p = Progress();
  cam->angX = Lerp(ang0, ang1, camAngCurve.Evaluate(p));
  cam->distance = Lerp(dist0, dist1, camDistCurve.Evaluate(p));
  GameplayManager* gm = GameplayManager::Existing();
  // Pitch and distance are already set by now; while camInitial holds, vertical shift and field of
  // view are left untouched here.
  if (gm && gm->camInitial) return;
  const float span = 1 - compl0;
  // Stretches the progress left after compl0 over the whole curve: with compl0 0.2 and progress
  // 0.6 the curve is read at 0.4 / 0.8 = 0.5. A compl0 of 1 leaves no span, so the end of the
  // curve is used.
  cam->planeShift.y = Lerp(shift0, shift1, camShiftCurve.Evaluate(span != 0 ? (p - compl0) / span : 1.f));
  cam->fov = Lerp(fov0, fov1, camFovCurve.Evaluate(p));
}

// --- steering ------------------------------------------------------------------

glm::vec2 PlayerBall::GetViewportPos(glm::vec2 pixelPos) const {
  platform::Camera* cam = _camera.Get();
  if (!cam) cam = platform::Camera::Main();
  // With no camera every touch maps to the same point, so a drag gives no shift.
  if (!cam) return {0, 0};
  const glm::vec3 v = cam->ScreenToViewportPoint(glm::vec3(pixelPos, distance));
  return {v.x, v.y};
}

void PlayerBall::ControlsUpdate() {
  const std::vector<platform::Touch> touches = havrik::InputHelper::GetTouches();
  float dx = 0;
  if (touches.empty()) {
    pressed = false;
  } else {
    // A touch that begins, or a different finger becoming the first, starts
    // a new drag: the touch list still shows a lifted finger in the frame it
    // ends, so without this a finger put down right after would jump the ball.
    const platform::Touch& first = touches.front();
    const bool sameDrag = pressed && first.phase != platform::TouchPhase::Began && first.fingerId == dragFinger_;
    const glm::vec2 v = GetViewportPos(first.position);
    // Only the change since the last frame counts, so the ball does not jump to the finger. A drag
    // of 0.1 in viewport units at sensitivity 20 shifts the ball by 2.
    dx = sameDrag ? v.x - oldviewportV.x : 0.f;
    oldviewportV = v;
    pressed = true;
    dragFinger_ = first.fingerId;
  }
  const glm::vec3 shift{dx * sensitivity, 0, 0};
  lastControlShift = shift;
  platform::Rigidbody* rb = _rb.Get();
  glm::vec3 p = (rb ? rb->Position() : GetTransform().Position()) + shift;
  // Once released, the ball may leave the road sideways.
  if (!finished) p.x = BoundRoadX(p.x);
  if (rb)
    rb->MovePosition(p);
  else
    GetTransform().SetPosition(p);
}

// --- size, perfect, finish -------------------------------------------------------

void PlayerBall::SizeIncrease(bool instant) {
  platform::Engine& engine = GetEngine();
  size.SetValue(size.Value() + 1);
  const float scale = ScaleAfterStep(GetTransform().LocalScale().x, sizeVolumeIncrease);
  if (instant)
    GetTransform().SetLocalScale(glm::vec3(scale));
  else
    platform::Tweens::Of(engine).ScaleTo(Object(), glm::vec3(scale), scaleTime);
  if (platform::Rigidbody* rb = _rb.Get()) rb->SetMass(rb->Mass() * sizeMassIncrease);
  SoundBoard::Play("pickup");
  if (!instant) SoundBoard::Play("grow");
  // The pickup calls this before it destroys itself, so it is still counted: exactly one left
  // means this is the last. The type needs its namespace because the method of the same name hides
  // it here.
  if (engine.FindObjectsOfType<game::SizeIncrease>().size() == 1)
    GoPerfect();
  else
    SingletonHaptic::ForceHaptic(platform::HapticPattern::MediumImpact);
  ShakeTransform::AddShakeEvent(shakePick.Get());
  if (platform::SceneObject* number = numberUp.Get()) {
    platform::Transform& nt = number->GetTransform();
    platform::SceneObject* clone = engine.Instantiate(*number, nt.Position(), nt.Rotation(), nt.Parent());
    clone->SetActive(true);
    engine.Destroy(clone, 2.f);
    // The clone starts at the template number's pose and then moves over to the camera rig, so it
    // travels with the view for its 2 seconds instead of falling behind.
    if (platform::Transform* rig = RigTr()) clone->GetTransform().SetParent(rig, true);
  }
  if (platform::SceneObject* effect = sizeIncreaseEffect.Get()) {
    platform::SceneObject* clone =
        engine.Instantiate(*effect, GetTransform().Position(), glm::quat(1, 0, 0, 0), &GetTransform());
    clone->SetActive(true);
    engine.Destroy(clone, 2.f);
  }
  // The factor compounds: ten steps make the trail about 1.63 times as wide.
  if (platform::TrailRenderer* t = trail.Get()) t->startWidth *= 1.05f;
}

// Meant to run once per ball, since signal power and mass are multiplied and a second call would
// compound them. The mass doubles on top of the growth SizeIncrease has just applied.
void PlayerBall::GoPerfect() {
  perfect = true;
  if (platform::SceneObject* o = perfectEffect.Get()) o->SetActive(true);
  if (BallScript* bs = GetComponent<BallScript>()) bs->signalPower *= 100;
  if (platform::Rigidbody* rb = _rb.Get()) rb->SetMass(rb->Mass() * 2);
  if (GameplayManager* gm = GameplayManager::Existing()) gm->OnGoPerfect();
  if (platform::SceneObject* number = numberUp.Get())
    if (platform::Transform* parent = number->GetTransform().Parent()) {
      if (UIDynamicLabel* label = parent->Object().GetComponent<UIDynamicLabel>()) label->SetEnabled(false);
      if (platform::UIText* text = parent->Object().GetComponent<platform::UIText>()) text->text = "";
      // The number over the ball is a text in the scene as often as one on a canvas.
      if (platform::TextMesh* text = parent->Object().GetComponent<platform::TextMesh>()) text->text = "";
    }
  if (platform::SceneObject* o = perfectText.Get()) o->SetActive(true);
  SingletonHaptic::ForceHaptic(platform::HapticPattern::HeavyImpact);
  SoundBoard::Play("perfect");
  platform::Material* mat = perfectMaterial.Get();
  // The material swap comes last, so a ball without a perfect material still gets all the other
  // effects.
  if (!mat) return;
  if (platform::SceneObject* visual = ballVisual.Get())
    if (platform::SceneObject* low = visual->FindChild("BallLowPoly"))
      if (auto* r = low->GetComponent<platform::MeshRenderer>()) r->SetSharedMaterial(mat);
  // The broken pieces get the material as well, so they match the ball they replace. Only direct
  // children are covered.
  if (platform::SceneObject* pieces = ballDestroyed.Get())
    for (platform::Transform* child : pieces->GetTransform().Children())
      if (auto* r = child->Object().GetComponent<platform::MeshRenderer>()) r->SetSharedMaterial(mat);
}

// A second crossing (the ball thrown back over the line) releases it again,
// at the rolling speed, towards the piñata.
void PlayerBall::GoFinish() {
  finished = true;
  SoundBoard::Play("finish");
  SoundBoard::Play("release");
  if (platform::Rigidbody* rb = _rb.Get()) {
    // Lifts the limits on the body's movement, so the pull and bounces after the finish can act on
    // it freely.
    rb->SetConstraints(platform::kConstraintsNone);
    rb->SetVelocity(kForward * speedForward);
  }
  // Seeds the speed FixedUpdate builds on; left at its initial 0, the ball would almost stop on
  // the next step.
  velocity = speedForward;
  // FinishedFrame moves the rig itself from here on, so the follow camera must let go of its
  // target.
  if (CameraThirdPerson* cam = FollowCamera()) cam->target.Reset();
  if (GameplayManager* gm = GameplayManager::Existing()) gm->GoFinish();
}

}  // namespace game
