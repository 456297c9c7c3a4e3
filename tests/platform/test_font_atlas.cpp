// The glyph atlas seen as the GPU samples it: the interface draws text at a
// half or a quarter of the bake size on a phone (a 1080-unit canvas on a
// 360-pixel screen), where the atlas's smaller mipmap levels average blocks
// of 2 x 2 and 4 x 4 texels and the bilinear filter reaches one texel
// further. What a glyph's quad samples there must be its own ink only, or a
// neighbour in the atlas shows as a thin bar beside it (the right edge of
// an "L" before a space).
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "platform/render/font.h"

using namespace platform;

namespace {

// The atlas texels a quad's samples reach at mipmap level `level`, in
// level-0 texels: its box widened to whole blocks of the level, and one
// block more on each side for the bilinear filter.
struct Reach {
  int x0, y0, x1, y1;  // half-open
};
Reach ReachAt(int x0, int y0, int x1, int y1, int level, int size) {
  const int b = 1 << level;
  return {std::max(0, (x0 / b - 1) * b), std::max(0, (y0 / b - 1) * b), std::min(size, ((x1 - 1) / b + 2) * b),
          std::min(size, ((y1 - 1) / b + 2) * b)};
}

TEST(FontAtlas, AGlyphDrawnSmallSamplesOnlyItsOwnInk) {
  Font& font = Font::Default();
  const Texture& atlas = font.Atlas();
  const int w = atlas.Width(), h = atlas.Height();
  ASSERT_GT(w, 1);
  const std::vector<uint8_t>& px = atlas.Pixels();
  auto alpha = [&](int x, int y) { return px[(static_cast<size_t>(y) * w + x) * 4 + 3]; };
  int visible = 0;
  for (uint32_t cp = 33; cp < 256; ++cp) {
    const GlyphQuad& g = font.Glyph(cp);
    if (!g.visible) continue;
    ++visible;
    // The glyph's box in texels, rows from the top (the GPU's v runs up).
    const int x0 = static_cast<int>(g.uv.x * w + 0.5f), x1 = static_cast<int>(g.uv.z * w + 0.5f);
    const int y0 = static_cast<int>((1 - g.uv.w) * h + 0.5f), y1 = static_cast<int>((1 - g.uv.y) * h + 0.5f);
    for (int level = 0; level <= 2; ++level) {
      const Reach r = ReachAt(x0, y0, x1, y1, level, w);
      int foreign = 0;
      for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
          if ((x < x0 || x >= x1 || y < y0 || y >= y1) && alpha(x, y) != 0) ++foreign;
      EXPECT_EQ(foreign, 0) << "glyph U+" << std::hex << cp << std::dec << " at level " << level
                            << ": inked texels of another glyph within its reach";
    }
  }
  EXPECT_GT(visible, 180) << "every printable Latin-1 glyph is in the atlas";
}

}  // namespace
