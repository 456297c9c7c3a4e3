#include "game/bot/soak_stats.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "game/bot/run_options.h"

namespace game {

void FrameTimeHistogram::Add(double ms) {
  const double step = std::max(0.0, ms) / kStepMs;
  // Compared as a double before the cast, since converting a value too large for size_t is
  // undefined. 1.245 ms is step 124.5 and lands in bin 124; negative times land in bin 0.
  const size_t bin = step >= static_cast<double>(kBins - 1) ? kBins - 1 : static_cast<size_t>(step);
  ++bins_[bin];
  ++count_;
  max_ = std::max(max_, ms);
}

void FrameTimeHistogram::Clear() {
  bins_.fill(0);
  count_ = 0;
  max_ = 0;
}

double FrameTimeHistogram::Percentile(double fraction) const {
  if (count_ == 0) return 0;
  // The smallest bin at which at least `fraction` of the frames are counted.
  const double wanted = fraction * static_cast<double>(count_);
  long seen = 0;
  for (size_t i = 0; i < kBins; ++i) {
    seen += bins_[i];
    // With one frame each in bins 10, 20 and 30, p50 wants 1.5 frames, reached at bin 20, so it
    // returns 0.21 ms. An upper edge can lie up to one step above Max(). The last bin has no upper
    // edge, so the true maximum stands in.
    if (static_cast<double>(seen) >= wanted && seen > 0) return i == kBins - 1 ? max_ : static_cast<double>(i + 1) * kStepMs;
  }
  return max_;
}

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  if (!(statm >> size >> resident)) return -1;
  // statm counts in pages: 25600 pages of 4096 bytes are 100 MB.
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int SoakStatsOption::ParseOption(const std::vector<std::string>& args, size_t& i, std::string&) {
  if (args[i] != "--soak-stats") return 0;
  enabled = true;
  return 1;
}

std::string SoakStatsOption::Usage() const { return "          [--soak-stats]"; }
std::string SoakStatsOption::Help() const {
  return "  --soak-stats            with --autoplay: the resident memory at the start and, after each level,\n"
         "                          that level's frame times (p50, p99, max) and the resident memory\n";
}

bool SoakStatsOption::Prepare(platform::RunOptions&, std::string& error) {
  frames_.Clear();
  levelsSeen_ = 0;
  if (enabled && !autoplay_.enabled) return error = "--soak-stats needs --autoplay", false;
  return true;
}

void SoakStatsOption::BeforeFrame(platform::Engine&, long, float&) {
  if (enabled) frameStart_ = std::chrono::steady_clock::now();
}

void SoakStatsOption::AfterFrame(platform::Engine&, long frame) {
  if (!enabled) return;
  if (frame == 0) {
    std::printf("soak: start, rss %.1f MB\n", ResidentMegabytes());
    std::fflush(stdout);
  }
  frames_.Add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart_).count());
  const size_t done = autoplay_.LevelsDone();
  // The frame that closed the level is already added, so it belongs to that level's line.
  if (done == levelsSeen_) return;
  levelsSeen_ = done;
  std::printf("%s\n", Describe(autoplay_.LastLevel(), frames_, ResidentMegabytes()).c_str());
  std::fflush(stdout);
  frames_.Clear();
}

std::string SoakStatsOption::Describe(int level, const FrameTimeHistogram& frames, double rssMb) {
  char line[160];
  std::snprintf(line, sizeof line, "soak: level %d, %ld frames, p50 %.2f ms, p99 %.2f ms, max %.2f ms, rss %.1f MB", level,
                frames.Count(), frames.Percentile(0.5), frames.Percentile(0.99), frames.Max(), rssMb);
  return line;
}

}  // namespace game
