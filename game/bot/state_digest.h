// A digest of the game's state at one moment: every rigid body's pose and
// velocities (by hierarchy path), every shared variable's fields, and the
// level state of the play scene's GameplayManager (levelN, levelTry, money,
// the end, loss and fly-over flags). Two runs that reach the same state give
// the same digest, so a replay can be checked against its recording.
//
// Floats are hashed by their bits (with -0 read as 0), so "the same" means
// exactly the same, which a replay on the same build and seed reaches.
#pragma once
#include <cstdint>
#include <string>

namespace platform {
class Engine;
}

namespace game {

class StateDigest {
 public:
  // The digest of `engine`'s loaded scenes and assets, as 16 hex digits.
  static std::string Compute(platform::Engine& engine);
  // The text the digest hashes, one item a line (for finding where two
  // runs part).
  static std::string Describe(platform::Engine& engine);
};

}  // namespace game
