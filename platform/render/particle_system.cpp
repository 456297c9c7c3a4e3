// CPU particle simulation: emission by rate and bursts over cycles, simple
// ballistic motion under scaled gravity, ageing and removal.
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/object/scene_object.h"

namespace platform {

RS_REGISTER(ParticleSystem);

void ParticleSystem::VisitFields(FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("duration", duration);
  v.Field("looping", looping);
  v.Field("playOnAwake", playOnAwake);
  v.Field("prewarm", prewarm);
  v.Field("startLifetime", startLifetime);
  v.Field("startSpeed", startSpeed);
  v.Field("startSize", startSize);
  v.Field("startColor", startColor);
  v.Field("startColors", startColors);
  v.Field("startRotation", startRotation);
  v.Field("rotationSpeed", rotationSpeed);
  v.Field("gravityModifier", gravityModifier);
  v.Field("simulationSpeed", simulationSpeed);
  v.Field("rateOverTime", rateOverTime);
  v.Field("bursts", bursts);
  v.Field("maxParticles", maxParticles);
  v.Field("shape", shape);
  v.Field("shapeRadius", shapeRadius);
  v.Field("shapeAngle", shapeAngle);
  v.Field("simulationSpace", simulationSpace);
  v.Field("colorOverLifetime", colorOverLifetime);
  v.Field("sizeOverLifetime", sizeOverLifetime);
}

void ParticleSystem::OnEnable() {
  Super::OnEnable();
  // Only the first enable seeds and starts the effect, so switching the object off and on does not
  // replay it.
  if (!seeded_) {
    random_.Seed(static_cast<uint32_t>(InstanceId() * 2654435761u));
    seeded_ = true;
    if (playOnAwake) Play();
  }
}

void ParticleSystem::Play() {
  if (playing_) return;
  playing_ = true;
  cycleTime_ = 0;
  emitCarry_ = 0;
  // Bursts at time 0 fire on play, so a one-shot effect shows at once.
  for (const ParticleBurst& b : bursts)
    if (b.time <= 0) Emit(b.count);
  if (prewarm && looping) {
    // In steps of a tenth of a second of the effect's own clock (motion is
    // ballistic, so coarse steps place the particles well), at most 1,000,
    // so a long cycle costs a bounded time at the start of a level.
    const float speed = simulationSpeed;
    // Simulate multiplies its step by simulationSpeed, so the speed is held at 1 here and the
    // steps add up to one cycle: duration 5 gives 50 steps of 0.1 s.
    simulationSpeed = 1;
    const float cycle = std::max(duration, 1e-3f);
    const int steps = std::clamp(static_cast<int>(std::ceil(cycle * 10)), 1, 1000);
    for (int i = 0; i < steps; ++i) Simulate(cycle / static_cast<float>(steps));
    simulationSpeed = speed;
  }
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  if (clear) particles_.clear();
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  // At the cap new particles are dropped, not queued; a negative cap counts as 0.
  if (static_cast<int>(particles_.size()) >= std::max(maxParticles, 0)) return;
  glm::vec3 dir(0, 0, 1), pos(0.f);
  switch (shape) {
    case ParticleShape::Sphere: {
      // An even z with an even angle spreads directions evenly over the sphere; the cube root
      // spreads start points evenly through its volume instead of crowding the centre.
      float z = random_.Range(-1.f, 1.f), a = random_.Range(0.f, glm::two_pi<float>());
      float r = std::sqrt(std::max(0.f, 1 - z * z));
      dir = {r * std::cos(a), r * std::sin(a), z};
      pos = dir * shapeRadius * std::cbrt(random_.Value());
      break;
    }
    case ParticleShape::Cone: {
      // The square root spreads points evenly over the disc. The direction leans outward with
      // distance from the centre: at the rim, shapeAngle 25 gives tan 25 = 0.47 sideways per 1
      // forward. The clamp to 89 keeps the tangent finite.
      float a = random_.Range(0.f, glm::two_pi<float>()), rr = std::sqrt(random_.Value());
      glm::vec2 disc(std::cos(a) * rr, std::sin(a) * rr);
      pos = {disc.x * shapeRadius, disc.y * shapeRadius, 0};
      float spread = std::tan(glm::radians(std::clamp(shapeAngle, 0.f, 89.f)));
      dir = glm::normalize(glm::vec3(disc.x * spread, disc.y * spread, 1.f));
      break;
    }
    case ParticleShape::Point:
      break;
  }
  Particle p;
  p.position = pos;
  p.velocity = dir * startSpeed;
  // World particles are placed once, at birth, so moving the object later leaves them behind.
  if (simulationSpace == ParticleSpace::World) {
    const Transform& t = GetTransform();
    p.position = t.TransformPoint(pos);
    p.velocity = t.TransformDirection(p.velocity);
  }
  p.age = 0;
  // Kept above zero because drawing divides age by lifetime.
  p.lifetime = std::max(startLifetime, 1e-4f);
  p.size = startSize;
  p.color = startColors.empty()
                ? startColor
                : startColors[std::min(startColors.size() - 1, static_cast<size_t>(random_.Value() * static_cast<float>(startColors.size())))];
  p.rotation = startRotation != 0 ? random_.Range(-startRotation, startRotation) : 0.f;
  p.spin = rotationSpeed != 0 ? random_.Range(-rotationSpeed, rotationSpeed) : 0.f;
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  dt *= simulationSpeed;
  if (dt <= 0) return;
  glm::vec3 gravity(0, -9.81f * gravityModifier, 0);
  // Local velocities live in the object's space, so gravity is turned into it; otherwise a tilted
  // emitter would pull particles along its own down axis.
  if (simulationSpace == ParticleSpace::Local)
    gravity = glm::inverse(GetTransform().Rotation()) * gravity;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

  // After Stop, living particles still move and age, but nothing new is emitted.
  if (!playing_) return;
  float cycle = std::max(duration, 1e-3f);
  float before = cycleTime_;
  float after = before + dt;
  // Bursts whose time falls in (before, after], cycle by cycle; a burst at
  // time 0 fires at each new cycle (the first one fired in Play).
  int cycles = 0;
  for (float c = 0; c <= after && cycles < 1000; c += cycle, ++cycles) {
    if (!looping && c > 0) break;
    for (const ParticleBurst& b : bursts) {
      float t = c + b.time;
      // With duration 5 and a step from 4.9 to 5.1, a burst at 0 fires at c = 5 and one at 0.05
      // fires at 5.05. The clock then wraps to 0.1, so neither fires twice.
      bool due = b.time <= 0 ? (c > 0 && c > before && c <= after) : (t > before && t <= after);
      if (due) Emit(b.count);
    }
  }
  // The fraction is carried over: rate 10 with steps of 0.25 s gives 2.5, so 2 are emitted now and
  // 3 in the next step.
  emitCarry_ += std::max(rateOverTime, 0.f) * dt;
  int n = static_cast<int>(emitCarry_);
  emitCarry_ -= static_cast<float>(n);
  Emit(n);
  cycleTime_ = after;
  if (cycleTime_ >= cycle) {
    if (looping) cycleTime_ = std::fmod(cycleTime_, cycle);
    else playing_ = false;
  }
}

}  // namespace platform
