// StartOptions: the runner options that start the game somewhere other than
// the saved progress, for designers and for the balance report:
//
//   --level N    start at level N (from 1)
//   --scheme N   with the N-th colour scheme (from 1), held fixed
//   --variant N  the first level shows its N-th variant (from 1), as its
//                N-th try would
//
// Either puts the values into the preference store before the first scene
// loads, as saved progress would be, and keeps the store in memory for the
// run: the player's saves are neither read over nor written.
#pragma once
#include <string>
#include <vector>

#include "platform/app/runner.h"

namespace game {

class StartOptions : public platform::RunExtension {
 public:
  int ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) override;
  std::string Usage() const override;
  std::string Help() const override;
  bool Begin(platform::Engine& engine, platform::InputSource*& source, std::string& error) override;

  // The highest level a run may start at: far past any run, far below the
  // numbers where the level's arithmetic would overflow.
  static constexpr long kMaxLevel = 1000000;
  static constexpr long kMaxScheme = 1000;
  static constexpr long kMaxVariant = 1000;
  long level = 0;   // 0: the saved level
  long scheme = 0;  // 0: the level's own scheme
  long variant = 0;  // 0: the first try's
};

}  // namespace game
