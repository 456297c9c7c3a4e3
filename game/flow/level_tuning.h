// LevelTuning: designers' per-level overrides of the game's tuning, one
// asset (id "levelTuning", content/assets/game/level_tuning.json) that no
// script writes. Each entry covers a range of levels, optionally of one
// difficulty group only, and gives any of the overridable values (the
// ball's speeds and steering, the money share, which content is played); a value
// an entry leaves out (and every value on a level no entry covers) is the
// scene's own. The play scene's manager reads it at every level build and
// retry, so a live-reloaded table applies at the next one.
//
// JSON: {"id": "levelTuning", "class": "LevelTuning", "fields": {"levels": [
//          {"first": 1, "last": 1, "speedForward0": 6},
//          {"first": 2, "last": 2, "content": "Content3"},
//          {"first": 4, "group": 3, "moneyToEndLevel": 0.85}]}}
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/object/fields.h"
#include "platform/scene/asset.h"

namespace game {

struct LevelTuningEntry {
  // Not given in the file: the scene's value holds. JSON has no NaN, so a
  // read value is never taken for a missing one.
  static constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();

  int32_t first = 0;  // first level covered (from 1; required)
  int32_t last = 0;   // last level covered; 0: every level from `first` on
  int32_t group = 0;  // difficulty group (game_hardness) covered; 0: every group
  // The name of the group's content played (as the play scene's Contents
  // name it, "Content3"); empty: the one the level number takes in turn.
  std::string content;
  float speedForward0 = kUnset;    // the ball's forward speed at the start of the road
  float speedForward1 = kUnset;    // ... and at its end
  float sensitivity = kUnset;      // sideways travel per unit of finger travel
  float moneyToEndLevel = kUnset;  // share of the piñata's money that drops it

  void VisitFields(platform::FieldVisitor& v);
  bool Covers(int32_t level, int32_t difficultyGroup) const;
  static bool Given(float value) { return !std::isnan(value); }
  // `value` when given, else `scene`.
  static float Or(float value, float scene) { return Given(value) ? value : scene; }
};

class LevelTuning : public platform::Asset {
  RS_OBJECT(LevelTuning, platform::Asset)

 public:
  static constexpr const char* kAssetId = "levelTuning";
  // Upper bounds of the values: beyond them a level cannot be played as a
  // level (a ball too fast to steer before the finish comes).
  static constexpr float kMaxSpeed = 60;
  static constexpr float kMaxSensitivity = 100;
  static constexpr int32_t kMaxGroup = 99;

  std::vector<LevelTuningEntry> levels;

  void VisitFields(platform::FieldVisitor& v) override;
  // Ranges from 1, last not before first, values in range, entries in
  // order of `first` and no two covering one level of one group.
  std::string CheckFields() const override;
  static std::string Check(const std::vector<LevelTuningEntry>& levels);

  // The entry covering `level` of `group`, or none.
  const LevelTuningEntry* For(int32_t level, int32_t group) const;
};

}  // namespace game
