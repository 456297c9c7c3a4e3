// LevelMapOption: the runner option that writes a level's map and stops,
// for designers (game/authoring/level_map.h draws it):
//
//   --level-map FILE   write the map of the level the run starts at as a PNG
//                      to FILE, then stop; with --level N, --variant N and
//                      --scheme N (start_options.h) the map shows that level,
//                      variant and colour scheme. The run is headless (a
//                      hidden GL context draws the map) and touches no save.
//
// Everything is checked before anything is written: FILE's folder must
// exist and FILE must not be a folder (checked before the run starts), and
// a --variant the level's content does not have is refused once the level
// is built (the game itself would wrap round to another variant). A run
// that ends without a map says why and exits 1.
#pragma once
#include <string>

#include "platform/app/runner.h"

namespace game {

class StartOptions;

class LevelMapOption : public platform::RunExtension {
 public:
  explicit LevelMapOption(const StartOptions& start) : start_(start) {}
  int ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) override;
  std::string Usage() const override { return "          [--level-map FILE]"; }
  std::string Help() const override;
  bool Prepare(platform::RunOptions& options, std::string& error) override;
  bool Begin(platform::Engine& engine, platform::InputSource*& source, std::string& error) override;
  void AfterFrame(platform::Engine& engine, long frame) override;
  int End(platform::Engine& engine) override;

  std::string path;  // "" when the option is not given
  // The frames a map run waits for the play scene to build its level.
  static constexpr long kFrameCap = 600;
  // Frames the level stands once built, so that what settles at the start
  // (the piñata on its rope, the titles) is drawn as the player first sees it.
  static constexpr int kSettleFrames = 3;

 private:
  const StartOptions& start_;
  long frames_ = kFrameCap;  // the run's frame limit
  int readyFrames_ = 0;
  bool written_ = false;
  std::string failure_;
};

}  // namespace game
