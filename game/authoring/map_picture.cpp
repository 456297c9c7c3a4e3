/*
 * Draws filled boxes, lines, rings and text into a block of RGBA8 bytes on the CPU. Each drawing
 * method works out how much of a pixel its shape covers, from 0 to 1, and hands that to Blend,
 * which tests the picture's edges and the clip and mixes the colour in. The constructor and Paste
 * write bytes directly, so the clip has no effect on them. The clip is state that lasts from one
 * call to the next, so it must be set before the drawing it limits and cleared afterwards. Alpha
 * is written as 255 and Blend leaves it alone.
 */
#include "game/authoring/map_picture.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/render/font.h"
#include "platform/render/texture.h"

namespace game {
namespace {

// Rounds to the nearest step instead of truncating, so 0.5 gives 128, and clamps first, so a
// colour outside 0..1 cannot wrap round in the byte.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// The glyph atlas's coverage at texture coordinates (u, v), v = 0 at the
// atlas's bottom row as the renderer reads it; bilinear, so scaled text
// keeps its edges smooth.
float Coverage(const platform::Texture& atlas, float u, float v) {
  const int w = atlas.Width(), h = atlas.Height();
  if (w < 1 || h < 1) return 0;
  // Texel centres lie at half steps, hence the 0.5: u = 0.5 / w lands exactly on column 0. The
  // pixel rows start at the top while v starts at the bottom, hence 1 - v.
  const float fx = u * static_cast<float>(w) - 0.5f, fy = (1.f - v) * static_cast<float>(h) - 0.5f;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
  // Reads one texel's alpha. The clamp repeats the border texels, since x0 can be -1 and x0 + 1
  // can be w.
  auto a = [&](int x, int y) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return atlas.Pixels()[(static_cast<size_t>(y) * w + x) * 4 + 3] / 255.f;
  };
  const float top = a(x0, y0) * (1 - tx) + a(x0 + 1, y0) * tx;
  const float bottom = a(x0, y0 + 1) * (1 - tx) + a(x0 + 1, y0 + 1) * tx;
  return top * (1 - ty) + bottom * ty;
}

}  // namespace

// A negative size becomes an empty picture. The fill's alpha is ignored.
MapPicture::MapPicture(int width, int height, platform::Color fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), rgba_(static_cast<size_t>(width_) * height_ * 4) {
  for (size_t i = 0; i < rgba_.size(); i += 4) {
    rgba_[i] = Byte(fill.r);
    rgba_[i + 1] = Byte(fill.g);
    rgba_[i + 2] = Byte(fill.b);
    rgba_[i + 3] = 255;
  }
}

platform::Color MapPicture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return platform::Color::Black();
  const size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
  return {rgba_[i] / 255.f, rgba_[i + 1] / 255.f, rgba_[i + 2] / 255.f, 1};
}

// The clip is kept as given, even when it reaches outside the picture, because Blend tests both
// limits separately.
void MapPicture::SetClip(int x0, int y0, int x1, int y1) {
  clipX0_ = x0;
  clipY0_ = y0;
  clipX1_ = x1;
  clipY1_ = y1;
}

void MapPicture::ClearClip() { SetClip(0, 0, 1 << 30, 1 << 30); }

// The colour's alpha times the coverage is the weight of the new colour: white at weight 0.5 over
// black gives 128. The bounds test must come before the pointer is formed.
void MapPicture::Blend(int x, int y, platform::Color c, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (x < clipX0_ || y < clipY0_ || x >= clipX1_ || y >= clipY1_) return;
  const float a = std::clamp(c.a * coverage, 0.f, 1.f);
  if (a <= 0) return;
  uint8_t* p = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = Byte(p[0] / 255.f * (1 - a) + c.r * a);
  p[1] = Byte(p[1] / 255.f * (1 - a) + c.g * a);
  p[2] = Byte(p[2] / 255.f * (1 - a) + c.b * a);
}

// A block with too few bytes for its size is not pasted at all. Parts that fall outside the
// picture are skipped pixel by pixel, so x and y may be negative.
void MapPicture::Paste(const std::vector<uint8_t>& rgba, int width, int height, int x, int y) {
  if (rgba.size() < static_cast<size_t>(width) * std::max(height, 0) * 4) return;
  for (int row = 0; row < height; ++row) {
    const int ty = y + row;
    if (ty < 0 || ty >= height_) continue;
    for (int col = 0; col < width; ++col) {
      const int tx = x + col;
      if (tx < 0 || tx >= width_) continue;
      const uint8_t* s = &rgba[(static_cast<size_t>(row) * width + col) * 4];
      uint8_t* d = &rgba_[(static_cast<size_t>(ty) * width_ + tx) * 4];
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = 255;  // the map is opaque
    }
  }
}

void MapPicture::FillRect(int x0, int y0, int x1, int y1, platform::Color c) {
  for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) Blend(x, y, c, 1);
}

// The side bars start below the top bar and end above the bottom one, so a translucent colour is
// not blended twice at the corners as long as the box is at least 2 * t each way.
void MapPicture::Outline(int x0, int y0, int x1, int y1, int t, platform::Color c) {
  FillRect(x0, y0, x1, y0 + t, c);
  FillRect(x0, y1 - t, x1, y1, c);
  FillRect(x0, y0 + t, x0 + t, y1 - t, c);
  FillRect(x1 - t, y0 + t, x1, y1 - t, c);
}

