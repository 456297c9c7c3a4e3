// BotSkill: how well the autoplay bot plays, so that a level can be judged
// by more than a perfect player.
//
//   expert  the bot as it always played: it sees the whole road ahead at
//           once and steers to the best lane every frame
//   human   sees the road a quarter of a second late and not as far, aims
//           with some noise, overshoots a lane change, misses some pickups
//   novice  looks up about once a second, aims loosely, swings wide, and
//           notices few pickups
//   idle    never steers: it only presses the controls (a level it wins
//           needs no input at all)
//
// `SkillFilter` applies a skill to the lanes the bot chooses: it keeps the
// last frames' choices to react late, replans only every few frames, adds a
// seeded aiming error, and decides once per pickup whether it is noticed.
// Everything is drawn from the run's seed, so a run plays the same game
// each time.
#pragma once
#include <cstdint>
#include <deque>
#include <random>
#include <string>

namespace game {

struct BotSkill {
  std::string name = "expert";
  int reactionFrames = 0;   // lanes are chosen from what was seen this many frames ago
  int replanFrames = 1;     // frames between looks at the road
  float lookAhead = 22.f;   // how far ahead the road is read, in world units
  float aimNoise = 0.f;     // spread of the aiming error, in world units
  float steerGain = 1.f;    // above 1 a lane change overshoots and swings back
  float pickupMiss = 0.f;   // share of pickups not noticed
  bool steers = true;

  // "expert", "human", "novice" or "idle"; false for anything else.
  static bool Named(const std::string& name, BotSkill& out);
};

class SkillFilter {
 public:
  SkillFilter() { Reset(BotSkill{}, 0); }
  void Reset(const BotSkill& skill, uint64_t seed);
  const BotSkill& Skill() const { return skill_; }

  // True when this frame the bot looks at the road again.
  bool Looks();
  // The lane to head for this frame, given the lane chosen from what was
  // seen now (only read on frames that look).
  float Aim(float chosenLane);
  // Whether the pickup with this id is noticed at all (the same answer for
  // the whole run).
  bool Notices(uint64_t pickupId) const;

 private:
  BotSkill skill_;
  uint64_t seed_ = 0;
  std::mt19937 rng_;
  std::deque<float> seen_;  // chosen lanes, newest last
  float aimed_ = 0.f;
  float error_ = 0.f;
  int frame_ = 0;
  bool started_ = false;
};

}  // namespace game
