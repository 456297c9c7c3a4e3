// Random numbers for game code: one seedable generator per instance and a
// process-wide default (Random::Global()) that the runner seeds from its
// --seed option, so a whole run can be replayed. Also two-dimensional
// gradient noise in [0, 1] for shakes and wobbles.
//
// Sequences depend only on the seed: the engine is std::mt19937 (fully
// specified by the C++ standard) and every conversion to floats, ranges and
// vectors is done here rather than by std:: distributions, whose output
// differs between standard libraries.
//
// Depends on glm. Not thread-safe; main thread only.
#pragma once
#include <cstdint>
#include <random>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace platform {

class Random {
 public:
  static constexpr uint32_t kDefaultSeed = 5489u;

  Random() : Random(kDefaultSeed) {}
  explicit Random(uint32_t seed) { Seed(seed); }

  // The shared generator of game code. Seeded from the system's entropy at
  // first use (each run differs) until someone calls Seed().
  static Random& Global();

  // Restarts the sequence; the same seed gives the same numbers on every run.
  void Seed(uint32_t seed);
  uint32_t CurrentSeed() const { return seed_; }

  uint32_t NextUInt();                        // raw 32 random bits
  float Value();                              // in [0, 1], both ends included
  float Range(float min, float max);          // in [min, max], both included (either order)
  int Range(int min, int maxExclusive);       // in [min, maxExclusive); min when max <= min
  glm::vec3 InsideUnitSphere();               // uniform in the ball, length <= 1
  glm::vec2 InsideUnitCircle();               // uniform in the disc, length <= 1
  glm::vec3 OnUnitSphere();                   // uniform direction, length 1

 private:
  std::mt19937 engine_;
  uint32_t seed_ = kDefaultSeed;
};

// Improved gradient noise over the plane with a fixed permutation table:
// deterministic, continuous and smooth, 0.5 at every integer lattice point,
// within [0, 1] everywhere. Non-finite inputs give 0.5.
float PerlinNoise(float x, float y);

}  // namespace platform
