// AttemptLog: with --attempts FILE, one JSON line per attempt the autoplay
// bot closes, for the balance report (tools/balance_report.py):
//
//   {"level": 3, "hardness": 3, "content": "Content2", "variant": 1, "variantName": "Var2",
//    "try": 1, "skill": "human", "seed": 7, "outcome": "lost",
//    "lostTo": "Block4", "missedPinata": false, "seconds": 14.2,
//    "rolling": -1, "coins": 0, "money": 0, "pickups": 2, "perfect": false,
//    "closestPass": 0.08, "steering": 11.5, "hazards": 6, "busy": 0.8}
//
// `closestPass` is the smallest gap (world units, negative when touching)
// between the ball and a live hazard level with it while it rolled;
// `steering` the ball's sideways travel; `hazards` the live hazards the
// ball passed; `busy` the share of the rolling with a live hazard within
// the next 20 units of road (a road with little of it is dull); `lostTo` the hazard nearest the ball when it broke;
// `missedPinata` an attempt whose ball crossed the finish line but never
// struck the piñata. Registered after the bot, so it sees the attempt the
// bot closed this frame.
#pragma once
#include <cstdint>
#include <fstream>
#include <set>
#include <string>

#include "game/bot/autoplay_bot.h"
#include "platform/app/runner.h"

namespace game {

class AutoplayOptions;

class AttemptLog : public platform::RunExtension {
 public:
  explicit AttemptLog(const AutoplayOptions& autoplay) : autoplay_(autoplay) {}
  int ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) override;
  std::string Usage() const override { return "          [--attempts FILE]"; }
  std::string Help() const override {
    return "  --attempts FILE         with --autoplay: one JSON line per attempt in FILE, for the balance report\n";
  }
  bool Prepare(platform::RunOptions& options, std::string& error) override;
  bool Begin(platform::Engine& engine, platform::InputSource*& source, std::string& error) override;
  void AfterFrame(platform::Engine& engine, long frame) override;
  int End(platform::Engine& engine) override;

  std::string path;

 private:
  struct Attempt {
    bool open = false;
    std::string content, variantName;
    int variant = -1, tryIndex = 0, sizeAtStart = 0, pickups = 0;
    bool perfect = false, finished = false, struck = false;
    float closestPass = 1e9f, steering = 0.f, lastX = 0.f;
    int frames = 0, busyFrames = 0;  // rolling frames, and those with a live hazard ahead
    std::string nearest;  // the hazard nearest the ball at the last frame
    std::set<uint64_t> passed;
  };
  void Observe(platform::Engine& engine);
  void Write(const AutoplayBot::LevelResult& r);

  const AutoplayOptions& autoplay_;
  std::ofstream out_;
  uint32_t seed_ = 0;
  int hardness_ = 0;  // the difficulty group the run plays (the remote setting)
  size_t written_ = 0;
  Attempt a_;
};

}  // namespace game
