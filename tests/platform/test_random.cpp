// Random numbers: a seed fixes the sequence, ranges hold their bounds, the
// vector helpers stay in (or on) the unit shapes, and the noise is smooth,
// repeatable and within [0, 1].
#include "platform/base/random.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <glm/geometric.hpp>

using platform::PerlinNoise;
using platform::Random;

TEST(Random, HelloWorld) {
  Random rng(42);
  float f = rng.Range(1.0f, 2.0f);
  EXPECT_GE(f, 1.0f);
  EXPECT_LE(f, 2.0f);
}

TEST(Random, SameSeedSameSequence) {
  Random a(1234), b(1234), c(4321);
  bool anyDifferent = false;
  for (int i = 0; i < 200; ++i) {
    // Both generators are drawn in step, and each draw moves the state on. If a helper used up a
    // different number of values in one of them, the comparisons after it would fail too.
    EXPECT_EQ(a.Value(), b.Value());
    EXPECT_EQ(a.Range(-3, 9), b.Range(-3, 9));
    EXPECT_EQ(a.InsideUnitSphere(), b.InsideUnitSphere());
    EXPECT_EQ(a.OnUnitSphere(), b.OnUnitSphere());
    EXPECT_EQ(a.InsideUnitCircle(), b.InsideUnitCircle());
    // Kept in a variable because a second call would advance the generator, and the value is
    // compared with two others.
    const uint32_t fromA = a.NextUInt();
    EXPECT_EQ(fromA, b.NextUInt());
    anyDifferent |= fromA != c.NextUInt();
  }
  EXPECT_TRUE(anyDifferent);
}

TEST(Random, ReseedRestartsAndSequenceIsStableAcrossBuilds) {
  Random rng;  // default seed
  EXPECT_EQ(rng.CurrentSeed(), Random::kDefaultSeed);
  // The standard fixes these outputs of the engine for seed 5489.
  EXPECT_EQ(rng.NextUInt(), 3499211612u);
  const float second = rng.Value();
  // The expected formula takes the top 24 bits of the engine's second output, which a float holds
  // exactly, and divides by 2^24 - 1. Here 581869302 >> 8 is 2272926, giving about 0.1355; with
  // all bits set the result is exactly 1, so the upper end is included.
  EXPECT_EQ(second, static_cast<float>(581869302u >> 8) / 16777215.0f);
  rng.Seed(Random::kDefaultSeed);
  EXPECT_EQ(rng.NextUInt(), 3499211612u);
  EXPECT_EQ(rng.Value(), second);
}

TEST(Random, GlobalFollowsItsSeed) {
  // The global generator is shared by the whole process, so it is seeded here instead of relying
  // on where other tests left it.
  Random::Global().Seed(77);
  EXPECT_EQ(Random::Global().CurrentSeed(), 77u);
  Random local(77);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::Global().Value(), local.Value());
}

TEST(Random, FloatRangesStayWithinBothEnds) {
  struct Case { float min, max; };
  // Besides plain ranges: reversed ends, an empty width, and the full float span, where max - min
  // overflows to infinity and a simple scaling would return infinity or NaN.
  const Case cases[] = {{0, 1}, {-5, 5}, {5, -5}, {2, 2}, {-FLT_MAX, FLT_MAX}, {1e-7f, 2e-7f}};
  Random rng(9);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    const float lo = std::fmin(c.min, c.max), hi = std::fmax(c.min, c.max);
    // Started at the opposite ends so that the first draw replaces both.
    float seenLo = hi, seenHi = lo;
    for (int i = 0; i < 5000; ++i) {
      float v = rng.Range(c.min, c.max);
      ASSERT_TRUE(std::isfinite(v));
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      seenLo = std::fmin(seenLo, v);
      seenHi = std::fmax(seenHi, v);
    }
    // The draws cover the range rather than huddling at one end.
    if (lo != hi) {
      // The ends are halved before subtracting, so the full span does not overflow. A tenth of the
      // half width is 5% of the range: for -5 to 5 that is 0.5, so some draw must lie below -4.5.
      EXPECT_LT(seenLo, lo + (hi / 2 - lo / 2) * 0.1f);
      EXPECT_GT(seenHi, hi - (hi / 2 - lo / 2) * 0.1f);
    }
  }
}

TEST(Random, IntRangesExcludeMaxAndCoverEveryValue) {
  struct Case { int min, maxExclusive, expectAlways; };  // expectAlways: degenerate result or INT_MIN
  // INT_MIN marks a normal range. In the other rows one result is possible: {0, 1} leaves only 0,
  // and a maximum at or below the minimum returns the minimum, as in {-7, -8}.
  const Case cases[] = {
      {0, 10, INT_MIN}, {-3, 3, INT_MIN}, {0, 1, 0}, {5, 5, 5}, {5, 2, 5}, {-7, -8, -7},
  };
  Random rng(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.maxExclusive);
    std::map<int, int> seen;
    for (int i = 0; i < 3000; ++i) {
      int v = rng.Range(c.min, c.maxExclusive);
      if (c.expectAlways != INT_MIN) {
        ASSERT_EQ(v, c.expectAlways);
      } else {
        ASSERT_GE(v, c.min);
        ASSERT_LT(v, c.maxExclusive);
      }
      ++seen[v];
    }
    if (c.expectAlways == INT_MIN) {
      // For {-3, 3} the six values -3 to 2 must all turn up, which 3000 draws make practically
      // certain.
      EXPECT_EQ(static_cast<int>(seen.size()), c.maxExclusive - c.min);
    }
  }
}

