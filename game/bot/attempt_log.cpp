/*
 * Turns each attempt the bot has closed into one JSON line, joining the bot's own result with what
 * was sampled frame by frame. Without a path nothing is opened and the per-frame work returns at
 * once. Otherwise `AfterFrame` first writes the results that are new since `written_`, then clears
 * `a_`, and only then samples the current frame into it. That order keeps frames of a new attempt
 * out of the line of the one before.
 */
#include "game/bot/attempt_log.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "game/bot/run_options.h"
#include "game/flow/gameplay_manager.h"
#include "game/play/deadly_trap.h"
#include "game/play/pinjatta_script.h"
#include "game/play/player_ball.h"
#include "game/publisher/quenta.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"

namespace game {
namespace {

constexpr float kBusyAhead = 20.f;
constexpr float kLevelMargin = 0.5f;  // road units ahead in which a hazard asks for attention

// Nearest multiple of `unit`, halves away from zero: 14.237 with 0.01 gives 1424 steps, so 14.24.
double Rounded(double v, double unit) { return std::round(v / unit) * unit; }

// World bounds on the road of an object's collider (or a child's).
bool RoadBounds(platform::SceneObject& o, platform::Bounds& b) {
  const platform::Collider* c = o.GetComponent<platform::Collider>();
  // A child's collider is tried only when the object has none: a disabled one of its own makes the
  // result false.
  if (!c) c = o.GetComponentInChildren<platform::Collider>();
  if (!c || !c->IsActiveAndEnabled()) return false;
  b = c->GetBounds();
  return true;
}

bool IsVariant(const platform::SceneObject& o) { return o.Name().find("Var") != std::string::npos; }

}  // namespace

// Returns 0 for an argument that is not its own, 1 when taken and -1 on an error; `i` is left on
// the file name.
int AttemptLog::ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) {
  if (args[i] != "--attempts") return 0;
  if (i + 1 >= args.size() || args[i + 1].empty()) return error = "--attempts needs a file", -1;
  path = args[++i];
  return 1;
}

bool AttemptLog::Prepare(platform::RunOptions& options, std::string& error) {
  if (path.empty()) return true;
  if (!autoplay_.enabled) return error = "--attempts needs --autoplay", false;
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  // A path that does not exist yet passes, and so does a failed status query: `Begin` reports what
  // cannot be opened.
  if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
    return error = "--attempts: " + path + " is not a regular file", false;
  seed_ = options.seed;
  return true;
}

bool AttemptLog::Begin(platform::Engine&, platform::InputSource*&, std::string& error) {
  if (path.empty()) return true;
  out_.open(path, std::ios::trunc);
  if (!out_) return error = "--attempts: cannot write " + path, false;
  written_ = 0;
  a_ = Attempt{};
  return true;
}

