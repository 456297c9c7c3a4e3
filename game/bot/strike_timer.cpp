#include "game/bot/strike_timer.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "game/flow/gameplay_manager.h"
#include "game/play/pinjatta_script.h"
#include "platform/core/engine.h"
#include "platform/render/render_system.h"

namespace game {

StrikeTimer::Figures StrikeTimer::Summarise(std::vector<double> ms) {
  Figures f;
  f.frames = ms.size();
  if (ms.empty()) return f;
  std::sort(ms.begin(), ms.end());
  f.meanMs = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
  // Nearest rank: the smallest time that 99 % of the frames do not exceed.
  f.p99Ms = ms[(99 * ms.size() + 99) / 100 - 1];
  f.maxMs = ms.back();
  return f;
}

std::string StrikeTimer::Describe(const std::string& what, const Figures& f) {
  char line[200];
  std::snprintf(line, sizeof line, "%s%zu frames, logic and physics mean %.2f ms, p99 %.2f ms, max %.2f ms",
                what.c_str(), f.frames, f.meanMs, f.p99Ms, f.maxMs);
  return line;
}

int StrikeTimer::ParseOption(const std::vector<std::string>& args, size_t& i, std::string&) {
  if (args[i] != "--strike-times") return 0;
  enabled = true;
  return 1;
}

std::string StrikeTimer::Usage() const { return "          [--strike-times]"; }
std::string StrikeTimer::Help() const {
  return "  --strike-times          print each strike's frames (logic and physics time: mean, p99, max) and a\n"
         "                          summary at the end\n";
}

StrikeTimer::Level StrikeTimer::Observe(platform::Engine& engine) {
  // A scene walk costs more than a strike frame in a big level: the
  // objects are looked up again only now and then (a level's piñata is in
  // place long before the ball reaches it), never during a strike.
  if (!striking_ && (manager_ == nullptr || ++framesSinceLookup_ >= kLookupEveryFrames)) {
    framesSinceLookup_ = 0;
    manager_ = engine.FindObjectOfType<GameplayManager>();
    pinatas_.clear();
    for (PinjattaScript* p : engine.FindObjectsOfType<PinjattaScript>()) pinatas_.emplace_back(p);
  }
  Level level;
  level.ended = manager_ == nullptr || manager_->ended;
  for (const platform::Ref<PinjattaScript>& p : pinatas_)
    if (p != nullptr && p->IsActiveAndEnabled() && p->collisionHappened) level.struck = true;
  return level;
}

void StrikeTimer::BeforeFrame(platform::Engine&, long frame, float&) {
  if (!enabled) return;
  if (frame == 0) {
    strikes.clear();
    current_.clear();
    striking_ = false;
    armed_ = false;
    manager_ = nullptr;
    pinatas_.clear();
  }
  frameBegan_ = std::chrono::steady_clock::now();
}

void StrikeTimer::AfterFrame(platform::Engine& engine, long) {
  if (!enabled) return;
  const double frameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameBegan_).count();
  const platform::RenderFrameStats& render = engine.System<platform::RenderSystem>().LastFrameStats();
  const Level level = Observe(engine);
  // A strike starts on the frame a piñata seen whole is struck (the
  // struck piñata of a level just won stays struck until the next level
  // restarts it) and ends on the frame the level ends; both count.
  if (!level.struck) armed_ = true;
  if (!striking_ && armed_ && level.struck && !level.ended) {
    striking_ = true;
    armed_ = false;
  }
  if (!striking_) return;
  current_.push_back(std::max(0.0, frameMs - render.buildMs - render.submitMs));
  if (level.ended || !level.struck) {
    striking_ = false;
    CloseStrike();
  }
}

void StrikeTimer::CloseStrike() {
  if (current_.empty()) return;
  strikes.push_back(std::move(current_));
  current_.clear();
  std::printf("%s\n", Describe("strike " + std::to_string(strikes.size()) + ": ", Summarise(strikes.back())).c_str());
  std::fflush(stdout);
}

int StrikeTimer::End(platform::Engine&) {
  if (!enabled) return 0;
  CloseStrike();  // a run that stops mid-strike
  striking_ = false;
  std::vector<double> all;
  for (const auto& s : strikes) all.insert(all.end(), s.begin(), s.end());
  std::printf("%s\n", Describe("strikes: " + std::to_string(strikes.size()) + " strikes, ", Summarise(all)).c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace game
