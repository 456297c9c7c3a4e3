// TrueType fonts for canvas texts and world texts, rasterised once into a
// glyph atlas (stb_truetype) at a fixed size and scaled when drawn.
//
// JSON: {"id": "mainFont", "class": "Font", "fields": {"path": "fonts/x.ttf"}}
// "path" is relative to the content root, or absolute. An empty path, or a
// font that fails to load, falls back to the bundled DejaVu Sans. Every font
// file is checked against the tables the rasteriser reads before it is used
// (render/detail/font_tables.h): a damaged one is refused with one error.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/scene/asset.h"
#include "platform/object/fields.h"
#include "platform/render/texture.h"

namespace platform {

// One glyph as a quad, in units of the font's bake size (1 = one bake pixel),
// y up from the baseline.
struct GlyphQuad {
  glm::vec2 min{0.f}, max{0.f};  // quad corners relative to the pen position
  glm::vec4 uv{0.f};             // u0, v0 (bottom), u1, v1 (top)
  float advance = 0;
  bool visible = false;
};

class Font : public Asset {
  RS_OBJECT(Font, Asset)

 public:
  std::string path;

  void VisitFields(FieldVisitor& v) override;

  // The shared default font (DejaVu Sans), built on first use.
  static Font& Default();

  // Pixel size the atlas was rasterised at.
  static constexpr float kBakeSize = 48.f;
  // Line metrics in bake pixels.
  float Ascent();
  float Descent();   // negative
  float LineGap();
  float LineHeight() { return Ascent() - Descent() + LineGap(); }
  // Glyph of a Unicode code point (Latin-1 range; others draw as '?').
  const GlyphQuad& Glyph(uint32_t codepoint);
  // Width of one line of text in bake pixels.
  float MeasureLine(std::string_view utf8);
  // White texture whose alpha is the glyph coverage. A small corner of it is
  // opaque white, so untextured quads can be drawn with the atlas and join
  // the same draw as text.
  Texture& Atlas();
  // Texture coordinate inside that opaque white corner (bilinear samples
  // there read pure white).
  glm::vec2 WhiteUv();

  ~Font() override;

  // Bakes the atlas from a font file's bytes instead of `path`; false (an
  // empty atlas, with `error` set) when the font is damaged or unsupported.
  bool SetFontData(const std::vector<unsigned char>& ttf, std::string& error);

 private:
  void EnsureBaked();
  void Bake(const std::vector<unsigned char>& ttf);  // checked bytes only
  void BakeNothing();
  bool baked_ = false;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;
  glm::vec2 whiteUv_{0.5f};
  std::vector<GlyphQuad> glyphs_;  // code points 0..255
  std::unique_ptr<Texture> atlas_;
};

// Decodes UTF-8 into code points (malformed bytes become U+FFFD).
std::vector<uint32_t> DecodeUtf8(std::string_view text);

}  // namespace platform
