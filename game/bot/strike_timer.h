// StrikeTimer (--strike-times): times every frame of each strike on a
// piñata, from the frame its first brick is struck until the piñata drops
// or the attempt ends, and prints one line per strike and a summary when
// the run ends:
//
//   strike 1: 212 frames, logic and physics mean 2.41 ms, p99 6.10 ms, max 7.20 ms
//   strikes: 2 strikes, 430 frames, logic and physics mean 2.38 ms, p99 6.02 ms, max 7.20 ms
//
// A frame's figure is the whole Engine::Frame less the renderer's own CPU
// time (building and submitting draws), so a run with a window and a
// headless one compare the same work. The clock is the platform's steady
// clock (in a browser, the page's performance.now()).
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "platform/object/object.h"
#include "platform/app/runner.h"

namespace platform {
class Engine;
}

namespace game {

class GameplayManager;
class PinjattaScript;

class StrikeTimer : public platform::RunExtension {
 public:
  struct Figures {
    size_t frames = 0;
    double meanMs = 0, p99Ms = 0, maxMs = 0;
  };
  // The figures of a list of frame times (p99 by nearest rank: the
  // slowest of a list under a hundred).
  static Figures Summarise(std::vector<double> ms);
  static std::string Describe(const std::string& what, const Figures& f);

  int ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) override;
  std::string Usage() const override;
  std::string Help() const override;
  void BeforeFrame(platform::Engine& engine, long frame, float& dt) override;
  void AfterFrame(platform::Engine& engine, long frame) override;
  int End(platform::Engine& engine) override;

  bool enabled = false;
  // Of the last run: one list of frame times per strike.
  std::vector<std::vector<double>> strikes;

 private:
  struct Level {
    bool struck = false;  // a piñata of the loaded level has been struck
    bool ended = false;   // the level is over (or there is none)
  };
  Level Observe(platform::Engine& engine);
  void CloseStrike();

  std::chrono::steady_clock::time_point frameBegan_;
  std::vector<double> current_;
  bool striking_ = false;
  bool armed_ = false;  // a piñata was seen unstruck since the last strike
  static constexpr int kLookupEveryFrames = 30;
  platform::Ref<GameplayManager> manager_;
  std::vector<platform::Ref<PinjattaScript>> pinatas_;
  int framesSinceLookup_ = 0;
};

}  // namespace game