TEST(Random, IntRangeIsUnbiasedAndHandlesFullSpan) {
  Random rng(11);
  int counts[3] = {};
  for (int i = 0; i < 30000; ++i) ++counts[rng.Range(0, 3)];
  // An even spread has a standard deviation of about 82 here, so 600 leaves ample room for chance
  // while still catching a clear bias.
  for (int n : counts) EXPECT_NEAR(n, 10000, 600);
  bool negative = false, positive = false;
  for (int i = 0; i < 100; ++i) {
    // The width of this range is 2^32 - 1, which does not fit an int, so computing it in signed
    // arithmetic would overflow.
    int v = rng.Range(INT_MIN, INT_MAX);
    EXPECT_LT(v, INT_MAX);
    negative |= v < 0;
    positive |= v > 0;
  }
  EXPECT_TRUE(negative && positive);
}

TEST(Random, UnitShapes) {
  Random rng(5);
  glm::vec3 sphereSum(0), onSum(0);
  glm::vec2 circleSum(0);
  float maxInside = 0;
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    glm::vec3 s = rng.InsideUnitSphere();
    glm::vec2 c = rng.InsideUnitCircle();
    glm::vec3 o = rng.OnUnitSphere();
    // The small allowance covers rounding in the length, not points that are really outside.
    ASSERT_LE(glm::length(s), 1.0f + 1e-6f);
    ASSERT_LE(glm::length(c), 1.0f + 1e-6f);
    ASSERT_NEAR(glm::length(o), 1.0f, 1e-5f);
    maxInside = std::fmax(maxInside, glm::length(s));
    sphereSum += s;
    circleSum += c;
    onSum += o;
  }
  // Uniform shapes centre on the origin and reach out to the surface.
  EXPECT_LT(glm::length(sphereSum / float(n)), 0.05f);
  EXPECT_LT(glm::length(circleSum / float(n)), 0.05f);
  EXPECT_LT(glm::length(onSum / float(n)), 0.05f);
  // About 14% of the volume of the ball lies beyond radius 0.95, so 4000 uniform points reach it
  // with near certainty, while points bunched at the centre might not.
  EXPECT_GT(maxInside, 0.95f);
}

TEST(PerlinNoise, StaysInUnitIntervalAndVaries) {
  float lo = 1, hi = 0;
  double sum = 0;
  int count = 0;
  // The uneven steps make the samples fall at many different offsets inside the cells, instead of
  // repeating the same few positions.
  for (float x = -20.0f; x < 20.0f; x += 0.137f) {
    for (float y = -20.0f; y < 20.0f; y += 0.173f) {
      float n = PerlinNoise(x, y);
      ASSERT_GE(n, 0.0f);
      ASSERT_LE(n, 1.0f);
      lo = std::fmin(lo, n);
      hi = std::fmax(hi, n);
      sum += n;
      ++count;
    }
  }
  EXPECT_LT(lo, 0.2f);
  EXPECT_GT(hi, 0.8f);
  EXPECT_NEAR(sum / count, 0.5, 0.05);
}

TEST(PerlinNoise, HalfAtLatticePointsAndFiniteEverywhere) {
  const float points[][2] = {{0, 0}, {1, 0}, {-1, -1}, {17, -3}, {255, 256}, {-1000, 1000}};
  // At whole coordinates the noise sits at the middle of its range, for negative cells as well as
  // positive ones.
  for (const auto& p : points) EXPECT_FLOAT_EQ(PerlinNoise(p[0], p[1]), 0.5f);
  // Converting such values straight to an integer cell number is undefined in C++, so the function
  // has to deal with them first. The bounds below also reject a NaN result, because comparisons
  // with NaN are false.
  const float odd[][2] = {{1e20f, -1e20f}, {FLT_MAX, 0.5f}, {NAN, 1}, {INFINITY, 0}};
  for (const auto& p : odd) {
    float n = PerlinNoise(p[0], p[1]);
    EXPECT_GE(n, 0.0f);
    EXPECT_LE(n, 1.0f);
  }
  EXPECT_EQ(PerlinNoise(NAN, 0), 0.5f);
}

TEST(PerlinNoise, DeterministicAndContinuous) {
  const float step = 1e-3f;
  float worst = 0;
  // Walk across many cell borders in both directions and diagonally.
  for (float t = -6.0f; t < 6.0f; t += 0.01f) {
    // The smaller slope makes y cross its cell borders at other moments than x, so borders are met
    // at varied positions.
    const float x = t, y = 0.37f * t + 0.5f;
    EXPECT_EQ(PerlinNoise(x, y), PerlinNoise(x, y));
    worst = std::fmax(worst, std::fabs(PerlinNoise(x + step, y) - PerlinNoise(x, y)));
    worst = std::fmax(worst, std::fabs(PerlinNoise(x, y + step) - PerlinNoise(x, y)));
    worst = std::fmax(worst, std::fabs(PerlinNoise(x + step, y + step) - PerlinNoise(x, y)));
  }
  // Moving 0.001 may change the result by less than 0.01, which allows a slope of about 10. A jump
  // where two cells meet would be far larger.
  EXPECT_LT(worst, 0.01f);
  // Cells differ from one another (the permutation is not the identity).
  std::map<float, int> distinct;
  // Samples nearly the same offset in 16 neighbouring cells, so differences come from the cell.
  // Some cells may agree, hence at least 6 distinct values and not 16.
  for (int cell = 0; cell < 16; ++cell) ++distinct[PerlinNoise(cell + 0.3f, 0.7f)];
  EXPECT_GE(distinct.size(), 6u);
}