void AttemptLog::Observe(platform::Engine& engine) {
  GameplayManager* gm = GameplayManager::Existing();
  if (!gm) return;
  PlayerBall* ball = gm->CurrentPlayerBall();
  const bool rolling = !gm->ended && !gm->endedLost && ball && ball->IsActiveAndEnabled();
  if (!a_.open) {
    if (!rolling) return;
    a_ = Attempt{};
    a_.open = true;
    hardness_ = Quenta::remoteConfig().game_settings.game_hardness;
    if (platform::SceneObject* c = gm->content.Get()) {
      a_.content = c->Name();
      int index = 0;
      // The index counts only children with "Var" in their name: for Road, Var1, Var2 with Var2
      // chosen it is 1. It stays -1 when none matches.
      for (platform::Transform* child : c->GetTransform().Children()) {
        if (!IsVariant(child->Object())) continue;
        if (&child->Object() == gm->contentVariance.Get()) a_.variant = index, a_.variantName = child->Object().Name();
        ++index;
      }
    }
    a_.tryIndex = gm->levelTry.Value();
    a_.sizeAtStart = ball->size.Value();
    a_.lastX = ball->GetTransform().Position().x;
  }
  // Sampled before the ball is checked, so a strike still counts once the ball is gone.
  if (PinjattaScript* pig = gm->piggy.Get(); pig && pig->collisionHappened) a_.struck = true;
  if (!ball) return;
  a_.perfect = a_.perfect || ball->perfect;
  // Keeps the largest growth: from size 3 to 5 and back to 4 stays 2.
  a_.pickups = std::max(a_.pickups, ball->size.Value() - a_.sizeAtStart);
  if (ball->finished) {
    a_.finished = true;
    return;
  }
  if (!ball->IsActiveAndEnabled()) return;
  platform::Bounds self;
  if (!RoadBounds(ball->Object(), self)) return;
  const glm::vec3 p = self.center;
  a_.steering += std::abs(p.x - a_.lastX);
  a_.lastX = p.x;
  // Starts afresh each frame, while `a_.nearest` keeps its name through frames with no hazard
  // level with the ball.
  float nearestGap = 1e9f;
  bool busy = false;
  for (DeadlyTrap* t : engine.FindObjectsOfType<DeadlyTrap>(false)) {
    if (!t->IsActiveAndEnabled()) continue;
    platform::Bounds h;
    if (!RoadBounds(t->Object(), h)) continue;
    // Distance from the ball's centre to the hazard's near side: centre 30, half depth 2, ball at
    // 10 gives 18, which is busy.
    const float ahead = h.center.z - std::abs(h.extents.z) - p.z;
    if (ahead < kBusyAhead && h.center.z + std::abs(h.extents.z) > p.z) busy = true;
    // Level with the ball: their spans along the road overlap, or are about
    // to (a ball that runs into a block breaks as the spans meet).
    if (std::abs(h.center.z - p.z) > std::abs(h.extents.z) + std::abs(self.extents.z) + kLevelMargin) continue;
    // Side to side, negative on overlap: centres 2 apart with half widths 0.5 and 0.4 leave 1.1.
    const float gap = std::abs(h.center.x - p.x) - std::abs(h.extents.x) - std::abs(self.extents.x);
    // A set of ids, so a hazard level for many frames counts once.
    a_.passed.insert(t->InstanceId());
    a_.closestPass = std::min(a_.closestPass, gap);
    if (gap < nearestGap) nearestGap = gap, a_.nearest = t->Object().Name();
  }
  ++a_.frames;
  a_.busyFrames += busy;
}

void AttemptLog::Write(const AutoplayBot::LevelResult& r) {
  nlohmann::ordered_json j;
  j["level"] = r.level;
  j["hardness"] = hardness_;
  j["content"] = a_.content;
  j["variant"] = a_.variant;
  j["variantName"] = a_.variantName;
  j["try"] = a_.tryIndex;
  j["skill"] = autoplay_.skill.name;
  j["seed"] = seed_;
  j["outcome"] = AutoplayBot::OutcomeName(r.outcome);
  // Empty unless the ball was lost before the finish line.
  j["lostTo"] = r.outcome == AutoplayBot::Outcome::Lost && !a_.finished ? a_.nearest : "";
  j["missedPinata"] = a_.finished && !a_.struck;
  j["seconds"] = Rounded(r.seconds, 0.01);
  j["rolling"] = r.rolling < 0 ? -1.0 : Rounded(r.rolling, 0.01);
  j["coins"] = r.coins;
  j["money"] = Rounded(r.moneyPercentage / 100.0, 0.001);
  j["pickups"] = a_.pickups;
  j["perfect"] = a_.perfect;
  // Still at its huge start value when no hazard was ever level, which is written as null.
  j["closestPass"] = a_.closestPass > 1e8f ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(Rounded(a_.closestPass, 0.001));
  j["steering"] = Rounded(a_.steering, 0.01);
  j["hazards"] = a_.passed.size();
  j["busy"] = a_.frames > 0 ? Rounded(double(a_.busyFrames) / a_.frames, 0.01) : 0.0;
  out_ << j.dump() << "\n";
  // Hands each line to the file at once, so a run cut short keeps the attempts already written.
  out_.flush();
}

void AttemptLog::AfterFrame(platform::Engine& engine, long) {
  if (!out_.is_open()) return;
  // The bot closes attempts before this runs: write those first, with what
  // was seen up to the frame before.
  const auto done = autoplay_.LevelsDone();
  if (done > written_) {
    while (written_ < done) Write(autoplay_.CurrentResults()[written_++]);
    // `Observe` takes the content, try and starting size only while no attempt is open, so without
    // this the next one would inherit them.
    a_ = Attempt{};
  }
  Observe(engine);
}

int AttemptLog::End(platform::Engine&) {
  if (out_.is_open()) out_.close();
  return 0;
}

}  // namespace game
