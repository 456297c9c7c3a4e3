// The map's CPU drawing: blending, clipping, dashes, rings and text the
// right way up, on small pictures.
#include <gtest/gtest.h>

#include "game/authoring/map_picture.h"
#include "platform/render/font.h"

using game::MapPicture;
using platform::Color;

namespace {

bool Lit(const MapPicture& p, int x, int y) { return p.At(x, y).r > 0.5f; }

TEST(MapPicture, FillsBlendByAlphaAndStayInsideTheClip) {
  MapPicture p(20, 10, Color::Black());
  p.FillRect(0, 0, 4, 4, Color(1, 1, 1, 0.5f));
  EXPECT_NEAR(p.At(1, 1).r, 0.5f, 0.01f);
  p.SetClip(10, 2, 15, 6);
  p.FillRect(-5, -5, 30, 30, Color::White());
  EXPECT_TRUE(Lit(p, 10, 2));
  EXPECT_TRUE(Lit(p, 14, 5));
  for (auto [x, y] : {std::pair{9, 3}, {15, 3}, {12, 1}, {12, 6}}) EXPECT_FALSE(Lit(p, x, y)) << x << "," << y;
  p.ClearClip();
  p.FillRect(19, 9, 25, 25, Color::White());  // past the edge: clipped to the picture, nothing else
  EXPECT_TRUE(Lit(p, 19, 9));
  // Pasting is not drawing: the clip does not hold it back.
  p.SetClip(0, 0, 1, 1);
  p.Paste(std::vector<uint8_t>(4 * 4, 255), 2, 2, 5, 5);
  EXPECT_TRUE(Lit(p, 6, 6));
}

TEST(MapPicture, DashedLinesAlternateAndRingsAreHollow) {
  MapPicture p(64, 64, Color::Black());
  p.Line({2, 10.5f}, {62, 10.5f}, 2, Color::White(), 5);
  EXPECT_TRUE(Lit(p, 4, 10));    // first dash: 0..5 along the line
  EXPECT_FALSE(Lit(p, 10, 10));  // its gap: 5..10
  EXPECT_TRUE(Lit(p, 14, 10));   // the next dash
  EXPECT_FALSE(Lit(p, 30, 14));  // beside the line
  p.Ring({32, 40}, 10, 2, Color::White());
  EXPECT_TRUE(Lit(p, 42, 40));
  EXPECT_TRUE(Lit(p, 32, 30));
  EXPECT_FALSE(Lit(p, 32, 40));
  EXPECT_FALSE(Lit(p, 38, 40));
}

// "T" drawn right way up: its bar across the top, its stem alone below.
TEST(MapPicture, TextStandsTheRightWayUpInsideItsWidth) {
  platform::Font& font = platform::Font::Default();
  MapPicture p(80, 60, Color::Black());
  const int width = p.Text(font, "T", 10, 5, 48, Color::White());
  EXPECT_NEAR(width, MapPicture::TextWidth(font, "T", 48), 1);
  int top = 60, bottom = -1, left = 80, right = -1;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x)
      if (Lit(p, x, y)) top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
  ASSERT_GT(bottom, top) << "the letter is drawn";
  EXPECT_GE(left, 10);
  EXPECT_LT(right, 10 + width + 1);
  EXPECT_GE(top, 5);
  EXPECT_LT(bottom, 5 + 48);
  auto litIn = [&](int y) {
    int n = 0;
    for (int x = 0; x < 80; ++x) n += Lit(p, x, y);
    return n;
  };
  const int bar = litIn(top + 1), stem = litIn(bottom - 1);
  EXPECT_GT(bar, 2 * stem) << "bar " << bar << ", stem " << stem;
  EXPECT_GT(stem, 0);
}

}  // namespace
