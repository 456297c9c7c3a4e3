// Haptics: names round-trip, the desktop backend logs at debug level, and the
// record shows exactly what played while enabled.
#include "platform/base/haptics.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/base/log.h"

using platform::Haptics;
using platform::HapticPattern;
using platform::LogCapture;
using platform::LogKind;

namespace {

// The round-trip test runs over this list, so a new pattern has to be added here to be covered.
// The order does not matter and is not that of the codes.
const HapticPattern kAll[] = {HapticPattern::LightImpact, HapticPattern::MediumImpact,
                              HapticPattern::HeavyImpact, HapticPattern::Success,
                              HapticPattern::Warning,     HapticPattern::Failure,
                              HapticPattern::Selection};

// Counts plays in an int owned by the test, because the backend itself is handed over to Haptics
// and the test keeps no pointer to it.
class CountingBackend : public platform::HapticsBackend {
 public:
  explicit CountingBackend(int* plays) : plays_(plays) {}
  void Play(HapticPattern) override { ++*plays_; }

 private:
  // Not owned. The int has to outlive the Haptics object that holds this backend, so the test
  // declares it first.
  int* plays_;
};

}  // namespace

// Nothing has to be set up: a new Haptics is enabled, has a backend and records from the first
// call.
TEST(Haptics, HelloWorld) {
  Haptics haptics;
  haptics.Play(HapticPattern::HeavyImpact);
  ASSERT_EQ(haptics.Played().size(), 1u);
  EXPECT_EQ(haptics.Played()[0], HapticPattern::HeavyImpact);
}

TEST(Haptics, NamesRoundTripAndParseIgnoringCase) {
  for (HapticPattern p : kAll) {
    // Starts from a pattern other than the expected one, so a parser that reports success without
    // writing its result is caught. Selection therefore starts from Failure and the rest from
    // Selection.
    HapticPattern parsed = HapticPattern::Selection == p ? HapticPattern::Failure
                                                         : HapticPattern::Selection;
    ASSERT_TRUE(platform::ParseHapticPattern(platform::HapticPatternName(p), parsed));
    EXPECT_EQ(parsed, p);
  }
  // Besides case, these cover the short form, the full name and the one with an underscore:
  // "LIGHT" and "light_impact" both mean LightImpact.
  const std::pair<const char*, HapticPattern> spellings[] = {
      {"LIGHT", HapticPattern::LightImpact},      {"Medium", HapticPattern::MediumImpact},
      {"HeavyImpact", HapticPattern::HeavyImpact}, {"light_impact", HapticPattern::LightImpact},
      {"Selection", HapticPattern::Selection},     {"FAILURE", HapticPattern::Failure},
  };
  for (const auto& [text, expected] : spellings) {
    HapticPattern parsed = HapticPattern::Success;
    EXPECT_TRUE(platform::ParseHapticPattern(text, parsed)) << text;
    EXPECT_EQ(parsed, expected) << text;
  }
  EXPECT_STREQ(platform::HapticPatternName(HapticPattern::Warning), "warning");
}

TEST(Haptics, UnknownNameIsRejectedWithOneError) {
  // "lightt" shows that a known name followed by more letters is no match.
  for (const char* bad : {"", "rumble", "lightt", "heavy impact!"}) {
    LogCapture log;
    HapticPattern parsed = HapticPattern::Success;
    EXPECT_FALSE(platform::ParseHapticPattern(bad, parsed)) << bad;
    // A failed parse leaves the caller's value as it was, so a default set beforehand survives.
    EXPECT_EQ(parsed, HapticPattern::Success);
    EXPECT_EQ(log.Count(LogKind::Error), 1) << bad;
  }
}

// Pins the number of each pattern. Reordering the enum would still compile but change which code
// stands for which pattern, so the order must stay.
TEST(Haptics, CodesMatchTheDevicePatternSet) {
  EXPECT_EQ(static_cast<int>(HapticPattern::Selection), 0);
  EXPECT_EQ(static_cast<int>(HapticPattern::Success), 1);
  EXPECT_EQ(static_cast<int>(HapticPattern::Warning), 2);
  EXPECT_EQ(static_cast<int>(HapticPattern::Failure), 3);
  EXPECT_EQ(static_cast<int>(HapticPattern::LightImpact), 4);
  EXPECT_EQ(static_cast<int>(HapticPattern::MediumImpact), 5);
  EXPECT_EQ(static_cast<int>(HapticPattern::HeavyImpact), 6);
}

TEST(Haptics, DesktopBackendLogsAtDebugLevel) {
  // The minimum level belongs to the whole process, not to this test, and has to be lowered before
  // the play or the debug entry may be filtered out.
  platform::Log::SetMinimumKind(LogKind::Debug);
  LogCapture log;
  Haptics haptics;
  haptics.Play(HapticPattern::Failure);
  // Set back before the checks, because a failing ASSERT leaves the test at once and would let the
  // debug level leak into later tests.
  platform::Log::SetMinimumKind(LogKind::Info);
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.Entries()[0].kind, LogKind::Debug);
  EXPECT_TRUE(log.Contains("failure"));
}

