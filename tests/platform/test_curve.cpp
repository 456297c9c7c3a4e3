// Designer curves (cubic Hermite between keys, clamped outside) and
// gradients (colour and alpha keys blended separately).
#include <gtest/gtest.h>

#include "platform/base/curve.h"

using namespace platform;

// Pins the values that curves and gradients evaluate to, between keys, on them and outside their
// range. A curve key reads time, value, incoming tangent, outgoing tangent; a gradient key reads
// value, then time.
TEST(Curve, EvaluatesHermiteSegmentsAndClampsOutsideTheKeys) {
  struct Row {
    const char* what;
    Curve curve;
    float t;
    float expected;
  };
  // At 0.25 the flat-tangent ease gives 3 * 0.0625 - 2 * 0.015625 = 0.15625. Half-way through a
  // segment of length 1 the result is the mean of the values plus an eighth of the outgoing minus
  // the incoming tangent: the steep row gives 0.5 + 4/8 = 1, while in the overshoot row 4 - 4
  // cancels to 0.
  const Row rows[] = {
      {"empty curve", Curve(), 0.5f, 0.f},
      {"single key everywhere", Curve({{0.5f, 3, 0, 0}}), 10.f, 3.f},
      {"linear middle", Curve::Linear(0, 0, 2, 4), 1.f, 2.f},
      {"linear quarter", Curve::Linear(0, 0, 2, 4), 0.5f, 1.f},
      {"before first key", Curve::Linear(1, 5, 2, 7), -3.f, 5.f},
      {"after last key", Curve::Linear(1, 5, 2, 7), 9.f, 7.f},
      {"flat tangents ease", Curve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
      {"flat tangents middle", Curve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
      {"tangent overshoot", Curve({{0, 0, 0, 4}, {1, 0, 4, 0}}), 0.5f, 0.f},
      {"steep out tangent", Curve({{0, 0, 0, 4}, {1, 1, 0, 0}}), 0.5f, 1.f},
      {"unsorted keys get sorted", Curve({{1, 10, 0, 0}, {0, 0, 0, 0}}), 0.f, 0.f},
      {"three keys, second segment", Curve({{0, 0, 1, 1}, {1, 1, 1, 1}, {2, 0, -1, -1}}), 1.f, 1.f},
  };
  for (const Row& r : rows) EXPECT_NEAR(r.curve.Evaluate(r.t), r.expected, 1e-5f) << r.what;
}

TEST(Gradient, BlendsColourAndAlphaKeysSeparately) {
  // Alpha reaches 0 at 0.5 while the colour blends on to 1, so 0.25 gives alpha 0.5, and at 2 the
  // blue has alpha 0.
  Gradient g({{Color(1, 0, 0), 0}, {Color(0, 0, 1), 1}}, {{1, 0}, {0, 0.5f}});
  Color mid = g.Evaluate(0.5f);
  EXPECT_NEAR(mid.r, 0.5f, 1e-5f);
  EXPECT_NEAR(mid.b, 0.5f, 1e-5f);
  EXPECT_NEAR(mid.a, 0.f, 1e-5f);
  EXPECT_NEAR(g.Evaluate(0.25f).a, 0.5f, 1e-5f);
  EXPECT_EQ(g.Evaluate(-1.f), Color(1, 0, 0, 1));
  EXPECT_EQ(g.Evaluate(2.f), Color(0, 0, 1, 0));
  EXPECT_EQ(Gradient().Evaluate(0.3f), Color(1, 1, 1, 1)) << "an empty gradient is white";
  EXPECT_EQ(Gradient::Solid(Color(0.2f, 0.3f, 0.4f, 0.5f)).Evaluate(0.9f), Color(0.2f, 0.3f, 0.4f, 0.5f));
}
