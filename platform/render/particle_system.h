// Particle effects simulated on the CPU and drawn as camera-facing quads.
//
// While playing, particles are emitted at `rateOverTime` per second and by
// `bursts` at their times within each cycle of `duration` seconds (repeated
// when `looping`), from a sphere or cone shape at the object. Each particle
// lives `startLifetime` seconds, starts at `startSpeed` along the shape's
// direction with `startSize` and `startColor`, and falls with
// `gravityModifier` times the world gravity (9.81 down). `simulationSpeed`
// scales the effect's clock (game time). Stop() ends emission; particles
// alive go on until they die (or at once with Stop(true)). A looping effect
// with `prewarm` starts as if it had already run one whole cycle (wind or
// rain that should not be seen to begin). `startColors`, when not empty,
// gives each particle one of its colours at random instead of
// `startColor` (confetti); `startRotation` and `rotationSpeed` turn each
// dot in the screen plane by a random angle within ± that many degrees and
// spin it at a random rate within ± that many degrees a second.
#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/base/color.h"
#include "platform/base/curve.h"
#include "platform/object/fields.h"
#include "platform/base/random.h"
#include "platform/render/renderer.h"

namespace platform {

enum class ParticleShape { Sphere = 0, Cone = 1, Point = 2 };
enum class ParticleSpace { Local = 0, World = 1 };

struct ParticleBurst {
  float time = 0;
  int32_t count = 10;
  void VisitFields(FieldVisitor& v) { v.Field("time", time); v.Field("count", count); }
};

class ParticleSystem : public Renderer {
  RS_OBJECT(ParticleSystem, Renderer)

 public:
  float duration = 5;
  bool looping = true;
  bool playOnAwake = true;
  bool prewarm = false;
  float startLifetime = 5;
  float startSpeed = 5;
  float startSize = 1;
  Color startColor = Color::White();
  std::vector<Color> startColors;
  float startRotation = 0;  // degrees, random within ±
  float rotationSpeed = 0;  // degrees per second, random within ±
  float gravityModifier = 0;
  float simulationSpeed = 1;
  float rateOverTime = 10;
  std::vector<ParticleBurst> bursts;
  int32_t maxParticles = 1000;
  ParticleShape shape = ParticleShape::Cone;
  float shapeRadius = 1;
  float shapeAngle = 25;  // degrees, cone only
  ParticleSpace simulationSpace = ParticleSpace::Local;
  Gradient colorOverLifetime;  // multiplies the start colour (white: no change)
  Curve sizeOverLifetime;      // multiplies the start size (empty: 1)

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;

  void Play();
  void Stop(bool clear = false);
  void Clear() { particles_.clear(); }
  // Emits `count` particles now (playing or not).
  void Emit(int count);
  bool IsPlaying() const { return playing_; }
  // Playing, or particles still alive.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  int ParticleCount() const { return static_cast<int>(particles_.size()); }

  // Advances by `dt` seconds of game time (times simulationSpeed). Called by
  // the render system once per frame.
  void Simulate(float dt);

  struct Particle {
    glm::vec3 position;  // world space, or local when simulating locally
    glm::vec3 velocity;
    float age;
    float lifetime;
    float size;
    Color color;
    float rotation;  // degrees in the screen plane
    float spin;      // degrees per second
  };
  const std::vector<Particle>& Particles() const { return particles_; }

 private:
  void EmitOne();
  std::vector<Particle> particles_;
  Random random_{Random::kDefaultSeed};
  bool playing_ = false;
  bool seeded_ = false;
  float cycleTime_ = 0;
  float emitCarry_ = 0;
};

}  // namespace platform

RS_ENUM_NAMES(platform::ParticleShape, {"Sphere", 0}, {"Cone", 1}, {"Point", 2});
RS_ENUM_NAMES(platform::ParticleSpace, {"Local", 0}, {"World", 1});
