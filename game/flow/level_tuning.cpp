/*
 * Loads the tuning entries, checks them as a whole and finds the one that applies to a level. The
 * field visitors name what is read, and CheckFields passes the result to Check, which returns an
 * empty string or a message about the first fault it meets. For relies on that check: it stops at
 * the first entry that covers the level, which is the sole one only because overlaps are refused.
 */
#include "game/flow/level_tuning.h"

#include <cstdint>
#include <sstream>

namespace game {

RS_REGISTER(LevelTuning);

void LevelTuningEntry::VisitFields(platform::FieldVisitor& v) {
  v.Field("first", first);
  v.Field("last", last);
  v.Field("group", group);
  v.Field("content", content);
  v.Field("speedForward0", speedForward0);
  v.Field("speedForward1", speedForward1);
  v.Field("sensitivity", sensitivity);
  v.Field("moneyToEndLevel", moneyToEndLevel);
}

bool LevelTuningEntry::Covers(int32_t level, int32_t difficultyGroup) const {
  // An entry with first 4 and group 3 covers level 9 in group 3 but not in group 2.
  if (group != 0 && group != difficultyGroup) return false;
  return level >= first && (last == 0 || level <= last);
}

void LevelTuning::VisitFields(platform::FieldVisitor& v) {
  Super::VisitFields(v);
  v.Field("levels", levels);
}

std::string LevelTuning::CheckFields() const { return Check(levels); }

namespace {

std::string Num(float v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

std::string Where(size_t i, const char* field) {
  return "field 'levels'[" + std::to_string(i) + "]." + field + ": ";  // as the field reader names it
}

std::string Range(const LevelTuningEntry& e) {
  return "levels " + std::to_string(e.first) + (e.last == 0 ? " on" : " to " + std::to_string(e.last));
}

bool SharesGroup(const LevelTuningEntry& a, const LevelTuningEntry& b) {
  return a.group == 0 || b.group == 0 || a.group == b.group;
}

bool Overlap(const LevelTuningEntry& a, const LevelTuningEntry& b) {
  // The ends are widened to 64 bits so that an open range lies beyond any level number. Levels 1
  // to 3 and 3 to 5 overlap; 1 to 3 and 4 on do not, as 4 <= 3 fails.
  const int64_t aEnd = a.last == 0 ? INT64_MAX : a.last, bEnd = b.last == 0 ? INT64_MAX : b.last;
  return a.first <= bEnd && b.first <= aEnd;
}

}  // namespace

std::string LevelTuning::Check(const std::vector<LevelTuningEntry>& levels) {
  for (size_t i = 0; i < levels.size(); ++i) {
    const LevelTuningEntry& e = levels[i];
    if (e.first < 1) return Where(i, "first") + "needs a level from 1 (got " + std::to_string(e.first) + ")";
    if (e.last != 0 && e.last < e.first)
      return Where(i, "last") + std::to_string(e.last) + " is before 'first' " + std::to_string(e.first) +
             " (0 or left out: every level from 'first' on)";
    if (e.group < 0 || e.group > kMaxGroup)
      return Where(i, "group") + "must be 0 (every group) to " + std::to_string(kMaxGroup) + " (got " +
             std::to_string(e.group) + ")";
    struct Bound {  // above min, at most max
      const char* name;
      float value, min, max;
    };
    for (const Bound& b : {Bound{"speedForward0", e.speedForward0, 0, kMaxSpeed},
                           Bound{"speedForward1", e.speedForward1, 0, kMaxSpeed},
                           Bound{"sensitivity", e.sensitivity, 0, kMaxSensitivity},
                           Bound{"moneyToEndLevel", e.moneyToEndLevel, 0, 1}}) {
      if (!LevelTuningEntry::Given(b.value)) continue;
      // The lower bound itself is refused and the upper one accepted: a money share of 0 fails, 1
      // passes.
      if (b.value <= b.min || b.value > b.max)
        return Where(i, b.name) + Num(b.value) + " is out of range (above " + Num(b.min) + ", at most " + Num(b.max) +
               ")";
    }
    // An equal 'first' is allowed, since entries for different groups may start at the same level.
    if (i > 0 && e.first < levels[i - 1].first)
      return Where(i, "first") + "entries go in order of 'first': " + std::to_string(e.first) + " comes after " +
             std::to_string(levels[i - 1].first);
    // Every earlier entry is compared, not just the neighbour, because an open range can clash
    // with one several places on. Their own bounds have passed by now, which Overlap counts on.
    for (size_t j = 0; j < i; ++j)
      if (SharesGroup(levels[j], e) && Overlap(levels[j], e))
        return Where(i, "first") + Range(e) + " overlap levels[" + std::to_string(j) + "] (" + Range(levels[j]) +
               ")" + (levels[j].group == e.group ? "" : " in a group both cover");
  }
  return {};
}

const LevelTuningEntry* LevelTuning::For(int32_t level, int32_t group) const {
  // The pointer leads into levels, so it must not be kept across a change of that vector.
  for (const LevelTuningEntry& e : levels)
    if (e.Covers(level, group)) return &e;
  return nullptr;
}

}  // namespace game