void MapPicture::Line(glm::vec2 from, glm::vec2 to, float thickness, platform::Color c, float dash) {
  const glm::vec2 d = to - from;
  const float len = glm::length(d);
  const float half = thickness * 0.5f;
  const int x0 = static_cast<int>(std::floor(std::min(from.x, to.x) - half)),
            x1 = static_cast<int>(std::ceil(std::max(from.x, to.x) + half));
  const int y0 = static_cast<int>(std::floor(std::min(from.y, to.y) - half)),
            y1 = static_cast<int>(std::ceil(std::max(from.y, to.y) + half));
  for (int y = std::max(y0, 0); y <= std::min(y1, height_ - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, width_ - 1); ++x) {
      const glm::vec2 p{x + 0.5f, y + 0.5f};
      // How far along the line the pixel's centre projects, in pixels from `from`. A line of no
      // length gives 0 here and draws a round dot.
      const float along = len > 0 ? glm::dot(p - from, d) / len : 0;
      if (along < -half || along > len + half) continue;
      // With dash 4, pixels from 0 to 4 along are drawn, those from 4 to 8 are skipped, and so on.
      if (dash > 0 && along >= 0 && std::fmod(along, 2 * dash) > dash) continue;
      // Clamping to the two ends makes the caps round, since a pixel past an end is measured from
      // the end point itself.
      const glm::vec2 nearest = len > 0 ? from + d * std::clamp(along / len, 0.f, 1.f) : from;
      const float off = glm::length(p - nearest);
      // The edge fades over one pixel: at thickness 2, coverage is 1 up to 0.5 from the middle of
      // the line, 0.5 at distance 1 and 0 at 1.5.
      Blend(x, y, c, std::clamp(half + 0.5f - off, 0.f, 1.f));
    }
}

void MapPicture::Ring(glm::vec2 centre, float radius, float thickness, platform::Color c) {
  const float outer = radius + thickness * 0.5f;
  // The loops are not cut to the picture; Blend drops what falls outside, so a large ring costs
  // time for its hidden pixels too.
  for (int y = static_cast<int>(std::floor(centre.y - outer)); y <= static_cast<int>(std::ceil(centre.y + outer)); ++y)
    for (int x = static_cast<int>(std::floor(centre.x - outer)); x <= static_cast<int>(std::ceil(centre.x + outer));
         ++x) {
      const float off = std::abs(glm::length(glm::vec2(x + 0.5f, y + 0.5f) - centre) - radius);
      Blend(x, y, c, std::clamp(thickness * 0.5f + 0.5f - off, 0.f, 1.f));
    }
}

int MapPicture::TextWidth(platform::Font& font, const std::string& utf8, float pixelHeight) {
  // Scales the font's own units to the wanted line height; the lower limit of 1 keeps a font with
  // no line height from dividing by zero.
  const float k = pixelHeight / std::max(font.LineHeight(), 1.f);
  return static_cast<int>(std::ceil(font.MeasureLine(utf8) * k));
}

int MapPicture::Text(platform::Font& font, const std::string& utf8, int x, int y, float pixelHeight,
                     platform::Color c) {
  const float k = pixelHeight / std::max(font.LineHeight(), 1.f);
  const platform::Texture& atlas = font.Atlas();
  // Picture rows grow downwards and glyph boxes upwards from the baseline, so glyph heights are
  // subtracted from it below.
  const float baseline = static_cast<float>(y) + font.Ascent() * k;
  float pen = static_cast<float>(x);
  for (uint32_t cp : platform::DecodeUtf8(utf8)) {
    const platform::GlyphQuad& g = font.Glyph(cp);
    if (g.visible) {
      const float left = pen + g.min.x * k, right = pen + g.max.x * k;
      const float top = baseline - g.max.y * k, bottom = baseline - g.min.y * k;
      for (int py = static_cast<int>(std::floor(top)); py < static_cast<int>(std::ceil(bottom)); ++py)
        for (int px = static_cast<int>(std::floor(left)); px < static_cast<int>(std::ceil(right)); ++px) {
          // The pixel centre as a fraction of the glyph's box; centres outside the box are skipped
          // so that no neighbouring glyph in the atlas is sampled.
          const float fx = (px + 0.5f - left) / std::max(right - left, 1e-3f);
          const float fy = (py + 0.5f - top) / std::max(bottom - top, 1e-3f);
          if (fx < 0 || fx > 1 || fy < 0 || fy > 1) continue;
          // fy runs from the top down, so v starts at uv.w, the box's top in the atlas, and moves
          // towards uv.y.
          const float u = g.uv.x + (g.uv.z - g.uv.x) * fx, v = g.uv.w + (g.uv.y - g.uv.w) * fy;
          Blend(px, py, c, Coverage(atlas, u, v));
        }
    }
    // The pen moves on for invisible glyphs as well, which is what leaves room for a space.
    pen += g.advance * k;
  }
  return static_cast<int>(std::ceil(pen)) - x;
}

}  // namespace game
