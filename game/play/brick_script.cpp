/*
 * Takes a brick from its place in the wall to its removal. SettleConnections fills `sideBricks`,
 * from which IntactNeighbours counts those still in place; OnContact moves the state flags on and
 * sets the shrink timing, and Update feeds Tick, which shrinks the brick or removes it below the
 * kill height. A `wakeable` brick is set loose by its first ground contact and starts to shrink at
 * a later contact, while other bricks ignore contacts until `awaken` is set elsewhere.
 */
#include "game/audio/sound_board.h"
#include "game/play/brick_script.h"

#include <algorithm>

#include "game/camera/singleton_haptic.h"
#include "game/flow/level_manager.h"
#include "game/play/level_manager_this_frame.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/base/random.h"

namespace game {

RS_REGISTER(BrickScript);

namespace {
constexpr float kProbeStep = 0.065f;  // neighbour gap allowed, as a share of the half diagonal
}

void BrickScript::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("brickMask", brickMask);
  v.Field("awaken", awaken);
  v.Field("sideBricks", sideBricks);
  v.Field("size", size);
  v.Field("basis", basis);
  v.Field("rb", rb);
  v.Field("waved", waved);
  v.Field("fallen", fallen);
  v.Field("wakeable", wakeable);
  v.Field("sc0", sc0);
  v.Field("delayTime", delayTime);
  v.Field("szTime", szTime);
  v.Field("fallenTimer", fallenTimer);
  v.Field("twin", twin);
}

void BrickScript::Awake() {
  // The reference is replaced only when this object has a body, so one set through the fields
  // survives otherwise.
  if (auto* body = GetComponent<platform::Rigidbody>()) rb = body;
}

int BrickScript::IntactNeighbours() const {
  int n = 0;
  for (const auto& s : sideBricks)
    if (const BrickScript* b = s.Get(); b && !b->awaken) ++n;
  return n;
}

void BrickScript::SettleConnections() { SettleConnections2(); }

void BrickScript::SettleConnections2() {
  auto* own = GetComponent<platform::Collider>();
  // Cleared before the collider check, so a failed call leaves no stale neighbours behind.
  sideBricks.clear();
  if (!own) {
    platform::Log::Error("brick has no collider to find its neighbours with", this);
    return;
  }
  auto& world = GetEngine().System<platform::PhysicsWorld>();
  // Half the diagonal of the bounds: extents (1, 1, 1) give r of about 1.73 and a probe step of
  // about 0.11.
  const float r = glm::length(own->GetBounds().extents);
  const glm::vec3 pos = GetTransform().Position();
  const glm::quat rot = GetTransform().Rotation();
  const float step = kProbeStep * r;
  const glm::vec3 probes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (platform::Collider* c : world.OverlapSphere(pos, r, brickMask)) {
    if (&c->Object() == &Object()) continue;
    auto* other = c->GetComponent<BrickScript>();
    if (!other) continue;
    const glm::vec3 op = c->GetTransform().Position();
    const glm::quat orot = c->GetTransform().Rotation();
    // The sphere only gathers candidates. A brick counts as touching if it overlaps in place or
    // after a small shift along one of the six world directions, which bridges narrow gaps.
    bool touching = world.ComputePenetration(*own, pos, rot, *c, op, orot);
    for (const glm::vec3& d : probes) {
      if (touching) break;
      touching = world.ComputePenetration(*own, pos + d * step, rot, *c, op, orot);
    }
    // A neighbour with several colliders can turn up repeatedly; listing it once keeps
    // IntactNeighbours from counting it double.
    if (touching && std::none_of(sideBricks.begin(), sideBricks.end(),
                                 [&](const platform::Ref<BrickScript>& s) { return s.Get() == other; }))
      sideBricks.emplace_back(other);
  }
}

void BrickScript::Update() {
  // Without a level manager the limit is so low that no brick is removed for falling.
  float deadY = -1e30f;
  if (LevelManager* lm = LevelManagerThisFrame(GetEngine())) deadY = lm->deadY;
  Tick(GetEngine().GetTime().DeltaTime(), deadY);
}

void BrickScript::Tick(float deltaTime, float deadY) {
  if ((awaken || wakeable) && GetTransform().Position().y < deadY) {
    GetEngine().Destroy(&Object());
    return;
  }
  if (!fallen) return;
  fallenTimer += deltaTime;
  if (fallenTimer > delayTime) {
    // The shrink starts slowly and speeds up: with delay 0.55 and szTime 0.5, a timer of 0.8 gives
    // t = 0.5 and 75% of the scale. A szTime of 0 takes the scale straight to zero.
    float t = szTime > 0 ? std::clamp((fallenTimer - delayTime) / szTime, 0.f, 1.f) : 1.f;
    GetTransform().SetLocalScale(sc0 * (1.f - t * t));
  }
}

void BrickScript::OnCollisionEnter(const platform::Collision& collision) {
  if (collision.object) OnContact(collision.object->Layer());
}

void BrickScript::OnContact(int otherLayer) {
  const int ground = GetEngine().Settings().LayerIndex("Ground");
  const bool onGround = ground >= 0 && otherLayer == ground;
  if (awaken) {
    // `fallen` lets this run once; a second contact would take the already shrunken scale as the
    // starting one and ask for another destroy.
    if (fallen || !(onGround || wakeable)) return;
    sc0 = GetTransform().LocalScale();
    // Both cases are destroyed at t = 0.9, with 19% of the scale left: (0.5 - 0.05) / 0.5 or (1.0
    // - 0.55) / 0.5.
    delayTime = wakeable ? 0.05f : 0.55f;
    szTime = 0.5f;
    // Gone shortly before the shrink would end.
    GetEngine().Destroy(&Object(), wakeable ? 0.5f : 1.0f);
    fallen = true;
    if (onGround) SoundBoard::Play("brickLand");
    return;
  }
  if (!wakeable || !onGround) return;  // a shell brick ignores contacts
  if (!dropVibration) {
    SingletonHaptic::ForceHaptic(SingletonHaptic::HapticTypes::HeavyImpact);
    dropVibration = true;
  }
  // The twin rode on the falling piñata's body; from here on it flies alone.
  platform::Rigidbody* body = rb.Get();
  if (body) {
    body->SetEnabled(true);
    body->SetConstraints(platform::kConstraintsNone);
    body->SetIsKinematic(false);
    body->SetDrag(0.3f);
  }
  GetTransform().SetParent(nullptr, true);
  awaken = true;
  auto& rng = platform::Random::Global();
  // The vertical speed lands between -15 and 45, so some twins are thrown downwards. It is set
  // after the body stops being kinematic, so that physics carries the motion on.
  if (body) body->SetVelocity(glm::vec3(0, 15, 0) + rng.InsideUnitSphere() * 30.f);
  if (rng.Value() > 0.5f) GetEngine().Destroy(&Object());
}

}  // namespace game
