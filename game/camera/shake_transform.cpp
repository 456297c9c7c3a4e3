/*
 * Turns short Perlin-noise events into the local position and rotation of one transform. The
 * static calls pass a request to the live instance, which appends an event to shakeEvents; each
 * late tick ages the events, sums their noise by target, drops the expired ones and writes both
 * sums. Stored and owned descriptions are both read through Data(), so the two kinds of event
 * share one path.
 */
#include "game/camera/shake_transform.h"

#include "platform/core/engine.h"
#include "platform/base/random.h"

namespace game {

RS_REGISTER(ShakeTransform);

ShakeTransform::ShakeEvent::ShakeEvent(ShakeTransformEventData& shared) : data_(&shared) { Begin(); }

ShakeTransform::ShakeEvent::ShakeEvent(std::shared_ptr<ShakeTransformEventData> owned) : owned_(std::move(owned)) {
  Begin();
}

// The length is copied here, so a later edit of the description's duration leaves a running event
// alone; its target, amplitude, frequency and blend are read afresh. The random start keeps events
// with one description from moving in step.
void ShakeTransform::ShakeEvent::Begin() {
  const ShakeTransformEventData* d = Data();
  duration = d ? d->duration : 0.f;
  timeRemaining = duration;
  auto& rng = platform::Random::Global();
  noiseOffset = {rng.Value() * 32.f, rng.Value() * 32.f, rng.Value() * 32.f};
}

const ShakeTransformEventData* ShakeTransform::ShakeEvent::Data() const {
  return owned_ ? owned_.get() : data_.Get();
}

ShakeTransformEventData::Target ShakeTransform::ShakeEvent::GetTarget() const {
  const ShakeTransformEventData* d = Data();
  return d ? d->target : ShakeTransformEventData::Target::Position;
}

void ShakeTransform::ShakeEvent::Update(float deltaTime) {
  // Time comes off first: of 1 s, a 0.25 s tick leaves 0.75 and evaluates the blend at 0.25. The
  // last tick can overshoot: 0.1 - 0.25 = -0.15 asks the blend for 1.15.
  timeRemaining -= deltaTime;
  const ShakeTransformEventData* d = Data();
  if (!d) {  // its description is gone: the event contributes nothing more
    noise = glm::vec3(0.f);
    timeRemaining = 0;
    return;
  }
  noiseOffset += glm::vec3(d->frequency * deltaTime);
  // Each axis reads its own row of the noise field. A sample of 0.75, amplitude 2 and blend 0.5
  // give (0.75 - 0.5) × 2 × 0.5 = 0.25.
  noise = glm::vec3(platform::PerlinNoise(noiseOffset.x, 0.f), platform::PerlinNoise(noiseOffset.y, 1.f),
                    platform::PerlinNoise(noiseOffset.z, 2.f)) -
          glm::vec3(0.5f);
  noise *= d->amplitude;
  // A zero-length event is at the end of its life at once.
  float lifeFraction = duration > 0 ? 1.f - timeRemaining / duration : 1.f;
  noise *= d->blendOverLifetime.Evaluate(lifeFraction);
}

// With no live instance the request is dropped.
void ShakeTransform::AddShakeEvent(ShakeTransformEventData& data) {
  if (ShakeTransform* s = Instance()) s->_AddShakeEvent(data);
}

void ShakeTransform::AddShakeEvent(ShakeTransformEventData* data) {
  if (data) AddShakeEvent(*data);
}

void ShakeTransform::AddShakeEvent(float amplitude, float frequency, float duration,
                                   const platform::Curve& blendOverLifetime, ShakeTransformEventData::Target target) {
  if (ShakeTransform* s = Instance()) s->_AddShakeEvent(amplitude, frequency, duration, blendOverLifetime, target);
}

void ShakeTransform::_AddShakeEvent(ShakeTransformEventData& data) { shakeEvents.emplace_back(data); }

void ShakeTransform::_AddShakeEvent(float amplitude, float frequency, float duration,
                                    const platform::Curve& blendOverLifetime, ShakeTransformEventData::Target target) {
  auto data = std::make_shared<ShakeTransformEventData>();
  data->amplitude = amplitude;
  data->frequency = frequency;
  data->duration = duration;
  data->blendOverLifetime = blendOverLifetime;
  data->target = target;
  shakeEvents.emplace_back(std::move(data));
}

void ShakeTransform::LateUpdate() { Apply(GetEngine().GetTime().DeltaTime()); }

void ShakeTransform::Apply(float deltaTime) {
  glm::vec3 positionSum(0.f), rotationSum(0.f);
  // Walked from the back so an expired event can be removed in place; it
  // still contributes in the frame it expires.
  for (size_t i = shakeEvents.size(); i-- > 0;) {
    ShakeEvent& e = shakeEvents[i];
    e.Update(deltaTime);
    if (e.GetTarget() == ShakeTransformEventData::Target::Rotation)
      rotationSum += e.noise;
    else
      positionSum += e.noise;
    // Erasing invalidates `e`, so its noise is added first; the events that shift down were
    // already visited.
    if (!e.IsAlive()) shakeEvents.erase(shakeEvents.begin() + static_cast<std::ptrdiff_t>(i));
  }
  platform::Transform& t = GetTransform();
  t.SetLocalPosition(positionSum);
  t.SetLocalEulerAngles(rotationSum);
}

}  // namespace game
