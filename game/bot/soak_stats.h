// --soak-stats: with --autoplay, the resident memory after the first frame
//
//   soak: start, rss 146.0 MB
//
// and one line after each finished level with
// the wall-clock times of the frames since the previous level line and the
// process's resident memory:
//
//   soak: level 20, 2412 frames, p50 1.24 ms, p99 3.61 ms, max 9.80 ms, rss 182.4 MB
//
// (rss -1 where the system does not tell). The times sit in a fixed
// histogram (10 µs steps up to 250 ms), so measuring takes no memory that
// grows with the run. scripts/soak reads these lines.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/app/runner.h"

namespace game {

class AutoplayOptions;

// Frame times, as a histogram: percentiles without keeping every frame.
class FrameTimeHistogram {
 public:
  static constexpr double kStepMs = 0.01;
  static constexpr size_t kBins = 25000;  // up to 250 ms; longer frames count in the last bin
  void Add(double ms);
  void Clear();
  long Count() const { return count_; }
  // The time below which `fraction` of the frames fall (the bin's upper
  // edge); 0 when empty.
  double Percentile(double fraction) const;
  double Max() const { return max_; }

 private:
  std::array<uint32_t, kBins> bins_{};
  long count_ = 0;
  double max_ = 0;
};

// Resident memory of this process in MB, or -1 when it cannot be read.
double ResidentMegabytes();

class SoakStatsOption : public platform::RunExtension {
 public:
  explicit SoakStatsOption(const AutoplayOptions& autoplay) : autoplay_(autoplay) {}
  int ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) override;
  std::string Usage() const override;
  std::string Help() const override;
  bool Prepare(platform::RunOptions& options, std::string& error) override;
  void BeforeFrame(platform::Engine& engine, long frame, float& dt) override;
  void AfterFrame(platform::Engine& engine, long frame) override;

  bool enabled = false;
  // "soak: level ..." for the frames since the last line.
  static std::string Describe(int level, const FrameTimeHistogram& frames, double rssMb);

 private:
  const AutoplayOptions& autoplay_;
  FrameTimeHistogram frames_;
  size_t levelsSeen_ = 0;
  std::chrono::steady_clock::time_point frameStart_;
};

}  // namespace game
