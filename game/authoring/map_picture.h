// MapPicture: an RGBA8 picture drawn on the CPU, for the marks and labels a
// level's map lays over the rendered view (outlines, rings, dashed lanes,
// text on chips). Pixel (0, 0) is the top-left corner; row 0 is the top,
// as in a PNG file. Everything drawn is clipped to the picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/base/color.h"

namespace platform {
class Font;
}

namespace game {

class MapPicture {
 public:
  MapPicture() = default;
  MapPicture(int width, int height, platform::Color fill);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<uint8_t>& Rgba() const { return rgba_; }
  platform::Color At(int x, int y) const;  // black outside

  // Drawing (not pasting) stays inside [x0, x1) x [y0, y1) until cleared.
  void SetClip(int x0, int y0, int x1, int y1);
  void ClearClip();

  // Copies an RGBA8 block (row 0 its top) with its top-left corner at (x, y).
  void Paste(const std::vector<uint8_t>& rgba, int width, int height, int x, int y);
  // Colours blend over what is there by their alpha.
  void FillRect(int x0, int y0, int x1, int y1, platform::Color c);  // [x0, x1) x [y0, y1)
  void Outline(int x0, int y0, int x1, int y1, int thickness, platform::Color c);
  // A line `thickness` pixels wide; `dash` > 0 draws dashes and gaps of that length.
  void Line(glm::vec2 from, glm::vec2 to, float thickness, platform::Color c, float dash = 0);
  void Ring(glm::vec2 centre, float radius, float thickness, platform::Color c);

  // Text in `font` at `pixelHeight` pixels a line, its top-left corner at
  // (x, y); returns its width in pixels. Lines are not wrapped.
  int Text(platform::Font& font, const std::string& utf8, int x, int y, float pixelHeight, platform::Color c);
  static int TextWidth(platform::Font& font, const std::string& utf8, float pixelHeight);

 private:
  void Blend(int x, int y, platform::Color c, float coverage);
  int width_ = 0, height_ = 0;
  int clipX0_ = 0, clipY0_ = 0, clipX1_ = 1 << 30, clipY1_ = 1 << 30;
  std::vector<uint8_t> rgba_;
};

}  // namespace game
