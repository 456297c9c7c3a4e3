#include "game/bot/bot_skill.h"

#include <cmath>

namespace game {

bool BotSkill::Named(const std::string& name, BotSkill& out) {
  BotSkill s;
  s.name = name;
  if (name == "expert") {
    // The defaults.
  } else if (name == "human") {
    s.reactionFrames = 15;  // about a quarter of a second
    s.lookAhead = 16.f;
    s.aimNoise = 0.35f;
    s.steerGain = 1.6f;
    s.pickupMiss = 0.3f;
  } else if (name == "novice") {
    s.reactionFrames = 30;
    s.replanFrames = 50;
    s.lookAhead = 11.f;
    s.aimNoise = 0.7f;
    s.steerGain = 2.2f;
    s.pickupMiss = 0.75f;
  } else if (name == "idle") {
    s.steers = false;
  } else {
    return false;
  }
  out = s;
  return true;
}

void SkillFilter::Reset(const BotSkill& skill, uint64_t seed) {
  skill_ = skill;
  seed_ = seed;
  rng_.seed(static_cast<std::mt19937::result_type>(seed * 2654435761u + 97));
  seen_.clear();
  aimed_ = error_ = 0.f;
  frame_ = 0;
  started_ = false;
}

bool SkillFilter::Looks() {
  const bool looks = !started_ || skill_.replanFrames <= 1 || frame_ % skill_.replanFrames == 0;
  ++frame_;
  return looks;
}

float SkillFilter::Aim(float chosenLane) {
  if (!started_) {
    started_ = true;
    aimed_ = chosenLane;
  }
  seen_.push_back(chosenLane);
  while (static_cast<int>(seen_.size()) > skill_.reactionFrames + 1) seen_.pop_front();
  const float late = seen_.front();  // what was chosen reactionFrames ago
  // A new aiming error each time the aim moves by a lane's width or more,
  // so the ball does not shiver while it holds a lane.
  if (skill_.aimNoise > 0 && std::abs(late - aimed_) > 0.5f) {
    std::normal_distribution<float> spread(0.f, skill_.aimNoise);
    error_ = spread(rng_);
  }
  aimed_ = late;
  return late + error_;
}

bool SkillFilter::Notices(uint64_t pickupId) const {
  if (skill_.pickupMiss <= 0) return true;
  // One answer per pickup for the whole run, from the seed and the id.
  uint64_t h = (pickupId + 0x9e3779b97f4a7c15ull) ^ (seed_ * 0xbf58476d1ce4e5b9ull);
  h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
  h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
  h ^= h >> 31;
  return static_cast<double>(h % 10000) / 10000.0 >= skill_.pickupMiss;
}

}  // namespace game