TEST(Haptics, RecordFollowsEnabledFlagAndClears) {
  int backendPlays = 0;
  Haptics haptics;
  haptics.SetBackend(std::make_unique<CountingBackend>(&backendPlays));
  haptics.Play(HapticPattern::MediumImpact);
  haptics.SetEnabled(false);
  EXPECT_FALSE(haptics.Enabled());
  haptics.Play(HapticPattern::HeavyImpact);
  haptics.SetEnabled(true);
  haptics.Play(HapticPattern::Warning);
  EXPECT_EQ(haptics.Played(),
            (std::vector<HapticPattern>{HapticPattern::MediumImpact, HapticPattern::Warning}));
  // Of three plays, the one made while disabled reached neither the record nor the backend, and it
  // is not made up for once haptics are enabled again.
  EXPECT_EQ(backendPlays, 2);
  haptics.ClearRecord();
  EXPECT_TRUE(haptics.Played().empty());
  haptics.SetBackend(nullptr);  // back to the desktop backend, still recording
  haptics.Play(HapticPattern::Selection);
  EXPECT_EQ(haptics.Played().size(), 1u);
  // Still 2: the counting backend was replaced and no longer hears about plays.
  EXPECT_EQ(backendPlays, 2);
}

TEST(Haptics, CodeOutsideTheSetPlaysNothing) {
  LogCapture log;
  Haptics haptics;
  // One past HeavyImpact, whose code is 6. The cast compiles, so Play has to check the range
  // itself, and it reports one error instead of recording the value.
  haptics.Play(static_cast<HapticPattern>(7));
  EXPECT_TRUE(haptics.Played().empty());
  EXPECT_EQ(log.Count(LogKind::Error), 1);
}

TEST(Haptics, RecordKeepsTheNewestWhenFull) {
  Haptics haptics;
  // Fills the record exactly to its limit, so the next play is the first that has to push
  // something out. Being a different pattern, it shows at the back that the newest entry was kept.
  for (size_t i = 0; i < Haptics::kMaxRecord; ++i) haptics.Play(HapticPattern::LightImpact);
  haptics.Play(HapticPattern::Success);
  EXPECT_EQ(haptics.Played().size(), Haptics::kMaxRecord);
  EXPECT_EQ(haptics.Played().back(), HapticPattern::Success);
}

TEST(Haptics, GlobalIsOneInstance) {
  // The global instance keeps its record between tests in one process, so it is cleared before use
  // and again at the end.
  Haptics::Global().ClearRecord();
  Haptics::Global().Play(HapticPattern::Success);
  EXPECT_EQ(&Haptics::Global(), &Haptics::Global());
  EXPECT_EQ(Haptics::Global().Played().back(), HapticPattern::Success);
  Haptics::Global().ClearRecord();
}

// What a motor plays: every pattern short, at a strength a motor takes, and
// each different from the others; the impacts grow from light to heavy.
TEST(Haptics, PatternsAreShortDistinctAndGraded) {
  using platform::HapticPattern;
  const HapticPattern all[] = {HapticPattern::Selection, HapticPattern::LightImpact, HapticPattern::MediumImpact,
                               HapticPattern::HeavyImpact, HapticPattern::Success, HapticPattern::Warning,
                               HapticPattern::Failure};
  std::vector<std::vector<std::pair<int, float>>> seen;
  for (HapticPattern p : all) {
    SCOPED_TRACE(platform::HapticPatternName(p));
    const auto pulses = platform::HapticPulses(p);
    // Has to stop here when the list is empty, since back() below would be undefined.
    ASSERT_FALSE(pulses.empty());
    int total = 0;
    std::vector<std::pair<int, float>> shape;
    for (const auto& pulse : pulses) {
      EXPECT_GT(pulse.onMs, 0);
      EXPECT_GE(pulse.offMs, 0);
      EXPECT_GT(pulse.strength, 0.0f);
      EXPECT_LE(pulse.strength, 1.0f);
      total += pulse.onMs + pulse.offMs;
      // Packs both times into one int: 20 ms on and 30 ms off become 20030. Two different pulses
      // cannot collide as long as the rest is shorter than 1000 ms.
      shape.emplace_back(pulse.onMs * 1000 + pulse.offMs, pulse.strength);
    }
    EXPECT_EQ(pulses.back().offMs, 0) << "no rest after the last pulse";
    // The total includes the rests between pulses, so the limit covers the pattern from start to
    // finish.
    EXPECT_LE(total, platform::kMaxPatternMs) << "never a long buzz";
    for (const auto& other : seen) EXPECT_NE(shape, other) << "each pattern feels different";
    seen.push_back(shape);
  }
  // Strength times duration, summed over the pulses: 20 ms at 0.5 counts as 10. An impact may
  // therefore grow by being stronger, longer or both.
  auto energy = [](HapticPattern p) {
    float e = 0;
    for (const auto& pulse : platform::HapticPulses(p)) e += pulse.strength * static_cast<float>(pulse.onMs);
    return e;
  };
  EXPECT_LT(energy(HapticPattern::LightImpact), energy(HapticPattern::MediumImpact));
  EXPECT_LT(energy(HapticPattern::MediumImpact), energy(HapticPattern::HeavyImpact));
}
